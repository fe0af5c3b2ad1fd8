#pragma once

#include "engine/processor/ProcessorInterface.h"
#include "wrapperlib/src/QuorvelProcessor/SlotTransitionState.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace Steinberg::Vst {
struct ProcessData;
class IParameterChanges;
} // namespace Steinberg::Vst

namespace Quorvel::WrapperLib {

class PlugInHandler;
class PlugInsManager;
class ProcessDataManager;

// Runs the engines of one plug-in instance once per host block on the audio thread: the main
// slot's engine renders into the host's outputs and takes the secondary slots' audio as extra
// inputs; during a preset transition a slot's outgoing engine runs beside or instead of its
// current one and fades out. One secondary lane may run on the worker thread "Slot B" while the
// audio thread waits for it. Other threads reach the engines only through the slot manager's
// per-slot locks; the audio thread never waits for a lock, allocates, or logs (its faults are
// counted and written by ReportAudioThreadErrors on the message thread).
class PlugInsMixer
{
public:
    static constexpr std::uint32_t kMaxFrames = 4096;
    static constexpr std::uint32_t kLanes = 4;

    struct Lane
    {
        std::uint32_t mSlot = 0;
        bool mFromOutgoing = false;
        std::atomic<std::int32_t> mWorkerDone{1};
        std::condition_variable mWakeUp;
        std::shared_ptr<std::mutex> mWakeMutex = std::make_shared<std::mutex>();
        std::atomic<std::uint8_t> mSpinLock{0};
        bool mActive = false;
        std::unique_ptr<Processor::ProcessDataWithBuffers> mContext;
        PlugInHandler* mHandler = nullptr;
        std::int64_t mNanosPerFrame = 0;
        float mLoad = 0.0f;
        std::array<float*, 2> mOutputTable{};
        std::array<float*, 4> mInputTable{};
        std::array<float*, 2> mAuxTable{};
    };

    PlugInsMixer(PlugInsManager& slotManager, ProcessDataManager& processDataManager);
    ~PlugInsMixer();
    PlugInsMixer(const PlugInsMixer&) = delete;
    PlugInsMixer& operator=(const PlugInsMixer&) = delete;

    // Audio thread.
    bool Process(const Steinberg::Vst::ProcessData& host, SlotTransitionState& transition);
    void PushParametersToAllSlots(Steinberg::Vst::IParameterChanges* changes);

    // Processing set-up (no block runs meanwhile). Returns sample rate × 0.03.
    float SetSampleRate(std::optional<std::uint32_t> fixedBlockSize, float sampleRate);
    // Host activation: starts or stops the worker thread (only with two or more slots).
    void SetEngineThreadRunning(bool running);
    void SetCpuParamId(std::uint32_t id) { mCpuParamId = id; }
    // Message thread: writes what the audio thread and the worker counted.
    void ReportAudioThreadErrors();

    float GetLoad() const { return mLoadSmoothed; }
    std::int32_t GetReadBackPeriod() const { return mReadBackPeriod; }
    std::int32_t GetReadBackCounter() const { return mReadBackCounter; }
    Lane& GetLane(std::uint32_t index) { return mLanes[index]; }
    bool AreThreadsRunning() const { return mThreadsRunning; }
    // Where a secondary lane writes (slot buffer 0 to 2, channel 0 or 1).
    const float* GetSlotBuffer(std::uint32_t buffer, std::uint32_t channel) const
    {
        return mSlotBuffers[buffer][channel];
    }

private:
    bool IsTransitionReady(const SlotTransitionState& t) const;
    bool AcquireCurrentEngine(std::uint32_t slot, Lane& lane, SlotTransitionState& t);
    std::uint32_t AcquireLaneEngine(const Steinberg::Vst::ProcessData& host, std::uint32_t laneIndex,
                                    SlotTransitionState& t);
    std::uint32_t SetUpSlot(const Steinberg::Vst::ProcessData& host, std::uint32_t laneIndex, SlotTransitionState& t);
    void SetUpSlotMidi(const Steinberg::Vst::ProcessData& host, Lane& lane, SlotTransitionState& t,
                       std::uint32_t& gate);
    void TearDownSlot(const Steinberg::Vst::ProcessData& host, Lane& lane, SlotTransitionState& t);
    void UpdateIdleSlot(const Steinberg::Vst::ProcessData& host, std::uint32_t slot, SlotTransitionState& t);
    bool PushParametersToSlot(Steinberg::Vst::IParameterChanges* changes, std::uint32_t slot, PlugInHandler& handler);
    void RunLane(Lane& lane);
    void RunLaneOnWorker(const Steinberg::Vst::ProcessData& host, SlotTransitionState& t);
    void ReleaseLaneLocks();
    void EndBlock(std::uint32_t frames);
    void WakeWorker(Lane& lane);
    void SlotWorkerMain(std::uint32_t laneIndex);
    std::uint32_t SlotCount() const;

    PlugInsManager& mPlugInsManager;
    ProcessDataManager& mProcessDataManager;
    std::array<Lane, kLanes> mLanes;
    std::unique_ptr<Processor::ProcessDataWithBuffers> mScratchContext;
    std::unique_ptr<float[]> mAudio; // three slot buffers of two channels, then the silent channel
    std::array<std::array<float*, 2>, 3> mSlotBuffers{};
    float* mSilence = nullptr;
    // Where the worker renders lane 2; copied into its slot buffer once the worker is done, so
    // that a worker that overruns never writes into audio the audio thread reads.
    std::array<float*, 2> mWorkerBuffers{};

    float mSampleRate = 44100.0f;
    std::int32_t mReadBackPeriod = 1320;
    std::int32_t mReadBackCounter = 0;
    std::array<bool, 3> mReadBackDue{};
    bool mTakeoverReset = false;
    std::uint32_t mFrames = 0; // of the block being processed

    // Timing and load.
    std::chrono::steady_clock::time_point mBlockStart{};
    float mLoadSmoothed = 0.0f;
    float mLoadFrames = 0.0f;
    std::uint32_t mCpuParamId = 0xFFFFFFFFu;
    float mWorkerLoadMax = 0.0f;

    // Worker.
    bool mThreadsRunning = false;
    std::array<std::atomic<bool>, 2> mStopWorker{};
    std::array<std::thread, 2> mWorkers;
    // The worker overran the audio thread's wait: lane 2 keeps its lock until it reports done.
    bool mWorkerStalled = false;

    // Counted on the audio thread and the worker, reported on the message thread.
    std::atomic<std::uint32_t> mBlocksTooLong{0};
    std::atomic<std::uint32_t> mLastTooLong{0};
    std::atomic<std::uint32_t> mInvalidSlots{0};
    std::atomic<std::uint32_t> mWorkerExceptions{0};
    std::atomic<std::uint32_t> mWorkerOverruns{0};
    std::atomic<std::uint32_t> mCpuDropped{0};
    std::atomic<std::uint32_t> mTooManyPorts{0};
};

} // namespace Quorvel::WrapperLib
