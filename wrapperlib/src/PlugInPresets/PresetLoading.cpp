// The two steps of a preset load (see PresetManager.h).

#include "wrapperlib/src/PlugInPresets/PresetManager.h"

#include "wrapperlib/src/PlugInPresets/AsyncPresetLoader.h"
#include "wrapperlib/src/PlugInPresets/IPresetController.h"
#include "wrapperlib/src/PlugInPresets/LoadStepTimer.h"
#include "wrapperlib/src/PlugInPresets/PresetParamWrapper.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace Quorvel::WrapperLib {

using JuceQuorvelLib::PresetData;

namespace {

bool CarriesParts(std::uint32_t instrumentId) { return instrumentId == 1 || instrumentId == 50 || instrumentId == 60; }

// The processing lock words of the engine slots a load of `slot` must hold.
std::vector<std::uint32_t> LockedSlots(std::uint32_t slot, std::uint32_t engineSlots)
{
    std::vector<std::uint32_t> slots;
    const std::uint32_t count = std::min<std::uint32_t>(engineSlots, PlugInsManager::kMaxSlots);
    if (slot < count)
        slots.push_back(slot);
    if (slot == 0 && count >= 2)
        for (std::uint32_t s = 1; s < count; ++s)
            slots.push_back(s);
    return slots;
}

} // namespace

// What the first step hands to the message thread: a complete copy of the preset and of the
// request, and the asynchronous flag as the first step read it.
struct PresetManager::Continuation
{
    PresetData mPreset;
    PresetLoadRequest mRequest;
    bool mAsynchronous = false;
};

// ---- Shared waits ------------------------------------------------------------------------------------

