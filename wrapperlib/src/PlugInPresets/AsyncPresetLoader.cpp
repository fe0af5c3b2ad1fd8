#include "wrapperlib/src/PlugInPresets/AsyncPresetLoader.h"

#include "wrapperlib/src/PlugInPresets/IPresetController.h"
#include "wrapperlib/src/PlugInPresets/LoadStepTimer.h"
#include "wrapperlib/src/PlugInPresets/PresetManager.h"
#include "wrapperlib/src/PlugInPresets/PresetParamWrapper.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"

#include "basictools/CLog.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

namespace Quorvel::WrapperLib {

using JuceQuorvelLib::PresetData;

namespace {

thread_local bool tOnLoaderThread = false;

bool CarriesParts(std::uint32_t instrumentId) { return instrumentId == 1 || instrumentId == 50 || instrumentId == 60; }

} // namespace

AsyncPresetLoader::AsyncPresetLoader(PresetManager& manager, IPresetController* controller)
    : PresetLoader(manager)
    , mPlugInManager(manager)
    , mController(controller)
{
    Start("AsyncPresetLoader");
}

AsyncPresetLoader::~AsyncPresetLoader()
{
    // Before the queue and the paths go: the worker may still be applying a request.
    Stop();
}

bool AsyncPresetLoader::IsLoaderThread() { return tOnLoaderThread; }

std::size_t AsyncPresetLoader::GetQueuedCount() const
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mQueue.size();
}

std::string AsyncPresetLoader::GetRecordedPath(std::uint32_t slot) const
{
    std::lock_guard<std::mutex> lock(mPathMutex);
    return slot < mRecordedPaths.size() ? mRecordedPaths[slot] : std::string();
}

// ---- Requests ------------------------------------------------------------------------------------

bool AsyncPresetLoader::Load(const PresetToLoadInfo& info) { return Load(PresetLoadRequest(info, false)); }

