#pragma once

#include "engine/convolution/ConvoEngineConfig.h"
#include "engine/convolution/FDL.h"
#include "engine/convolution/FDLRequest.h"
#include "engine/convolution/FDLThread.h"
#include "engine/convolution/FIRHead.h"
#include "engine/dsp/AlignedAllocator.h"
#include "engine/dsp/UnitModule.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::dsp
{

// Zero-latency partitioned convolution of a mono or stereo signal with a long impulse response:
// the head (the first H samples) is filtered directly on the audio thread, the following
// segments by frequency-domain delay lines whose blocks run on worker threads (or on the audio
// thread while workers are not allowed), each block's output landing exactly at its stage
// offset. Built, prepared and destroyed off the audio thread; Process and Reset allocate
// nothing and take no lock.
class ConvolutionEngine : public UnitModule
{
public:
    // An empty right response means mono: both channels use the left one.
    ConvolutionEngine(std::string name, ConvoEngineConfig config, simd::aligned_vector<float> left,
                      simd::aligned_vector<float> right);
    ~ConvolutionEngine() override;

    void Terminate() override { DeleteFDLThreads(); }
    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override { Prepare(maxBlockSize, sampleRate); }
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext&) override { return true; }
    bool Process(const ModuleProcessContext& io) override;

    // Sizes the block pool for maxBlockSize and starts the workers. The first call also builds
    // the head and the stages' spectra (they keep no copy of the response); later calls reuse them
    // with their input forgotten.
    void Prepare(unsigned maxBlockSize, float sampleRate);
    // Whether full blocks go to the workers; the owner sets it before every Process.
    void SetUseWorkers(bool use) { mUseWorkers = use; }
    // Stops and deletes the workers; every stage is computed on the audio thread afterwards.
    void DeleteFDLThreads();

    std::uint64_t HeadLength() const { return mHead.TapsInUse(); }
    std::size_t StageCount() const { return mStages.size(); }
    std::size_t WorkerCount() const { return mWorkerCount; }
    std::size_t RequestCount() const { return mRequests.size(); }
    std::size_t RequestCount(std::uint64_t blockSize) const;
    std::uint64_t Clock() const { return mClock; }
    // Whether a block is still being computed by a worker (tests and benchmarks wait on it).
    bool HasComputingRequests() const;
    const ConvoEngineConfig& Config() const { return mConfig; }
    // Blocks heard incomplete since Prepare: computed after their output time, or dropped
    // because every request of their stage (or the worker's queue) was busy.
    std::uint64_t LateBlockCount() const { return mLateBlocks; }

private:
    // Lateness (samples) the spare blocks of a stage's pool cover at most (see Prepare).
    static constexpr std::uint64_t kSpareSamples = 8192;

    struct StageInfo
    {
        std::unique_ptr<StereoFDL> lines;
        std::uint64_t blockSize = 0;
        std::uint64_t offset = 0;
        std::int64_t worker = -1; // dense worker index, -1 for the audio thread
        std::size_t firstRequest = 0;
        std::size_t endRequest = 0;
        // Commands of this stage's worker queued or running (every stage of that worker counts
        // here); while any is left the audio thread must not compute the stage itself, the worker
        // using the stage's delay lines or the scratch its stages share.
        std::atomic<std::int32_t>* outstanding = nullptr;
    };
    // What the stages computed on one thread share: they compute their blocks one after another.
    struct ThreadShare
    {
        FDLScratch scratch;
        std::atomic<std::int32_t> outstanding{0};
    };

    void Collect(StageInfo& stage, const float* in0, const float* in1, unsigned inputs, unsigned outputs,
                 std::uint32_t frames);
    void Dispatch(StageInfo& stage, FDLRequest& request, unsigned outputs);
    void Mix(float* out0, float* out1, std::uint32_t frames);
    FDLThread* WorkerFor(const StageInfo& stage) const;
    void BuildFilters(const std::map<std::int64_t, std::int64_t>& workerIndex);

    FIRHead mHead;
    // One per worker (index w + 1) and one for the stages of the audio thread (index 0).
    std::vector<std::unique_ptr<ThreadShare>> mShares;
    std::vector<StageInfo> mStages;
    std::uint64_t mMaxBlock = 0;
    std::vector<std::unique_ptr<FDLRequest>> mRequests;
    std::uint64_t mClock = 0;
    std::uint64_t mLateBlocks = 0;
    std::unique_ptr<FDLThread[]> mWorkers;
    std::size_t mWorkerCount = 0;
    bool mUseWorkers = true;
    bool mFresh = false;
    ConvoEngineConfig mConfig;
    // The response until the first Prepare has built the head and the stages from it.
    simd::aligned_vector<float> mLeft;
    simd::aligned_vector<float> mRight;
    bool mBuilt = false;
};

} // namespace Quorvel::dsp
