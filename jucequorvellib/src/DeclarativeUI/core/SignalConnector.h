#pragma once

// The connector without the signal library: what the adapter instances need to compile. The
// registries and the connection itself come with Signals.h.

#include "jucequorvellib/src/DeclarativeUI/core/SignalType.h"

#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace boost::signals2 {
class connection;
}

namespace Quorvel {

class Signals;
class Slots;

// One registered signal or slot. `value` holds, for a signal, a boost::signals2::signal<Sig>*
// owned by the registry's owner; for a slot, the std::function<Sig> itself. Taking the value out
// with another signature throws std::bad_any_cast.
struct SignalInfo
{
    std::string name;
    SignalType type = e_void_void;
    std::any value;
};

// Joins, by names, a signal of one registry to a slot of another: directly when the signatures
// are equal, or through an argument adapter when the slot is written "name(arguments)".
class SignalConnector
{
public:
    SignalConnector(Signals& signals, Slots& slots) : mSignals(signals), mSlots(slots) {}
    virtual ~SignalConnector() = default;

    bool CheckConnection(std::string_view signalName, std::string_view slotSpec);
    bool Disconnect(std::string_view signalName, std::string_view slotSpec);

    // Connects `slotFunction` to the signal and records it under the two names. Callers pass a
    // non-empty function. Defined in Signals.h, compiled once per signature in Signals.cpp.
    template <class Sig>
    static bool Connect(Signals& signals, Slots& slots, const SignalInfo& signal, const SignalInfo& slot,
                        std::function<Sig> slotFunction);

    // Parses the argument list once and connects an adapter of the signal's signature that calls
    // the slot. One instance per pair of connectable signatures (SignalAdapter.h).
    template <class SignalSig, class SlotSig>
    static bool ConnectWithAdapter(Signals& signals, Slots& slots, const SignalInfo& signal, const SignalInfo& slot,
                                   std::string_view arguments);

    struct AdapterCall
    {
        Signals& signals;
        Slots& slots;
        const SignalInfo& signal;
        const SignalInfo& slot;
        std::string_view arguments;
    };
    // The ConnectWithAdapter instance for the signal's and the slot's types.
    static bool CallWithSignature(SignalType signalType, const AdapterCall& call);

    // Splits an argument list into tokens (quoted tokens keep their quotes); false after one
    // error line for a malformed list.
    static bool TokenizeAdapterArgs(std::string_view arguments, std::vector<std::string_view>& tokens,
                                    std::string_view slotName);

private:
    friend struct AdapterSupport;
    static bool Record(Signals& signals, Slots& slots, const SignalInfo& signal, const SignalInfo& slot,
                       const std::function<boost::signals2::connection()>& connect);
    static void LogNullSignal();

    Signals& mSignals;
    Slots& mSlots;
};

} // namespace Quorvel

// The adapter instances are compiled once, one file per signal signature (SignalAdapter.h).
#define QUORVEL_ADAPTER_INSTANCE(Prefix, SignalSig, SlotSig)                                                   \
    Prefix template bool ::Quorvel::SignalConnector::ConnectWithAdapter<SignalSig, SlotSig>(                   \
        ::Quorvel::Signals&, ::Quorvel::Slots&, const ::Quorvel::SignalInfo&, const ::Quorvel::SignalInfo&,    \
        std::string_view);
#define QUORVEL_DECLARE_ADAPTER(SignalSig, SlotSig) QUORVEL_ADAPTER_INSTANCE(extern, SignalSig, SlotSig)
#define QUORVEL_DECLARE_ADAPTER_ROW(SignalSig) QUORVEL_FOR_EACH_SLOT_SIGNATURE(QUORVEL_DECLARE_ADAPTER, SignalSig)
QUORVEL_FOR_EACH_SIGNAL_SIGNATURE(QUORVEL_DECLARE_ADAPTER_ROW)
