#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <array>
#include <utility>

namespace Quorvel {

namespace {

constexpr const char* kFile = "Signals";

constexpr std::array<std::string_view, kConnectableSignalTypes + 1> kTypeNames = {
    "e_void_void",          "e_void_int",           "e_void_int_int",     "e_void_int_int_int", "e_void_int_float",
    "e_void_string",        "e_void_string_string", "e_void_string_int",  "e_void_string_int_int",
    "e_void_double",        "e_void_double_double", "e_void_double_int",  "e_void_string_double",
    "e_void_bytes"};

// "name(args)" -> "name"; a text without "(" stays whole.
std::string_view SlotNameOf(std::string_view spec)
{
    const auto open = spec.find('(');
    return open == std::string_view::npos ? spec : spec.substr(0, open);
}

bool LogMissing(const char* function, std::string_view what, std::string_view name)
{
    CLog::Instance()->LogWithLocation("description", CLog::kError, kFile, __LINE__, function, "The ", what, " ",
                                      name, " does not exist in this component");
    return false;
}

} // namespace

std::string_view SignalTypeName(SignalType type)
{
    const auto index = static_cast<std::size_t>(type);
    return index < kTypeNames.size() ? kTypeNames[index] : std::string_view("unknown");
}

namespace SignalsDetail {

bool Lookup(Entries& entries, std::string_view name, SignalInfo& out, const std::function<bool()>& registerHook,
            std::string_view what, const char* function)
{
    auto found = entries.find(name);
    if (found == entries.end()) {
        if (!registerHook()) {
            CLog::Instance()->LogWithLocation("internal", CLog::kWarning, kFile, __LINE__, function, "this ", what,
                                              " has not been created: ", name);
            return false;
        }
        found = entries.find(name);
        if (found == entries.end()) {
            CLog::Instance()->LogWithLocation("internal", CLog::kError, kFile, __LINE__, function,
                                              "SHOULD NEVER HAPPEN - this ", what, " is not registered: ", name);
            return false;
        }
    }
    out = found->second;
    return true;
}

void Register(Entries& entries, std::string_view name, SignalType type, std::any value, std::string_view what,
              const char* function)
{
    if (entries.find(name) != entries.end()) {
        CLog::Instance()->Log("internal", CLog::kWarning, "[", function, "] ", what,
                              " is registered for the second time : ", name);
        return;
    }
    entries.emplace(std::string(name), SignalInfo{std::string(name), type, std::move(value)});
}

} // namespace SignalsDetail

bool Signals::GetSignal(std::string_view name, SignalInfo& out)
{
    return SignalsDetail::Lookup(
        mEntries, name, out, [&] { return RegisterSignalImpl(name); }, "signal", "GetSignal");
}

SignalType Signals::GetSignalType(std::string_view name)
{
    SignalInfo info;
    if (!GetSignal(name, info))
        throw CException("this signal is not registered: " + std::string(name), kFile, __LINE__);
    return info.type;
}

Slots::~Slots()
{
    for (auto& connection : mIncoming)
        connection.disconnect();
}

bool Slots::GetSlot(std::string_view name, SignalInfo& out)
{
    return SignalsDetail::Lookup(
        mEntries, name, out, [&] { return RegisterSlotImpl(name); }, "slot", "GetSlot");
}

SignalType Slots::GetSlotType(std::string_view name)
{
    SignalInfo info;
    if (!GetSlot(name, info))
        throw CException("this slot is not registered: " + std::string(name), kFile, __LINE__);
    return info.type;
}

void Slots::KeepIncoming(const boost::signals2::connection& connection)
{
    // Ended connections go first, so a registry that is connected and disconnected often stays small.
    std::erase_if(mIncoming, [](const boost::signals2::connection& kept) { return !kept.connected(); });
    mIncoming.push_back(connection);
}

void SignalConnector::LogNullSignal()
{
    CLog::Instance()->Log("internal", CLog::kError, "[SignalConnector::Connect] any_cast<boost::signals2::signal<??? *> failed ");
}

bool SignalConnector::Record(Signals& signals, Slots& slots, const SignalInfo& signal, const SignalInfo& slot,
                             const std::function<boost::signals2::connection()>& connect)
{
    auto& entry = signals.mConnections[ConnectionKey{&signals, signal.name, &slots, slot.name}];
    if (entry.connected()) {
        CLog::Instance()->Log("internal", CLog::kError, "[SignalConnector::Connect] connection already exists ",
                              signal.name);
        return false;
    }
    entry = connect();
    slots.KeepIncoming(entry);
    return true;
}

namespace {

// Connects a slot of the signal's own signature, taken out of the slot's record.
template <std::size_t Kind>
bool ConnectDirect(Signals& signals, Slots& slots, const SignalInfo& signal, const SignalInfo& slot)
{
    using Sig = SignatureOfKind<Kind>;
    auto function = std::any_cast<std::function<Sig>>(slot.value); // another type throws to the caller
    if (!function) {
        CLog::Instance()->Log("internal", CLog::kError,
                              "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ");
        return false;
    }
    return SignalConnector::Connect<Sig>(signals, slots, signal, slot, std::move(function));
}

using DirectConnect = bool (*)(Signals&, Slots&, const SignalInfo&, const SignalInfo&);

template <std::size_t... Kind>
constexpr std::array<DirectConnect, sizeof...(Kind)> MakeDirectTable(std::index_sequence<Kind...>)
{
    return {&ConnectDirect<Kind>...};
}

constexpr auto kDirect = MakeDirectTable(std::make_index_sequence<kConnectableSignalTypes>());

using AdaptedConnect = bool (*)(Signals&, Slots&, const SignalInfo&, const SignalInfo&, std::string_view);

template <class SignalSig, std::size_t... SlotKind>
constexpr std::array<AdaptedConnect, sizeof...(SlotKind)> MakeAdapterRow(std::index_sequence<SlotKind...>)
{
    return {&SignalConnector::ConnectWithAdapter<SignalSig, SignatureOfKind<SlotKind>>...};
}

template <std::size_t... SignalKind>
constexpr auto MakeAdapterTable(std::index_sequence<SignalKind...>)
{
    return std::array<std::array<AdaptedConnect, kConnectableSignalTypes>, sizeof...(SignalKind)>{
        MakeAdapterRow<SignatureOfKind<SignalKind>>(std::make_index_sequence<kConnectableSignalTypes>())...};
}

const auto kAdapted = MakeAdapterTable(std::make_index_sequence<kConnectableSignalTypes>());

} // namespace

bool SignalConnector::CallWithSignature(SignalType signalType, const AdapterCall& call)
{
    const auto signalKind = static_cast<std::size_t>(signalType);
    const auto slotKind = static_cast<std::size_t>(call.slot.type);
    if (signalKind >= kConnectableSignalTypes || slotKind >= kConnectableSignalTypes) {
        CLog::Instance()->LogWithLocation("description", CLog::kError, kFile, __LINE__, "CallWithSignature",
                                          "This signal type does not exist");
        return false;
    }
    return kAdapted[signalKind][slotKind](call.signals, call.slots, call.signal, call.slot, call.arguments);
}

bool SignalConnector::CheckConnection(std::string_view signalName, std::string_view slotSpec)
{
    SignalInfo signal;
    SignalInfo slot;
    if (!slotSpec.ends_with(')')) {
        if (!mSignals.GetSignal(signalName, signal))
            return LogMissing("CheckConnection", "signal", signalName);
        if (!mSlots.GetSlot(slotSpec, slot))
            return LogMissing("CheckConnection", "slot", slotSpec);
        if (signal.type != slot.type) {
            CLog::Instance()->LogWithLocation("description", CLog::kError, kFile, __LINE__, "CheckConnection",
                                              "The signal type ", SignalTypeName(signal.type),
                                              " is not compatible with the slot type ", SignalTypeName(slot.type));
            return false;
        }
        const auto kind = static_cast<std::size_t>(signal.type);
        if (kind >= kConnectableSignalTypes) {
            CLog::Instance()->LogWithLocation("description", CLog::kError, kFile, __LINE__, "CheckConnection",
                                              "This signal type does not exist");
            return false;
        }
        return kDirect[kind](mSignals, mSlots, signal, slot);
    }

    const auto open = slotSpec.find('(');
    if (open == std::string_view::npos) {
        CLog::Instance()->Log("description", CLog::kError, " Bad slot name '", slotSpec, "' : Missing parenthesis.");
        return false;
    }
    const std::string_view slotName = slotSpec.substr(0, open);
    const std::string_view arguments = slotSpec.substr(open + 1, slotSpec.size() - open - 2);
    if (!mSignals.GetSignal(signalName, signal))
        return LogMissing("ConnectWithAdapter", "signal", signalName);
    if (!mSlots.GetSlot(slotName, slot))
        return LogMissing("ConnectWithAdapter", "slot", slotName);
    return CallWithSignature(signal.type, AdapterCall{mSignals, mSlots, signal, slot, arguments});
}

bool SignalConnector::Disconnect(std::string_view signalName, std::string_view slotSpec)
{
    const std::string_view slotName = slotSpec.ends_with(')') ? SlotNameOf(slotSpec) : slotSpec;
    SignalInfo signal;
    SignalInfo slot;
    if (!mSignals.GetSignal(signalName, signal))
        return LogMissing("operator()", "signal", signalName);
    if (!mSlots.GetSlot(slotName, slot))
        return LogMissing("operator()", "slot", slotName);
    const auto found = mSignals.mConnections.find(ConnectionKey{&mSignals, signal.name, &mSlots, slot.name});
    if (found == mSignals.mConnections.end()) {
        CLog::Instance()->Log("internal", CLog::kError, "[SignalConnector::Disconnect] connection does not exist ",
                              signalName);
        return false;
    }
    found->second.disconnect();
    mSignals.mConnections.erase(found);
    return true;
}

bool SignalConnector::TokenizeAdapterArgs(std::string_view arguments, std::vector<std::string_view>& tokens,
                                          std::string_view slotName)
{
    tokens.clear();
    while (!arguments.empty() && arguments.back() == ' ')
        arguments.remove_suffix(1);
    if (arguments.find_first_not_of(' ') == std::string_view::npos)
        return true;
    const auto fail = [&](auto... reason) {
        CLog::Instance()->LogWithLocation("description", CLog::kError, kFile, __LINE__, "TokenizeAdapterArgs",
                                          "Bad argument list: ", slotName, "(", arguments, ")", reason...);
        tokens.clear();
        return false;
    };
    if (arguments.back() == ',')
        return fail(": missing argument after last comma");

    std::size_t at = arguments.find_first_not_of(' ');
    for (;;) {
        std::size_t end = 0;
        const char first = arguments[at];
        if (first == '\'' || first == '`') {
            const auto close = arguments.find(first, at + 1);
            if (close == std::string_view::npos)
                return fail(": mismatched ", first, " quote.");
            end = close + 1;
        } else if (first == ',') {
            return fail(": missing argument before comma.");
        } else {
            end = arguments.find_first_of(" ,", at);
            if (end == std::string_view::npos)
                end = arguments.size();
        }
        const std::string_view token = arguments.substr(at, end - at);
        tokens.push_back(token);
        at = arguments.find_first_not_of(' ', end);
        if (at == std::string_view::npos)
            return true;
        if (arguments[at] != ',')
            return fail(": missing comma after ", token);
        at = arguments.find_first_not_of(' ', at + 1);
        // The list does not end with a comma, so something follows it.
    }
}

} // namespace Quorvel

#define QUORVEL_COMPILE_CONNECT(Sig) QUORVEL_CONNECT_INSTANCE(, Sig)
QUORVEL_FOR_EACH_SIGNAL_SIGNATURE(QUORVEL_COMPILE_CONNECT)
