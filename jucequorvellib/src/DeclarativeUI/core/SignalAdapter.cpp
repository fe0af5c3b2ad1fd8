#include "jucequorvellib/src/DeclarativeUI/core/SignalAdapter.h"

#include "basictools/CLog.h"

#include <stdexcept>

namespace Quorvel {

void AdapterSupport::LogArity(std::string_view token, std::size_t position, const SignalInfo& signal,
                              const SignalInfo& slot, std::size_t signalArity)
{
    CLog::Instance()->Log("description", CLog::kError, "Can't connect argument ", token, " of signal ", signal.name,
                          " to argument ", position, " of slot ", slot.name, ": signal has ", signalArity,
                          " arguments.");
}

void AdapterSupport::LogType(std::string_view token, std::size_t position, const SignalInfo& signal,
                             const SignalInfo& slot)
{
    CLog::Instance()->Log("description", CLog::kError, "Can't connect argument ", token, " of signal ", signal.name,
                          " to argument ", position, " of slot ", slot.name, ": not the same type");
}

void AdapterSupport::LogBadValue(std::string_view token, std::size_t position, const SignalInfo& slot,
                                 std::string_view typeName, const char* reason)
{
    CLog::Instance()->Log("description", CLog::kError, "Bad value '", token, "' for argument ", position, " of slot ",
                          slot.name, ". Expected a ", typeName, ".\n(exception: ", reason, ")");
}

void AdapterSupport::LogQuotes(std::string_view token, std::size_t position, const SignalInfo& slot)
{
    CLog::Instance()->Log("description", CLog::kError, "Bad value ", token, " for argument ", position, " of slot ",
                          slot.name, ": Strings need to be between single quotes ' or back quotes `.");
}

void AdapterSupport::LogCount(const SignalInfo& slot, std::size_t expected, std::size_t got)
{
    CLog::Instance()->LogWithLocation("description", CLog::kError, "Signals", __LINE__, "ParseAdapterArgs",
                                      "Bad number of arguments for slot ", slot.name, ". Expected ", expected,
                                      ", got ", got, ".");
}

void AdapterSupport::LogEmptySlot()
{
    CLog::Instance()->Log("internal", CLog::kError,
                          "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ");
}

namespace {

// The standard conversions, as the description's numbers have always been read: leading blanks,
// a sign, trailing text ignored; an unreadable or out-of-range number is refused.
template <class T>
bool ParseNumber(std::string_view token, T& value, std::size_t position, const SignalInfo& slot,
                 std::string_view typeName)
{
    try {
        const std::string text(token);
        if constexpr (std::is_same_v<T, int>)
            value = std::stoi(text);
        else if constexpr (std::is_same_v<T, float>)
            value = std::stof(text);
        else
            value = std::stod(text);
    } catch (const std::logic_error& error) {
        AdapterSupport::LogBadValue(token, position, slot, typeName, error.what());
        return false;
    }
    return true;
}

} // namespace

bool AdapterSupport::ParseConstant(std::string_view token, int& value, std::size_t position, const SignalInfo& slot)
{
    return ParseNumber(token, value, position, slot, "int");
}

bool AdapterSupport::ParseConstant(std::string_view token, float& value, std::size_t position, const SignalInfo& slot)
{
    return ParseNumber(token, value, position, slot, "float");
}

bool AdapterSupport::ParseConstant(std::string_view token, double& value, std::size_t position,
                                   const SignalInfo& slot)
{
    return ParseNumber(token, value, position, slot, "double");
}

bool AdapterSupport::ParseConstant(std::string_view token, std::string& value, std::size_t position,
                                   const SignalInfo& slot)
{
    if (token.size() >= 2 && (token.front() == '\'' || token.front() == '`') && token.back() == token.front()) {
        value.assign(token.substr(1, token.size() - 2));
        return true;
    }
    LogQuotes(token, position, slot);
    return false;
}

bool AdapterSupport::Split(std::string_view arguments, const SignalInfo& slot, std::size_t slotArity,
                           std::vector<std::string_view>& tokens)
{
    if (!SignalConnector::TokenizeAdapterArgs(arguments, tokens, slot.name))
        return false;
    if (tokens.size() != slotArity) {
        LogCount(slot, slotArity, tokens.size());
        return false;
    }
    return true;
}

} // namespace Quorvel
