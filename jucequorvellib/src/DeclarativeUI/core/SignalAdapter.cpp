#include "jucequorvellib/src/DeclarativeUI/core/SignalAdapter.h"

#include "basictools/CLog.h"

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