bool AsyncPresetLoader::Load(const PresetLoadRequest& request)
{
    if (request.mAsynchronous)
    {
        {
            std::lock_guard<std::mutex> lock(mQueueMutex);
            if (mQueue.size() >= kMaxQueued)
                CompactQueue();
            mQueue.push_back(request);
        }
        Wake();
        return true;
    }
    // From the loader thread itself (a load started by a load) there is no one to drop the queue.
    if (IsRunning() && !IsLoaderThread())
    {
        mFlush.store(true);
        Wake();
        while (IsRunning() && mFlush.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ReadAndApply(request, true);
}

AsyncPresetLoader::Batch AsyncPresetLoader::TakeBatch()
{
    Batch batch;
    for (PresetLoadRequest& request : mQueue)
    {
        // A whole preset replaces the parts asked for before it.
        if (request.mSlot == 0)
        {
            batch[1].reset();
            batch[2].reset();
        }
        if (request.mSlot < batch.size())
            batch[request.mSlot] = std::move(request);
    }
    mQueue.clear();
    return batch;
}

void AsyncPresetLoader::CompactQueue()
{
    // Slot order is the order in which the thread loads them.
    for (auto& entry : TakeBatch())
        if (entry)
            mQueue.push_back(std::move(*entry));
}

bool AsyncPresetLoader::NewerRequestQueued(std::uint32_t slot) const
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return !mQueue.empty() && (mQueue.front().mSlot == 0 || mQueue.front().mSlot == slot);
}

bool AsyncPresetLoader::ShouldGiveUp(std::uint32_t slot) const
{
    return IsStopRequested() || mFlush.load() || NewerRequestQueued(slot);
}

// ---- The worker -------------------------------------------------------------------------------------

void AsyncPresetLoader::DoWork()
{
    tOnLoaderThread = true;
    for (;;)
    {
        if (IsStopRequested() || mFlush.load())
            break;
        Batch batch;
        {
            std::lock_guard<std::mutex> lock(mQueueMutex);
            if (mQueue.empty())
                break;
            batch = TakeBatch();
        }
        for (auto& entry : batch)
        {
            if (IsStopRequested() || mFlush.load())
                break;
            if (!entry)
                continue;
            mBusy.store(true);
            try
            {
                ReadAndApply(*entry, false);
            }
            catch (const std::exception& e)
            {
                CLog::Instance()->Log("preset", CLog::kError, "Preset load failed: ", e.what());
                HandOverResult(kRequestNotApplied);
            }
            mBusy.store(false);
        }
    }
    if (mFlush.load())
    {
        {
            std::lock_guard<std::mutex> lock(mQueueMutex);
            mQueue.clear();
        }
        mFlush.store(false);
    }
}

bool AsyncPresetLoader::ReadAndApply(const PresetLoadRequest& request, bool synchronous)
{
    PresetData preset;
    const bool read = JuceQuorvelLib::ReadPresetFile(request.mPath, preset,
                                                     JuceQuorvelLib::kCheckAgainstFileSystem |
                                                         JuceQuorvelLib::kPostLoadFixUp);
    int code = read ? kRequestLoaded : kRequestUnreadable;
    bool applied = false;
    if (read)
    {
        applied = ApplyLoadedPreset(preset, request);
        code = applied ? kRequestLoaded : kRequestNotApplied;
    }
    if (!synchronous)
        HandOverResult(code);
    return applied;
}

bool AsyncPresetLoader::ApplyLoadedPreset(PresetData& preset, const PresetLoadRequest& request)
{
    {
        std::lock_guard<std::mutex> lock(mPathMutex);
        if (request.mSlot == 0)
            mRecordedPaths.fill(request.mPath);
        else if (request.mSlot < mRecordedPaths.size())
            mRecordedPaths[request.mSlot] = request.mPath;
    }
    struct LoadStateGuard
    {
        std::atomic<int>& state;
        ~LoadStateGuard() { state.store(0); }
    } guard{mLoadState};
    mLoadState.store(1);
    return mPlugInManager.Load(preset, request);
}

// ---- The first load step ------------------------------------------------------------------------------

int AsyncPresetLoader::LoadStep1(PresetData& preset, const PresetLoadRequest& request, PresetParamWrapper& wrapper)
{
    if (mController == nullptr || IsStopRequested() || mFlush.load())
        return kStepAbandoned;
    if (NewerRequestQueued(request.mSlot))
        return kStepAbandoned;
    LoadStepTimer timer("Load '" + preset.mId.mName + "' Step 1 " + (request.mAsynchronous ? "Async" : "Sync"),
                        mController->GetTimingSink());

    if (CarriesParts(preset.mId.mInstrumentId))
    {
        const std::size_t parts = preset.mSlotIds.size();
        if (request.mSlot == 1 || request.mSlot == 2)
        {
            std::uint32_t instrument = 0;
            if (request.mSlot - 1 < parts)
                instrument = preset.mSlotIds[request.mSlot - 1].mInstrumentId;
            else
                CLog::Instance()->Log("preset", CLog::kInfo, "Cannot get instrument on slot ", request.mSlot,
                                      " - only ", parts, " slots availables");
            mController->SetSlotInstrument(request.mSlot, instrument);
        }
        else if (request.mSlot == 0)
        {
            if (mController->GetPlugInsManager() != nullptr && mController->GetEngineSlotCount() > 0 &&
                mController->IsEngineReady())
                mController->SetSlotInstrument(0, JuceQuorvelLib::kHarloweInstrumentId);
            if (parts >= 1)
                mController->SetSlotInstrument(1, preset.mSlotIds[0].mInstrumentId);
            if (parts >= 2)
                mController->SetSlotInstrument(2, preset.mSlotIds[1].mInstrumentId);
        }
    }

    if (ShouldGiveUp(request.mSlot))
        return kStepAbandoned;
    const bool ok = RunLoadCore(preset, request.mSlot, wrapper, mController->IsRestoringHostState());
    if (ShouldGiveUp(request.mSlot))
        return kStepAbandoned;
    return ok ? kStepLoaded : kStepFailed;
}

bool AsyncPresetLoader::LoadPreset(const PresetData& preset, unsigned slot,
                                   JuceQuorvelLib::IPresetParamWrapper& wrapper, bool restoringState, int option)
{
    auto* plugInWrapper = dynamic_cast<PresetParamWrapper*>(&wrapper);
    if (plugInWrapper == nullptr)
        return PresetLoader::LoadPreset(preset, slot, wrapper, restoringState, option);
    // Conversion rewrites the values; the caller's record stays as it was read.
    PresetData copy = preset;
    return RunLoadCore(copy, slot, *plugInWrapper, restoringState);
}

bool AsyncPresetLoader::RunLoadCore(PresetData& preset, std::uint32_t slot, PresetParamWrapper& wrapper,
                                    bool restoringState)
{
    if (restoringState)
        wrapper.SelectStateParams();
    else
        wrapper.SelectPresetParamsForLoad();
    // On the loader thread the values go to the incoming set, which the second step exchanges.
    return wrapper.ConvertAndApplyPreset(preset, slot, IsLoaderThread() ? kIncomingParamSet : kCurrentParamSet);
}

// ---- Results on the message thread -----------------------------------------------------------------------

void AsyncPresetLoader::HandOverResult(int code)
{
    if (mController != nullptr && mController->HasMessageThread() && !mController->IsMessageThread())
    {
        mController->PostToMessageThread([this, alive = std::weak_ptr<int>(mAlive), code] {
            if (!alive.lock())
                return;
            try
            {
                DeliverResult(code);
            }
            catch (const std::exception& e)
            {
                CLog::Instance()->Log("preset", CLog::kError, "Preset load result ", code, " not shown: ", e.what());
            }
        });
        return;
    }
    DeliverResult(code);
}

void AsyncPresetLoader::DeliverResult(int code)
{
    if (!mPlugInManager.HasPresetBrowserController())
    {
        CLog::Instance()->Log("preset", CLog::kError,
                              "The preset Browser Controller hasn't been created yet: load result ", code, " dropped");
        return;
    }
    if (mResultHandler)
        mResultHandler(code);
}

} // namespace Quorvel::WrapperLib