void PresetManager::WaitForFadeOut(std::uint32_t slot)
{
    if (mController->IsRestoringHostState() || !mController->IsProcessing() || !mController->IsEngineReady())
        return;
    auto& fade = mController->GetSlotRecord(slot).fadeState;
    int expected = SlotRecord::kFadeNormal;
    fade.compare_exchange_strong(expected, SlotRecord::kFadeRequested);
    const auto start = std::chrono::steady_clock::now();
    for (int state = fade.load(); state == SlotRecord::kFadeRequested || state == SlotRecord::kFading;
         state = fade.load())
    {
        if (std::chrono::steady_clock::now() - start > std::chrono::microseconds(kFadeOutWaitMicroseconds))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PresetManager::CleanUpFinishedSwaps()
{
    PlugInsManager* engines = mController->GetPlugInsManager();
    const std::uint32_t count = mController->GetEngineSlotCount();
    bool pending = false;
    for (std::uint32_t s = 0; s < count; ++s)
    {
        auto& swap = mController->GetSlotRecord(s).swapState;
        if (swap.load() == SlotRecord::kSwapFinished)
        {
            if (engines != nullptr)
                engines->RemoveProcessorFromSlot(s);
            swap.store(SlotRecord::kSwapIdle);
        }
        else if (swap.load() != SlotRecord::kSwapIdle)
            pending = true;
    }
    if (!pending)
        mController->StopSwapTimer();
}

// ---- Step one ----------------------------------------------------------------------------------------------

bool PresetManager::Load(PresetData& preset, const PresetLoadRequest& request)
{
    if (mController != nullptr && mController->HasMessageThread() && mController->IsMessageThread() &&
        (mLoadPending.load() || mStepTwoRunning.load()))
    {
        CLog::Instance()->Log("preset", CLog::kWarning, "Preset load of '", preset.mId.mName,
                              "' refused: another preset load is pending");
        return false;
    }
    const bool asynchronous = request.mAsynchronous;
    // Checked on the version as saved, before any value is applied: applying stamps the preset
    // with this plug-in's version.
    const bool supported =
        JuceQuorvelLib::IsPresetVersionSupported(*this, preset, JuceQuorvelLib::kHarloweInstrumentId);
    while (mLoadPending.load())
    {
        if (mStopRequested.load())
            return false;
        // A synchronous request is waiting for this thread to let go of its queue; the pending
        // second step may be queued behind that very request on the message thread.
        if (mAsyncLoader->IsFlushRequested() && AsyncPresetLoader::IsLoaderThread())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::unique_lock<std::mutex> lock(mLoadLock);
    if (mController != nullptr && mController->GetEngineSlotCount() > 0 && mController->IsEngineReady())
    {
        mController->ReleaseParkedProcessors();
        if (request.mSlot < mController->GetEngineSlotCount())
        {
            WaitForFadeOut(request.mSlot);
            mController->GetSlotRecord(request.mSlot).fadeState.store(SlotRecord::kFadeNormal);
        }
        CleanUpFinishedSwaps();
    }

    if (!supported)
    {
        CLog::Instance()->Log("preset", CLog::kError, "Preset '", preset.mId.mName, "' was saved by a newer version (",
                              preset.mId.mVersion, ") and is not loaded");
        return false;
    }
    int code = AsyncPresetLoader::kStepFailed;
    {
        struct ApplyingGuard
        {
            PresetManager& manager;
            ~ApplyingGuard() { manager.SetApplyingPresetValues(false); }
        } guard{*this};
        SetApplyingPresetValues(true);
        GetPresetParamWrapper(); // throws when there is none
        code = mAsyncLoader->LoadStep1(preset, request, *mWrapper);
    }
    if (code == AsyncPresetLoader::kStepFailed)
        return false;
    if (code == AsyncPresetLoader::kStepAbandoned)
        return true;
    mLoadPending.store(true);
    lock.unlock();

    auto continuation = std::make_shared<Continuation>(Continuation{preset, request, asynchronous});
    if (mController == nullptr || !mController->HasMessageThread() || mController->IsMessageThread())
        return RunStepTwo(*continuation);
    mController->PostToMessageThread([this, alive = std::weak_ptr<int>(mAlive), continuation] {
        if (!alive.lock())
            return;
        try
        {
            RunStepTwo(*continuation);
        }
        catch (const std::exception& e)
        {
            CLog::Instance()->Log("preset", CLog::kError, "Preset load of '", continuation->mPreset.mId.mName,
                                  "' failed: ", e.what());
        }
    });
    return true;
}

// ---- Step two -----------------------------------------------------------------------------------------------

bool PresetManager::RunStepTwo(const Continuation& c)
{
    if (mStepTwoRunning.load())
        return false;
    if (mController == nullptr)
    {
        mLoadPending.store(false);
        return true;
    }
    const std::uint32_t slot = c.mRequest.mSlot;
    if (c.mRequest.mPath != mAsyncLoader->GetRecordedPath(slot))
    {
        // A newer request for this slot has reached the first step since.
        mLoadPending.store(false);
        return true;
    }
    if (mStepTwoRunning.exchange(true))
        return false;

    PlugInsManager* engines = mController->GetPlugInsManager();
    std::vector<std::uint32_t> heldLocks;
    bool loadingOn = false;
    // Whatever way the step ends: locks given back, loading state off (which tells the
    // listeners the load ended), the flag cleared.
    struct Cleanup
    {
        PresetManager& manager;
        PlugInsManager* engines;
        std::vector<std::uint32_t>& held;
        bool& loadingOn;
        std::uint32_t slot;
        ~Cleanup()
        {
            if (engines != nullptr)
                for (const std::uint32_t s : held)
                    engines->GetSlotProcessLocks()[s].store(0);
            if (loadingOn)
                manager.SetPresetLoading(false, slot);
            manager.mStepTwoRunning.store(false);
        }
    } cleanup{*this, engines, heldLocks, loadingOn, slot};

    LoadStepTimer timer("Load '" + c.mPreset.mId.mName + "' Step 2", mController->GetTimingSink());
    std::unique_lock<std::mutex> lock(mLoadLock);
    mLoadPending.store(false);

    const std::uint32_t instrument = c.mPreset.mId.mInstrumentId;
    bool swapped = false;
    if (mController->GetEngineSlotCount() > 0 && mController->IsEngineReady())
    {
        if (slot != 0)
            mController->SwapSlotEngine(slot, instrument, c.mAsynchronous);
        else
        {
            const bool parts = CarriesParts(instrument);
            mController->SwapMainEngine(instrument, parts ? c.mPreset.mId.mInstrumentPart1 : 0,
                                        parts ? c.mPreset.mId.mInstrumentPart2 : 0, c.mAsynchronous);
        }
        mController->ReleaseParkedProcessors();
        swapped = true;
    }
    else if (mController->GetEngineSlotCount() == 0)
        WaitForFadeOut(slot);

    SetPresetLoading(true, slot);
    loadingOn = true;

    if (engines != nullptr && mController->GetEngineSlotCount() > 0)
    {
        auto& words = engines->GetSlotProcessLocks();
        auto& yield = engines->GetSlotWaitingFlags();
        for (const std::uint32_t s : LockedSlots(slot, mController->GetEngineSlotCount()))
        {
            yield[s].store(true);
            const auto start = std::chrono::steady_clock::now();
            bool taken = false;
            for (std::uint32_t expected = 0; !(taken = words[s].compare_exchange_strong(expected, 2)); expected = 0)
            {
                if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kProcessingLockWaitMilliseconds))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            yield[s].store(false);
            if (!taken)
            {
                CLog::Instance()->Log("preset", CLog::kError, "Preset load of '", c.mPreset.mId.mName,
                                      "' abandoned: the processing lock of slot ", s, " stayed busy");
                return false;
            }
            heldLocks.push_back(s);
        }
    }

    if (c.mAsynchronous)
        mController->AlignSecondSlotRecord(slot);
    if (slot == 0)
        mController->ResetMappingLoadState();
    if (!swapped)
        mController->GetSlotRecord(slot).fadeState.store(SlotRecord::kFadeNormal);
    mController->SlotLoadHook(slot, c.mAsynchronous);

    bool lockChangedValue = false;
    const std::vector<std::uint32_t> actionSlots =
        slot == 0 ? std::vector<std::uint32_t>{0, 1, 2} : std::vector<std::uint32_t>{slot};
    for (const std::uint32_t s : actionSlots)
    {
        lockChangedValue = mController->ReapplyLockedValues(s) || lockChangedValue;
        mController->ResendLinkedValues(s);
        if (s <= 2)
            mController->RefreshSamples(s);
    }
    const bool result = mController->BindSlotParamsToEngines(slot);

    SetCurrentPreset(c.mPreset, c.mRequest.mPath, slot);
    mController->UpdateMappingCurrentSlot(slot);
    if (engines != nullptr)
    {
        for (const std::uint32_t s : heldLocks)
            engines->GetSlotProcessLocks()[s].store(0);
        heldLocks.clear();
    }
    if (slot == 0)
        mController->ReadMultiCoreFlag();
    mController->AfterLoadPass(slot, 4);

    if (mBrowserController != nullptr)
        mController->NotifyHardwarePresetChanged();
    if (!mController->IsRestoringHostState())
        mController->RestartComponent(kParamValuesChanged);

    if (c.mAsynchronous)
    {
        if (lockChangedValue || c.mRequest.mMarkModified)
        {
            mModified = true;
            NotifyCurrentPresetChanged();
        }
        if (mBrowserController == nullptr)
            CLog::Instance()->Log("preset", CLog::kError, "The preset Browser Controller hasn't been created yet");
    }
    return result;
}

} // namespace Quorvel::WrapperLib
