#include "wrapperlib/src/Params/ParamListenerRegistry.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <algorithm>
#include <string>
#include <utility>

namespace Quorvel::WrapperLib {

IParamListener::~IParamListener()
{
    mBeingDestroyed = true;
    const auto registrations = std::move(mRegistrations);
    for (const auto& [id, registry] : registrations)
        if (registry != nullptr)
            registry->RemoveListener(id, this);
}

ParamListenerRegistry* IParamListener::FindRegistration(std::uint32_t id) const
{
    const auto it = mRegistrations.find(id);
    return it != mRegistrations.end() ? it->second : nullptr;
}

ParamListenerRegistry::~ParamListenerRegistry()
{
    CloseAll();
}

std::uint32_t ParamListenerRegistry::SlotOf(std::uint32_t id)
{
    const std::uint32_t slot = GetSlotFromParamId(id);
    return slot < kSlotCount ? slot : kSlotCount;
}

ParamListenerRegistry::ListenerMap& ParamListenerRegistry::GetMap(std::uint32_t slot, Group group)
{
    return mMaps[static_cast<std::size_t>(group) * kSlotCount + std::min(slot, kSlotCount - 1)];
}

const ParamListenerRegistry::ListenerSet* ParamListenerRegistry::FindListeners(std::uint32_t id, Group group) const
{
    const std::uint32_t slot = SlotOf(id);
    if (slot == kSlotCount)
        return nullptr;
    const ListenerMap& map = mMaps[static_cast<std::size_t>(group) * kSlotCount + slot];
    const auto it = map.find(id);
    return it != map.end() ? &it->second : nullptr;
}

ParamListenerRegistry::ListenerSet& ParamListenerRegistry::FindOrInsert(ListenerMap& map, std::uint32_t id)
{
    return map[id];
}

bool ParamListenerRegistry::AddListener(std::uint32_t id, IParamListener* listener, Group group)
{
    if (id == kNoParamId || listener == nullptr)
        return false;
    const std::uint32_t slot = SlotOf(id);
    if (slot == kSlotCount) {
        // Global ids (4,000,000 and more) have no slot map: registering them would file the
        // listener under a slot it does not belong to.
        QUORVEL_LOG("internal", CLog::kError, "Param ", id, ": no slot to register a listener on");
        return false;
    }
    if (listener->mRegistrations.try_emplace(id, this).second)
        FindOrInsert(GetMap(slot, group), id).insert(listener);
    return true;
}

void ParamListenerRegistry::RemoveRegisteredListener(std::uint32_t id, IParamListener* listener)
{
    if (id == kNoParamId || listener == nullptr)
        return;
    if (ParamListenerRegistry* registry = listener->FindRegistration(id))
        registry->RemoveListener(id, listener);
}

void ParamListenerRegistry::RemoveListener(std::uint32_t id, IParamListener* listener)
{
    if (mClosed)
        return;
    const std::uint32_t slot = SlotOf(id);
    if (slot != kSlotCount) {
        for (Group group : {Group::kLive, Group::kTransition}) {
            ListenerMap& map = GetMap(slot, group);
            const auto it = map.find(id);
            if (it == map.end() || !it->second.contains(listener))
                continue;
            it.value().erase(listener);
            if (!listener->IsBeingDestroyed())
                listener->mRegistrations.erase(id);
            else if (mNotifyDepth > 0)
                mDestroyedDuringNotify.push_back(listener);
            if (it->second.empty())
                map.erase(it);
            return;
        }
    }
    CLog::Instance()->Log("internal", CLog::kWarning, "Param ", id, ":could not find listener to remove ",
                          SourceFileName(__FILE__), ":", __LINE__, " [", "RemoveListener", "] ");
}

void ParamListenerRegistry::NotifyListeners(std::uint32_t id, const ParamValue& value, int source)
{
    const std::uint32_t slot = SlotOf(id);
    if (slot == kSlotCount)
        return;
    ListenerMap& map = GetMap(slot, Group::kLive);
    const auto it = map.find(id);
    if (it == map.end())
        return;
    // A copy: listeners may register or unregister listeners, themselves included, while told.
    const std::vector<IParamListener*> listeners(it->second.begin(), it->second.end());
    ++mNotifyDepth;
    for (IParamListener* listener : listeners) {
        if (std::find(mDestroyedDuringNotify.begin(), mDestroyedDuringNotify.end(), listener) !=
            mDestroyedDuringNotify.end())
            continue; // destroyed by an earlier listener of this pass
        listener->OnParamChanged(id, value, source);
    }
    if (--mNotifyDepth == 0)
        mDestroyedDuringNotify.clear();
}

void ParamListenerRegistry::MergeTransitionListeners(std::uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    ListenerMap& transition = GetMap(slot, Group::kTransition);
    ListenerMap& live = GetMap(slot, Group::kLive);
    for (auto& [id, listeners] : transition)
        FindOrInsert(live, id).insert(listeners.begin(), listeners.end());
    transition.clear();
}

void ParamListenerRegistry::UnlinkAndClear(ListenerMap& map)
{
    for (const auto& [id, listeners] : map)
        for (IParamListener* listener : listeners)
            if (!listener->IsBeingDestroyed()) {
                const auto record = listener->mRegistrations.find(id);
                if (record != listener->mRegistrations.end() && record->second == this)
                    listener->mRegistrations.erase(record);
            }
    map.clear();
}

void ParamListenerRegistry::ClearSlotListeners(std::uint32_t slot, Group group)
{
    if (slot >= kSlotCount)
        return;
    UnlinkAndClear(GetMap(slot, group));
}

void ParamListenerRegistry::CloseAll()
{
    for (ListenerMap& map : mMaps)
        UnlinkAndClear(map);
    mClosed = true;
}

GuiParamController::GuiParamController(IParamManager* manager, std::uint32_t paramId, int ownSource)
    : mParamManager(manager), mParamId(paramId), mOwnSource(ownSource)
{
}

GuiParamController::~GuiParamController()
{
    if (mParamManager != nullptr)
        mParamManager->RemoveParamListener(mParamId, this);
}

void GuiParamController::OnParamChanged(std::uint32_t id, const ParamValue& value, int source)
{
    if (source == mOwnSource || id != mParamId)
        return;
    if (source == 6)
        OnSource6ValueChanged(value);
    else
        OnValueChanged(value);
}

} // namespace Quorvel::WrapperLib
