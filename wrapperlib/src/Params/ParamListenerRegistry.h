#pragma once

#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Quorvel::WrapperLib {

class IParamManager;
class ParamListenerRegistry;
class ParamValue;

// Receives the changes of the parameters it is registered on. Keeps a record of its
// registrations so that it unregisters itself when destroyed.
class IParamListener
{
public:
    IParamListener() = default;
    IParamListener(const IParamListener&) = delete;
    IParamListener& operator=(const IParamListener&) = delete;
    virtual ~IParamListener();

    virtual void OnParamChanged(std::uint32_t id, const ParamValue& value, int source) = 0;

    // The registry this listener is registered on for `id`, or null.
    ParamListenerRegistry* FindRegistration(std::uint32_t id) const;
    std::size_t GetRegistrationCount() const { return mRegistrations.size(); }
    bool IsBeingDestroyed() const { return mBeingDestroyed; }

private:
    friend class ParamListenerRegistry;

    tsl::robin_map<std::uint32_t, ParamListenerRegistry*> mRegistrations;
    bool mBeingDestroyed = false;
};

// The listeners of every parameter of the three instrument slots, per parameter id. The live
// group is told of changes; the transition group collects the listeners registered for the
// incoming parameter set of a preset load until that set becomes the live one.
class ParamListenerRegistry
{
public:
    enum class Group
    {
        kLive = 0,
        kTransition = 1,
    };

    static constexpr std::uint32_t kSlotCount = 3;
    using ListenerSet = tsl::robin_set<IParamListener*>;
    using ListenerMap = tsl::robin_map<std::uint32_t, ListenerSet>;

    ParamListenerRegistry() = default;
    ParamListenerRegistry(const ParamListenerRegistry&) = delete;
    ParamListenerRegistry& operator=(const ParamListenerRegistry&) = delete;
    ~ParamListenerRegistry();

    // The controller's registration: records (id → this registry) in the listener and, when that
    // record is new, adds the listener to the id's set of the group. Refuses (false, logged) id
    // -1, a null listener and ids outside the three slots.
    bool AddListener(std::uint32_t id, IParamListener* listener, Group group = Group::kLive);
    // Removal through the listener's own record of the registry it is registered on.
    static void RemoveRegisteredListener(std::uint32_t id, IParamListener* listener);

    ListenerSet& FindOrInsert(ListenerMap& map, std::uint32_t id);
    void RemoveListener(std::uint32_t id, IParamListener* listener);
    void NotifyListeners(std::uint32_t id, const ParamValue& value, int source);
    void MergeTransitionListeners(std::uint32_t slot);
    void ClearSlotListeners(std::uint32_t slot, Group group);
    void CloseAll();
    // The controller's initialisation opens the registry again.
    void Reopen() { mClosed = false; }
    bool IsClosed() const { return mClosed; }

    ListenerMap& GetMap(std::uint32_t slot, Group group);
    const ListenerSet* FindListeners(std::uint32_t id, Group group = Group::kLive) const;

private:
    void UnlinkAndClear(ListenerMap& map);
    // Slot of an id that the registry serves, or kSlotCount.
    static std::uint32_t SlotOf(std::uint32_t id);

    std::array<ListenerMap, 2 * kSlotCount> mMaps;
    bool mClosed = false;
    // Listeners destroyed while a notification pass runs: the pass skips them.
    int mNotifyDepth = 0;
    std::vector<IParamListener*> mDestroyedDuringNotify;
};

// Base of the widget-side listeners: one parameter, changes of its own source ignored.
class GuiParamController : public IParamListener
{
public:
    GuiParamController(IParamManager* manager, std::uint32_t paramId, int ownSource);
    ~GuiParamController() override;

    void OnParamChanged(std::uint32_t id, const ParamValue& value, int source) override;
    virtual void OnValueChanged(const ParamValue& value) = 0;
    virtual void OnSource6ValueChanged(const ParamValue&) {}

    std::uint32_t GetParamId() const { return mParamId; }
    int GetOwnSource() const { return mOwnSource; }

protected:
    IParamManager* mParamManager;
    std::uint32_t mParamId;
    int mOwnSource;
};

} // namespace Quorvel::WrapperLib
