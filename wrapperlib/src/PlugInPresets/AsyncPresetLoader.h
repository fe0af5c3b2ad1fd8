#pragma once

// The plug-in's preset loader. Asynchronous requests are queued and read and applied on the
// loader's own thread ("AsyncPresetLoader"), so that reading a preset file and applying it to the
// parameters never blocks the host's or the editor's thread; a synchronous request first makes
// the thread drop what it has queued, then loads on the caller's thread.
//
// Queue rules: at most ten requests wait. The thread takes them all at once and keeps the newest
// per slot, a whole-preset request (slot 0) cancelling the part requests before it. When the
// queue is full, it is first reduced to what the thread would load anyway, so the newest request
// of every slot always survives.

#include "basictools/WorkerThread.h"
#include "jucequorvellib/src/Preset/PresetLoader.h"
#include "wrapperlib/src/PlugInPresets/PresetLoadRequest.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Quorvel::WrapperLib {

class IPresetController;
class PresetManager;
class PresetParamWrapper;

class AsyncPresetLoader : public JuceQuorvelLib::PresetLoader, public WorkerThread<AsyncPresetLoader>
{
public:
    // One slot of the ring always stays free.
    static constexpr std::size_t kRingSlots = 11;
    static constexpr std::size_t kMaxQueued = kRingSlots - 1;

    // Results of the first load step.
    enum StepResult : int
    {
        kStepLoaded = 0,
        kStepFailed = 1,
        kStepAbandoned = 2, // stopped, flushed, no controller, or superseded by a queued request
    };
    // Results handed to the message thread after an asynchronous request.
    enum RequestResult : int
    {
        kRequestLoaded = 0,
        kRequestUnreadable = 1,
        kRequestNotApplied = 2,
    };

    // Starts the thread; throws std::system_error when it cannot.
    AsyncPresetLoader(PresetManager& manager, IPresetController* controller);
    ~AsyncPresetLoader() override;

    // The preset model's entry: a synchronous load.
    bool Load(const PresetToLoadInfo& info) override;
    // Queues an asynchronous request (always true), or loads a synchronous one (its result).
    bool Load(const PresetLoadRequest& request);
    // The first load step, called by the preset manager's load with its load lock held.
    int LoadStep1(JuceQuorvelLib::PresetData& preset, const PresetLoadRequest& request, PresetParamWrapper& wrapper);
    // The load core: selects the wrapper's filter and converts and applies the preset.
    bool LoadPreset(const JuceQuorvelLib::PresetData& preset, unsigned slot, JuceQuorvelLib::IPresetParamWrapper& wrapper,
                    bool restoringState, int option) override;

    // Stops and joins the thread; queued requests are dropped.
    void StopLoader() { Stop(); }
    // A request is being read or applied on the loader thread.
    bool IsLoading() const { return mBusy.load(); }
    // 1 while a read preset is being handed to the preset manager's load.
    int GetLoadState() const { return mLoadState.load(); }
    void ClearLoadState() { mLoadState.store(0); }
    bool IsFlushRequested() const { return mFlush.load(); }
    std::size_t GetQueuedCount() const;
    // The path of the newest request that reached the manager for a slot (a whole-preset request
    // counts for every slot): an older load still waiting for its second step is superseded.
    std::string GetRecordedPath(std::uint32_t slot) const;
    // The calling thread is a loader thread.
    static bool IsLoaderThread();

    // Where the result of each asynchronous request goes on the message thread (the browser
    // toolbar's preset widget); needs the preset browser controller.
    void SetResultHandler(std::function<void(int)> handler) { mResultHandler = std::move(handler); }

    // The worker's drain (WorkerThread).
    void DoWork();

private:
    bool RunLoadCore(JuceQuorvelLib::PresetData& preset, std::uint32_t slot, PresetParamWrapper& wrapper,
                     bool restoringState);
    bool ReadAndApply(const PresetLoadRequest& request, bool synchronous);
    bool ApplyLoadedPreset(JuceQuorvelLib::PresetData& preset, const PresetLoadRequest& request);
    bool NewerRequestQueued(std::uint32_t slot) const;
    bool ShouldGiveUp(std::uint32_t slot) const;
    void HandOverResult(int code);
    void DeliverResult(int code);
    // The newest request of each slot 0-2, taken out of the queue (queue lock held).
    using Batch = std::array<std::optional<PresetLoadRequest>, 3>;
    Batch TakeBatch();
    // Keeps only the requests that the thread would load (queue lock held).
    void CompactQueue();

    PresetManager& mPlugInManager;
    IPresetController* mController;
    std::atomic<bool> mBusy{false};
    std::atomic<bool> mFlush{false};
    std::atomic<int> mLoadState{0};
    // A mutex rather than a lock-free ring: requests come from the host's and the editor's
    // threads alike, and a full queue is reduced in place.
    mutable std::mutex mQueueMutex;
    std::deque<PresetLoadRequest> mQueue;
    mutable std::mutex mPathMutex;
    std::array<std::string, 3> mRecordedPaths;
    std::function<void(int)> mResultHandler;
    // Posted results check it: a loader gone before its result runs makes the result a no-op.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

} // namespace Quorvel::WrapperLib
