#pragma once

#include "jucequorvellib/src/DeclarativeUI/core/SignalConnector.h"
#include "jucequorvellib/src/DeclarativeUI/core/SignalType.h"

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quorvel {

namespace SignalsDetail {

struct NameHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};

using Entries = std::unordered_map<std::string, SignalInfo, NameHash, std::equal_to<>>;

// The shared lookup with on-demand registration; `what` is "signal" or "slot".
bool Lookup(Entries& entries, std::string_view name, SignalInfo& out, const std::function<bool()>& registerHook,
            std::string_view what, const char* function);
void Register(Entries& entries, std::string_view name, SignalType type, std::any value, std::string_view what,
              const char* function);

} // namespace SignalsDetail

// Which signal of which registry reaches which named slot of which registry. The argument list
// of an adapted slot is not part of it: a signal reaches a slot once, directly or adapted.
struct ConnectionKey
{
    const Signals* signals = nullptr;
    std::string signalName;
    const Slots* slots = nullptr;
    std::string slotName;

    friend bool operator<(const ConnectionKey& a, const ConnectionKey& b)
    {
        if (a.signals != b.signals)
            return std::less<>{}(a.signals, b.signals);
        if (a.signalName != b.signalName)
            return a.signalName < b.signalName;
        if (a.slots != b.slots)
            return std::less<>{}(a.slots, b.slots);
        return a.slotName < b.slotName;
    }
};

// An object's named event sources. An entry points to the owner's own signal object; the first
// registration of a name stays. The owner may create names on their first lookup
// (RegisterSignalImpl). The registry records every connection made from its signals; destroying
// it forgets the records and leaves the connections to the signals' owner.
class Signals
{
public:
    Signals() = default;
    virtual ~Signals() = default;
    Signals(const Signals&) = delete;
    Signals& operator=(const Signals&) = delete;

    template <class Sig>
    void RegisterSignal(std::string_view name, SignalType type, boost::signals2::signal<Sig>* signal)
    {
        SignalsDetail::Register(mEntries, name, type, std::any(signal), "signal", "RegisterSignal");
    }

    // A copy of the entry, registering it on demand; false (after a log line) when it cannot be had.
    bool GetSignal(std::string_view name, SignalInfo& out);
    // The entry's type; throws CException when the name cannot be had.
    SignalType GetSignalType(std::string_view name);

    // The signal of that name and signature, or null (also for another signature).
    template <class Sig>
    boost::signals2::signal<Sig>* FindSignal(std::string_view name) const
    {
        const auto found = mEntries.find(name);
        if (found == mEntries.end())
            return nullptr;
        auto* const* signal = std::any_cast<boost::signals2::signal<Sig>*>(&found->second.value);
        return signal == nullptr ? nullptr : *signal;
    }

    std::size_t Size() const { return mEntries.size(); }

protected:
    // Creates and registers `name` when the owner knows it; the base knows nothing.
    virtual bool RegisterSignalImpl(std::string_view name)
    {
        (void)name;
        return false;
    }

private:
    friend class SignalConnector;

    SignalsDetail::Entries mEntries;
    std::map<ConnectionKey, boost::signals2::connection> mConnections;
};

// An object's named callables, each kept by value. Destroying the registry disconnects every
// connection made to it, so a signal that outlives the receiver never calls into a dead object.
class Slots
{
public:
    Slots() = default;
    virtual ~Slots();
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;

    template <class Sig>
    void RegisterSlot(std::string_view name, SignalType type, std::function<Sig> slot)
    {
        SignalsDetail::Register(mEntries, name, type, std::any(std::move(slot)), "slot", "RegisterSlot");
    }

    bool GetSlot(std::string_view name, SignalInfo& out);
    // Whether the name is registered already (no on-demand registration).
    bool HasSlot(std::string_view name) const { return mEntries.find(name) != mEntries.end(); }
    SignalType GetSlotType(std::string_view name);

    // The callable of that name and signature, or null.
    template <class Sig>
    const std::function<Sig>* FindSlot(std::string_view name) const
    {
        const auto found = mEntries.find(name);
        return found == mEntries.end() ? nullptr : std::any_cast<std::function<Sig>>(&found->second.value);
    }

    std::size_t Size() const { return mEntries.size(); }

protected:
    virtual bool RegisterSlotImpl(std::string_view name)
    {
        (void)name;
        return false;
    }

private:
    friend class SignalConnector;
    void KeepIncoming(const boost::signals2::connection& connection);

    SignalsDetail::Entries mEntries;
    std::vector<boost::signals2::connection> mIncoming;
};

// Delegate of an owner for the names it does not declare itself (the parameter binding): it
// creates the named signal or slot in the owner's registry and says whether it did.
class IRegisterSignalSlotListener
{
public:
    virtual ~IRegisterSignalSlotListener() = default;
    virtual bool onSmartComponentSignalRegistered(Signals& signals, std::string_view name) = 0;
    virtual bool onSmartComponentSlotRegistered(Slots& slots, std::string_view name) = 0;
};

template <class Sig>
bool SignalConnector::Connect(Signals& signals, Slots& slots, const SignalInfo& signal, const SignalInfo& slot,
                              std::function<Sig> slotFunction)
{
    auto* target = std::any_cast<boost::signals2::signal<Sig>*>(signal.value);
    if (target == nullptr) {
        LogNullSignal();
        return false;
    }
    return Record(signals, slots, signal, slot, [&] { return target->connect(std::move(slotFunction)); });
}

} // namespace Quorvel

// The connections of the connectable signatures are compiled once, in Signals.cpp.
#define QUORVEL_CONNECT_INSTANCE(Prefix, Sig)                                                                  \
    Prefix template bool ::Quorvel::SignalConnector::Connect<Sig>(::Quorvel::Signals&, ::Quorvel::Slots&,      \
                                                                  const ::Quorvel::SignalInfo&,                \
                                                                  const ::Quorvel::SignalInfo&, std::function<Sig>);
#define QUORVEL_DECLARE_CONNECT(Sig) QUORVEL_CONNECT_INSTANCE(extern, Sig)
QUORVEL_FOR_EACH_SIGNAL_SIGNATURE(QUORVEL_DECLARE_CONNECT)
