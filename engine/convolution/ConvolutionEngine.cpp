#include "engine/convolution/ConvolutionEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <span>

namespace Quorvel::dsp
{

ConvolutionEngine::ConvolutionEngine(std::string name, ConvoEngineConfig config, simd::aligned_vector<float> left,
                                     simd::aligned_vector<float> right)
    : UnitModule(std::move(name), 2, 2, std::size_t(0)), mConfig(std::move(config)), mLeft(std::move(left)),
      mRight(std::move(right))
{
}

ConvolutionEngine::~ConvolutionEngine()
{
    DeleteFDLThreads();
}

void ConvolutionEngine::DeleteFDLThreads()
{
    if (!mWorkers)
        return;
    for (std::size_t i = mWorkerCount; i-- > 0;)
        mWorkers[i].Stop();
    mWorkers.reset();
    mWorkerCount = 0;
    // Commands that never ran are gone with the workers: nothing is outstanding any more.
    for (auto& share : mShares)
        share->outstanding.store(0, std::memory_order_release);
}

void ConvolutionEngine::Prepare(unsigned maxBlockSize, float sampleRate)
{
    (void)sampleRate;
    mMaxBlock = maxBlockSize;
    DeleteFDLThreads();

    // Worker indices are made dense (0 ... W - 1) in their order of value.
    std::map<std::int64_t, std::int64_t> workerIndex;
    for (const FDLStage& stage : mConfig.stages)
        if (stage.worker >= 0)
            workerIndex.emplace(stage.worker, 0);
    std::int64_t next = 0;
    for (auto& entry : workerIndex)
        entry.second = next++;

    if (!mBuilt)
        BuildFilters(workerIndex);
    else
    {
        mHead.ClearDelayLines();
        for (StageInfo& stage : mStages)
        {
            stage.lines->left.Reset();
            stage.lines->right.Reset();
        }
    }

    // A block's buffers are taken with its first input sample and given back once its output,
    // due its stage offset later, is mixed: ceil(q) + 1 blocks are in use at once, the rest of
    // the pool is for blocks computed late. A spare is only used by a block computed more than
    // its own length late: spares cover at most kSpareSamples of such lateness, beyond which
    // the worker has stalled and the block is lost anyway, so the long blocks (a quarter to half
    // a megabyte each) get none beyond the pool's floor of four. A block still cancelling after a reset needs no spare either:
    // the first block after the reset takes a whole block length to fill.
    mRequests.clear();
    for (StageInfo& stage : mStages)
    {
        stage.firstRequest = mRequests.size();
        const float quotient = static_cast<float>(stage.offset + mMaxBlock) / static_cast<float>(stage.blockSize);
        const auto blocks = static_cast<std::size_t>(std::ceil(quotient));
        const std::size_t spareLimit = kSpareSamples / stage.blockSize;
        const std::size_t count =
            std::max<std::size_t>(4, std::min({2 * blocks, blocks + 3, blocks + 1 + spareLimit}));
        for (std::size_t i = 0; i < count; ++i)
            mRequests.push_back(std::make_unique<FDLRequest>(stage.blockSize));
        stage.endRequest = mRequests.size();
    }

    bool anyWorker = false;
    for (const StageInfo& stage : mStages)
        anyWorker = anyWorker || stage.worker >= 0;
    mWorkerCount = anyWorker ? workerIndex.size() : 0;
    if (mWorkerCount > 0)
    {
        mWorkers = std::make_unique<FDLThread[]>(mWorkerCount);
        for (std::size_t i = 0; i < mWorkerCount; ++i)
        {
            mWorkers[i].mIndex = i;
            mWorkers[i].StartWorker();
        }
    }
    mClock = 0;
    mLateBlocks = 0;
    mFresh = true;
}

// The head's taps and the stages' spectra depend on the response and the plan alone: built once,
// after which the engine's copy of the response is no longer needed.
void ConvolutionEngine::BuildFilters(const std::map<std::int64_t, std::int64_t>& workerIndex)
{
    const bool mono = mRight.empty();
    mHead.Init(mConfig.headLength, mono);
    const std::uint64_t T = std::min<std::uint64_t>(mLeft.size(), mConfig.headLength);
    if (T > 0)
    {
        mHead.SetTaps(0, mLeft.data(), T);
        mHead.SetTaps(1, mono ? mLeft.data() : mRight.data(), T);
    }

    std::span<const float> leftIr(mLeft.data(), mLeft.size());
    std::span<const float> rightIr = mono ? leftIr : std::span<const float>(mRight.data(), mRight.size());

    mStages.clear();
    mShares.clear();
    for (std::size_t i = 0; i <= workerIndex.size(); ++i)
        mShares.push_back(std::make_unique<ThreadShare>());
    std::uint64_t offset = T;
    for (const FDLStage& stage : mConfig.stages)
    {
        if (stage.blockSize == 0 || stage.partitionCount == 0)
            continue;
        // Only the head gets samples before offset T, so an empty response has no stages.
        if (mLeft.empty())
            break;
        StageInfo info;
        info.blockSize = stage.blockSize;
        info.offset = offset;
        info.worker = stage.worker >= 0 ? workerIndex.at(stage.worker) : -1;
        ThreadShare& share = *mShares[static_cast<std::size_t>(info.worker + 1)];
        info.lines = std::make_unique<StereoFDL>(leftIr, rightIr, stage.blockSize, stage.partitionCount, offset,
                                                 &share.scratch);
        info.outstanding = &share.outstanding;
        mStages.push_back(std::move(info));
        offset += stage.blockSize * stage.partitionCount;
    }
    simd::aligned_vector<float>().swap(mLeft);
    simd::aligned_vector<float>().swap(mRight);
    mBuilt = true;
}

std::size_t ConvolutionEngine::RequestCount(std::uint64_t blockSize) const
{
    std::size_t count = 0;
    for (const auto& request : mRequests)
        count += request->blockSize == blockSize ? 1 : 0;
    return count;
}

bool ConvolutionEngine::HasComputingRequests() const
{
    for (const auto& request : mRequests)
        if (request->state.load(std::memory_order_acquire) == FDLRequest::kComputing)
            return true;
    return false;
}

FDLThread* ConvolutionEngine::WorkerFor(const StageInfo& stage) const
{
    if (stage.worker < 0 || !mWorkers || static_cast<std::size_t>(stage.worker) >= mWorkerCount)
        return nullptr;
    FDLThread& worker = mWorkers[static_cast<std::size_t>(stage.worker)];
    return worker.IsRunning() ? &worker : nullptr;
}

void ConvolutionEngine::Reset(bool hard)
{
    (void)hard;
    if (mFresh)
    {
        mFresh = false;
        mClock = 0;
        mHead.ClearDelayLines();
        return;
    }
    // Each stage resets on the thread that computes its next block (see StereoFDL).
    for (StageInfo& stage : mStages)
        stage.lines->RequestReset();
    for (std::size_t i = 0; i < mWorkerCount; ++i)
    {
        if (mWorkers[i].IsRunning())
            mWorkers[i].CancelJobs();
        else
            mWorkers[i].DiscardAll();
    }
    for (auto& request : mRequests)
    {
        request->cancelled.store(true, std::memory_order_release);
        if (request->state.load(std::memory_order_acquire) != FDLRequest::kComputing)
            request->Free();
    }
    mClock = 0;
    mHead.ClearDelayLines();
}

bool ConvolutionEngine::Process(const ModuleProcessContext& io)
{
    const std::uint32_t frames = io.mFrameCount;
    const unsigned inputs = (io.mInputCount >= 2 && io.mInputs[1] != nullptr) ? 2 : 1;
    const unsigned outputs = (io.mOutputCount >= 2 && io.mOutputs[1] != nullptr) ? 2 : 1;
    float* out0 = io.mOutputs[0];
    float* out1 = outputs == 2 ? io.mOutputs[1] : nullptr;
    if (mHead.TapsInUse() > 0)
        mHead.Process(io);
    else if (!mStages.empty())
    {
        std::memset(out0, 0, frames * sizeof(float));
        if (out1 != nullptr)
            std::memset(out1, 0, frames * sizeof(float));
    }
    const float* in0 = io.mInputs[0];
    const float* in1 = inputs == 2 ? io.mInputs[1] : nullptr;
    for (StageInfo& stage : mStages)
        Collect(stage, in0, in1, inputs, outputs, frames);
    Mix(out0, out1, frames);
    mClock += frames;
    return true;
}

void ConvolutionEngine::Collect(StageInfo& stage, const float* in0, const float* in1, unsigned inputs,
                                unsigned outputs, std::uint32_t frames)
{
    const std::uint64_t N = stage.blockSize;
    std::uint64_t a = 0;
    while (a < frames)
    {
        FDLRequest* request = nullptr;
        for (std::size_t i = stage.firstRequest; i < stage.endRequest && request == nullptr; ++i)
            if (mRequests[i]->state.load(std::memory_order_acquire) == FDLRequest::kFilling)
                request = mRequests[i].get();
        for (std::size_t i = stage.firstRequest; i < stage.endRequest && request == nullptr; ++i)
            if (mRequests[i]->state.load(std::memory_order_acquire) == FDLRequest::kFree)
                request = mRequests[i].get();
        if (request == nullptr)
        {
            ++mLateBlocks;
            return;
        }
        if (request->state.load(std::memory_order_relaxed) == FDLRequest::kFree)
        {
            request->startTime = static_cast<std::int64_t>(mClock + a);
            request->cancelled.store(false, std::memory_order_relaxed);
        }
        const std::uint64_t c = std::min<std::uint64_t>(frames - a, N - request->filled);
        std::memcpy(request->left + request->filled, in0 + a, c * sizeof(float));
        if (inputs == 2)
            std::memcpy(request->right + request->filled, in1 + a, c * sizeof(float));
        else if (outputs == 2)
            std::memcpy(request->right + request->filled, in0 + a, c * sizeof(float));
        request->filled += c;
        a += c;
        if (request->filled == N)
        {
            request->state.store(FDLRequest::kFull, std::memory_order_relaxed);
            Dispatch(stage, *request, outputs);
        }
        else
            request->state.store(FDLRequest::kFilling, std::memory_order_relaxed);
    }
}

void ConvolutionEngine::Dispatch(StageInfo& stage, FDLRequest& request, unsigned outputs)
{
    FDLThread* worker = WorkerFor(stage);
    const bool toWorker =
        worker != nullptr && (mUseWorkers || stage.outstanding->load(std::memory_order_acquire) > 0);
    request.state.exchange(FDLRequest::kComputing, std::memory_order_acq_rel);
    if (!toWorker)
    {
        request.Compute(*stage.lines, nullptr, outputs);
        return;
    }
    FDLRequest* job = &request;
    StereoFDL* lines = stage.lines.get();
    std::atomic<std::int32_t>* cancel = &worker->CancelCounter();
    std::atomic<std::int32_t>* outstanding = stage.outstanding;
    outstanding->fetch_add(1, std::memory_order_acq_rel);
    const bool queued = worker->Commands().Enqueue(
        [job, lines, cancel, outstanding, outputs] {
            job->Compute(*lines, cancel, outputs);
            outstanding->fetch_sub(1, std::memory_order_acq_rel);
        },
        [job, outstanding] {
            job->Free();
            outstanding->fetch_sub(1, std::memory_order_acq_rel);
        });
    if (!queued)
    {
        // Ten blocks already wait: this one is lost rather than kept out of the pool for good.
        ++mLateBlocks;
        outstanding->fetch_sub(1, std::memory_order_acq_rel);
        request.Free();
        return;
    }
    worker->Wake();
}

void ConvolutionEngine::Mix(float* out0, float* out1, std::uint32_t frames)
{
    const std::int64_t t = static_cast<std::int64_t>(mClock);
    const std::int64_t e = t + frames;
    for (auto& slot : mRequests)
    {
        FDLRequest& request = *slot;
        if (request.state.load(std::memory_order_acquire) != FDLRequest::kDone)
            continue;
        if (request.cancelled.load(std::memory_order_acquire))
        {
            request.Free();
            continue;
        }
        const std::int64_t N = static_cast<std::int64_t>(request.blockSize);
        const std::int64_t d = request.outputTime;
        const std::int64_t f = d + N;
        std::int64_t from = 0, to = 0, count = 0;
        if (t <= d && d < e)
        {
            from = 0;
            to = d - t;
            count = std::min(e - d, N);
        }
        else if (d <= t && t < f)
        {
            from = t - d;
            to = 0;
            count = std::min<std::int64_t>(frames, f - t);
        }
        // Its first samples were due in an earlier block: computed too late to be heard whole.
        if (!request.mixing && d < t)
            ++mLateBlocks;
        request.mixing = true;
        for (std::int64_t i = 0; i < count; ++i)
            out0[to + i] += request.left[from + i];
        if (out1 != nullptr)
            for (std::int64_t i = 0; i < count; ++i)
                out1[to + i] += request.right[from + i];
        if (f <= e)
            request.Free();
    }
}

} // namespace Quorvel::dsp
