// Engine swaps: the request on the message thread with its bounded wait, the servicing on the
// audio thread, the release of retired and pending engines, and the slot locks.
#include "wrapperlib/src/HostProcessing/ControllerProcessing.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsMixer.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessDataManager.h"

#include <chrono>
#include <thread>
#include <utility>

namespace Quorvel::WrapperLib {

std::uint32_t ControllerProcessing::ManagerSlotCount() const
{
    if (!mPlugInsManager)
        return 0;
    return static_cast<std::uint32_t>(
        std::min<std::size_t>(mPlugInsManager->GetSlots().size(), PlugInsManager::kMaxSlots));
}

bool ControllerProcessing::TryLockSlot(std::uint32_t slot)
{
    if (mPlugInsManager->GetSlotWaitingFlags()[slot].load())
        return false;
    std::uint32_t expected = 0;
    return mPlugInsManager->GetSlotProcessLocks()[slot].compare_exchange_strong(expected, 1);
}

void ControllerProcessing::UnlockSlot(std::uint32_t slot)
{
    mPlugInsManager->GetSlotProcessLocks()[slot].store(0);
}

void ControllerProcessing::SpinLockSlot(std::uint32_t slot)
{
    auto& wanted = mPlugInsManager->GetSlotWaitingFlags()[slot];
    auto& lock = mPlugInsManager->GetSlotProcessLocks()[slot];
    wanted.store(true);
    for (std::uint32_t expected = 0; !lock.compare_exchange_strong(expected, 2); expected = 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    wanted.store(false);
}

void ControllerProcessing::ServiceSwaps(std::int32_t mode)
{
    SlotTransitionState& t = mTransition;
    const std::uint32_t slots = ManagerSlotCount();
    auto& current = mPlugInsManager->GetSlots();
    auto& pending = mPlugInsManager->GetPendingSlots();
    auto& retired = mPlugInsManager->GetOutgoingSlots();
    auto& retiredLocks = mPlugInsManager->GetOutgoingProcessLocks();
    auto& retiredWanted = mPlugInsManager->GetOutgoingWaitingFlags();

    for (std::uint32_t pos = 0; pos < slots; ++pos)
    {
        if (mController.GetSlotRecord(0, pos).swapState.load() != SlotRecord::kSwapRequested)
            continue;
        t.mFadeRequest = 0;
        mEngineSwapActive.store(1);

        // An outgoing engine still sounding fades out fast first; the swap waits for it.
        for (std::uint32_t k = 0; k < 3; ++k)
            if (t.mSlotPhase[k] == 2)
            {
                if (t.mFadeKind[k] != SlotTransitionState::kFastFade)
                {
                    if (k < slots)
                        mController.GetSlotRecord(0, k).fadeState.store(SlotRecord::kFading);
                    t.mFadeRequest = 0;
                    t.StartFastFade(k);
                }
                return;
            }

        // The slots this request exchanges: slot 0's request carries every requested slot.
        std::array<bool, 3> scope{};
        for (std::uint32_t j = 0; j < slots; ++j)
            scope[j] = pos == 0 ? mController.GetSlotRecord(0, j).swapState.load() == SlotRecord::kSwapRequested
                                : j == pos;
        // Other threads rebind slots under their slot lock: an exchange waits for a block in
        // which every slot of the scope is free.
        std::uint32_t locked = 0;
        for (; locked < slots; ++locked)
            if (scope[locked] && !TryLockSlot(locked))
                break;
        if (locked < slots)
        {
            for (std::uint32_t j = 0; j < locked; ++j)
                if (scope[j])
                    UnlockSlot(j);
            return;
        }

        const bool playing = t.mSlotPhase[pos] != 0;
        for (std::uint32_t j = 0; j < slots; ++j)
        {
            if (!scope[j])
                continue;
            SlotRecord& record = mController.GetSlotRecord(0, j);
            if (!playing)
            {
                // Only a lock taken here: one held by the slot worker means its engine still runs.
                std::uint32_t expected = 0;
                const bool took = !retiredWanted[j].load() && retiredLocks[j].compare_exchange_strong(expected, 1);
                if (took)
                {
                    std::swap(current[j], retired[j]);
                    mPlugInsManager->GetSlotWaitingFlags()[j].store(true);
                    record.previousEngineId = record.currentEngineId;
                    retiredLocks[j].store(0);
                    mSlotSwapped[j] = 1;
                    mController.OnEngineSwapped(j);
                }
            }
            std::swap(current[j], pending[j]);
            record.currentEngineId = record.requestedEngineId;
            UnlockSlot(j);
        }

        if (mode == 3)
        {
            int previous = 0;
            int currentIds = 0;
            for (std::uint32_t j = 0; j < 3; ++j)
            {
                const SlotRecord& record = mController.GetSlotRecord(0, j);
                previous += record.previousEngineId != 0 ? 1 : 0;
                currentIds += record.currentEngineId != 0 ? 1 : 0;
            }
            t.mTransitionKind = previous < 3 && currentIds < 3 ? SlotTransitionState::kPlayBoth
                                                               : SlotTransitionState::kSwitchAtFirstNote;
        }
        for (std::uint32_t j = 0; j < slots; ++j)
            if (pos == 0 || j == pos)
            {
                mController.GetSlotRecord(0, j).swapState.store(SlotRecord::kSwapped);
                t.mSlotPhase[j] = 1;
            }
        if (t.mTransitionKind == SlotTransitionState::kPlayBoth && mProcessDataManager)
        {
            t.mHeldNotes = mProcessDataManager->GetHeldNotes(0);
            t.mHeldNoteCount = static_cast<std::int32_t>(mProcessDataManager->GetHeldNoteCount(0));
        }
    }
}

void ControllerProcessing::WaitForSwaps(std::uint32_t firstSlot, std::uint32_t lastSlot)
{
    const auto start = std::chrono::system_clock::now();
    const auto anyRequested = [&] {
        for (std::uint32_t s = firstSlot; s < lastSlot; ++s)
            if (mController.GetSlotRecord(0, s).swapState.load() == SlotRecord::kSwapRequested)
                return true;
        return false;
    };
    while (anyRequested())
    {
        const auto waited =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now() - start).count();
        if (waited > kSwapTimeoutMicros)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (anyRequested())
        CLog::Instance()->Log("internal", CLog::kError, "Timeout before end of engine swap");
}

void ControllerProcessing::SwapDirectly(std::uint32_t slot, std::int32_t engineId)
{
    // No audio thread runs: the exchange happens here. The retired entry may still hold an
    // engine that waits for its release; it is taken under the retired lock.
    SlotRecord& record = mController.GetSlotRecord(0, slot);
    if (mPlugInsManager && slot < ManagerSlotCount())
    {
        auto& retiredLock = mPlugInsManager->GetOutgoingProcessLocks()[slot];
        auto& retiredWanted = mPlugInsManager->GetOutgoingWaitingFlags()[slot];
        retiredWanted.store(true);
        for (std::uint32_t expected = 0; !retiredLock.compare_exchange_strong(expected, 2); expected = 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        retiredWanted.store(false);
        std::swap(mPlugInsManager->GetSlots()[slot], mPlugInsManager->GetOutgoingSlots()[slot]);
        retiredLock.store(0);
        mPlugInsManager->GetSlotWaitingFlags()[slot].store(true);
        std::swap(mPlugInsManager->GetSlots()[slot], mPlugInsManager->GetPendingSlots()[slot]);
    }
    record.previousEngineId = record.currentEngineId;
    record.currentEngineId = engineId;
}

void ControllerProcessing::SwapAllSlotEngines(const std::array<std::int32_t, 3>& engineIds, int group)
{
    std::array<bool, 3> wanted{};
    for (std::uint32_t s = 0; s < 3; ++s)
        wanted[s] = mController.GetSlotRecord(group, s).swapWanted != 0;
    if (!IsProcessing())
    {
        for (std::uint32_t s = 0; s < 3; ++s)
            if (wanted[s])
                SwapDirectly(s, engineIds[s]);
        return;
    }
    bool any = false;
    for (std::uint32_t s = 0; s < 3; ++s)
        if (wanted[s])
        {
            mController.OnEngineSwapRequested(s);
            any = true;
        }
    if (!any)
        return;
    for (std::uint32_t s = 0; s < 3; ++s)
        if (wanted[s])
        {
            SlotRecord& record = mController.GetSlotRecord(0, s);
            record.requestedEngineId = engineIds[s];
            record.swapState.store(SlotRecord::kSwapRequested);
        }
    mController.SetSwapReleaseTimerRunning(true);
    WaitForSwaps(0, 3);
    if (!ReleaseRetiredEngines())
        mController.SetSwapReleaseTimerRunning(false);
}

void ControllerProcessing::SwapSlotEngine(std::uint32_t slot, std::int32_t engineId, int group)
{
    if (slot >= 3 || mController.GetSlotRecord(group, slot).swapWanted == 0)
        return;
    if (!IsProcessing())
    {
        SwapDirectly(slot, engineId);
        return;
    }
    mController.OnEngineSwapRequested(slot);
    SlotRecord& record = mController.GetSlotRecord(0, slot);
    record.requestedEngineId = engineId;
    record.swapState.store(SlotRecord::kSwapRequested);
    mController.SetSwapReleaseTimerRunning(true);
    WaitForSwaps(slot, slot + 1);
    if (!ReleaseRetiredEngines())
        mController.SetSwapReleaseTimerRunning(false);
}

bool ControllerProcessing::ReleaseRetiredEngines()
{
    bool running = false;
    for (std::uint32_t s = 0; s < ManagerSlotCount(); ++s)
    {
        SlotRecord& record = mController.GetSlotRecord(0, s);
        const int state = record.swapState.load();
        if (state == SlotRecord::kSwapFinished)
        {
            mPlugInsManager->RemoveProcessorFromSlot(s);
            int finished = SlotRecord::kSwapFinished;
            record.swapState.compare_exchange_strong(finished, SlotRecord::kSwapIdle);
        }
        else if (state != SlotRecord::kSwapIdle)
            running = true;
    }
    return running;
}

void ControllerProcessing::OnSwapReleaseTimer()
{
    if (!ReleaseRetiredEngines())
        mController.SetSwapReleaseTimerRunning(false);
}

void ControllerProcessing::ReleasePendingEngines()
{
    for (std::uint32_t s = 0; s < ManagerSlotCount(); ++s)
    {
        if (!mPlugInsManager->GetPendingSlots()[s].HasHandler())
            continue;
        // The audio thread exchanges pending and current entries of a slot it holds: taken
        // out only while the slot is ours.
        SpinLockSlot(s);
        PlugInSlot moved = std::move(mPlugInsManager->GetPendingSlots()[s]);
        UnlockSlot(s);
        mPlugInsManager->AddToCacheOrDestroy(std::move(moved));
        if (moved.HasHandler())
            moved.Clear();
    }
}

void ControllerProcessing::LockSlots(bool lock, std::uint32_t slot)
{
    if (slot == 0 && !lock)
    {
        bool multiCore = false;
        if (const auto id = mController.FindReservedParamId("MultiCore", 0))
            if (const ParamValue* value = mController.GetParamRawValue(*id))
            {
                if (value->IsFloat())
                    multiCore = value->GetFloat() > 0.5f;
                else
                    CLog::Instance()->Log("internal", CLog::kError, "GetFloat called on a ParamValue containing data.");
            }
        mMultiCore.store(multiCore);
    }
    if (!mPlugInsMixer || !mPlugInsManager)
        return;
    const std::uint32_t count = ManagerSlotCount();
    const std::uint32_t last = slot == 0 ? count : std::min(slot + 1, count);
    for (std::uint32_t s = slot; s < last; ++s)
    {
        if (lock)
            SpinLockSlot(s);
        else
            UnlockSlot(s);
    }
}

} // namespace Quorvel::WrapperLib
