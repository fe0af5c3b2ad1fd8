// The slot worker "Slot B", the hand-off of lane 2 between the audio thread and it, and the
// mixer's timing and load report.
#include "basictools/CLog.h"
#include "basictools/ThreadName.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsMixer.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessDataManager.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <xmmintrin.h>

namespace Quorvel::WrapperLib {

using namespace Quorvel::Processor;
using Clock = std::chrono::steady_clock;

namespace {

// A refused real-time priority is worth one line per process, not one per activation.
std::atomic<bool> sSchedulingRefusalLogged{false};

void AcquireSpin(std::atomic<std::uint8_t>& spin)
{
    while (spin.exchange(1, std::memory_order_acquire) != 0)
        _mm_pause();
}

std::int64_t NanosSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

} // namespace

PlugInsMixer::~PlugInsMixer()
{
    SetEngineThreadRunning(false);
}

void PlugInsMixer::RunLane(Lane& lane)
{
    const auto start = Clock::now();
    lane.mHandler->Process(*lane.mContext);
    const std::int64_t frames = static_cast<std::int64_t>(lane.mHandler->GetRebufferizer().GetSubBlocksProcessed()) *
                                static_cast<std::int64_t>(lane.mHandler->GetInfo().mLatency);
    const std::int64_t duration = NanosSince(start);
    lane.mNanosPerFrame = frames != 0 ? duration / frames : 0;
}

void PlugInsMixer::WakeWorker(Lane& lane)
{
    AcquireSpin(lane.mSpinLock);
    {
        std::lock_guard<std::mutex> lock(*lane.mWakeMutex);
    }
    lane.mWakeUp.notify_one();
    lane.mSpinLock.store(0, std::memory_order_release);
}

void PlugInsMixer::RunLaneOnWorker(const Steinberg::Vst::ProcessData& host, SlotTransitionState& t)
{
    Lane& lane = mLanes[2];
    ProcessDataWithBuffers& context = *lane.mContext;
    // The worker renders into its own buffers.
    const std::uint32_t outputs = std::min<std::uint32_t>(context.mOutputCount, 2);
    for (std::uint32_t ch = 0; ch < outputs; ++ch)
        lane.mOutputTable[ch] = mWorkerBuffers[ch];

    lane.mWorkerDone.store(0, std::memory_order_release);
    WakeWorker(lane);
    // Bounded: an engine that hangs costs this block, never the host's audio thread.
    const double blockSeconds = static_cast<double>(mFrames) / static_cast<double>(mSampleRate);
    const auto limit = std::chrono::nanoseconds(static_cast<std::int64_t>(4.0 * blockSeconds * 1e9)) +
                       std::chrono::milliseconds(100);
    const auto start = Clock::now();
    while (lane.mWorkerDone.load(std::memory_order_acquire) == 0)
    {
        _mm_pause();
        if (Clock::now() - start > limit)
        {
            mWorkerStalled = true;
            mWorkerOverruns.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    for (std::uint32_t ch = 0; ch < outputs; ++ch)
    {
        std::copy(mWorkerBuffers[ch], mWorkerBuffers[ch] + mFrames, mSlotBuffers[1][ch]);
        lane.mOutputTable[ch] = mSlotBuffers[1][ch];
    }
    TearDownSlot(host, lane, t);
    mWorkerLoadMax = std::max(mWorkerLoadMax, lane.mLoad);
}

void PlugInsMixer::SlotWorkerMain(std::uint32_t laneIndex)
{
    Lane& lane = mLanes[laneIndex];
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(pthread_self(), &policy, &parameters) == 0)
    {
        const int minimum = sched_get_priority_min(SCHED_RR);
        const int maximum = sched_get_priority_max(SCHED_RR);
        parameters.sched_priority = minimum + ((maximum - minimum) * 9) / 10;
        if (pthread_setschedparam(pthread_self(), SCHED_RR, &parameters) != 0 &&
            !sSchedulingRefusalLogged.exchange(true))
            CLog::Instance()->Log("process", CLog::kWarning,
                                  "Slot B: real-time scheduling refused, the worker runs at normal priority");
    }
    SetCurrentThreadName(laneIndex == 1 ? "Slot A" : "Slot B");
    lane.mWorkerDone.store(1, std::memory_order_release);
    if (mStopWorker[laneIndex - 1].load())
        return;
    for (;;)
    {
        AcquireSpin(lane.mSpinLock);
        while (lane.mWorkerDone.load(std::memory_order_acquire) != 0)
        {
            std::shared_ptr<std::mutex> mutex = lane.mWakeMutex;
            std::unique_lock<std::mutex> lock(*mutex);
            lane.mSpinLock.store(0, std::memory_order_release);
            lane.mWakeUp.wait(lock);
            lock.unlock();
            AcquireSpin(lane.mSpinLock);
        }
        lane.mSpinLock.store(0, std::memory_order_release);
        if (mStopWorker[laneIndex - 1].load())
            break;
        if (lane.mActive && lane.mHandler != nullptr)
        {
            const auto start = Clock::now();
            try
            {
                lane.mHandler->Process(*lane.mContext);
            }
            catch (...)
            {
                // The engine failed: its lane is silent for this block, the audio thread goes on.
                mWorkerExceptions.fetch_add(1, std::memory_order_relaxed);
                for (std::uint32_t ch = 0; ch < 2; ++ch)
                    std::fill(mWorkerBuffers[ch], mWorkerBuffers[ch] + kMaxFrames, 0.0f);
            }
            const std::int64_t duration = NanosSince(start);
            const std::int64_t frames =
                static_cast<std::int64_t>(lane.mHandler->GetRebufferizer().GetSubBlocksProcessed()) *
                static_cast<std::int64_t>(lane.mHandler->GetInfo().mLatency);
            lane.mNanosPerFrame = frames != 0 ? duration / frames : 0;
            const std::uint32_t blockFrames = lane.mContext->mFrameCount;
            lane.mLoad = blockFrames != 0 ? static_cast<float>(duration / 1000) * mSampleRate /
                                                (static_cast<float>(blockFrames) * 1e6f)
                                          : 0.0f;
        }
        lane.mWorkerDone.store(1, std::memory_order_release);
        if (mStopWorker[laneIndex - 1].load())
            break;
    }
    lane.mWorkerDone.store(1, std::memory_order_release);
}

void PlugInsMixer::SetEngineThreadRunning(bool running)
{
    const bool several = SlotCount() >= 2;
    if (running)
    {
        if (several && !mThreadsRunning)
        {
            Lane& lane = mLanes[2];
            mStopWorker[1].store(false);
            lane.mWorkerDone.store(0);
            WakeWorker(lane);
            mWorkers[1] = std::thread([this] { SlotWorkerMain(2); });
            while (lane.mWorkerDone.load(std::memory_order_acquire) != 1)
                _mm_pause();
        }
        mThreadsRunning = true;
        return;
    }
    if (mThreadsRunning)
    {
        auto& current = mPlugInsManager.GetSlotProcessLocks();
        auto& outgoing = mPlugInsManager.GetOutgoingProcessLocks();
        if (mLanes[0].mActive)
        {
            std::uint32_t held = 1;
            current[0].compare_exchange_strong(held, 0);
            mLanes[0].mActive = false;
        }
        mLanes[0].mContext->mFrameCount = 0;
        if (several)
        {
            mStopWorker[1].store(true);
            if (mWorkers[1].joinable())
            {
                mLanes[2].mWorkerDone.store(0);
                WakeWorker(mLanes[2]);
                mWorkers[1].join();
            }
            mWorkerStalled = false;
            for (std::size_t s = 1; s < PlugInsManager::kMaxSlots; ++s)
            {
                std::uint32_t held = 1;
                current[s].compare_exchange_strong(held, 0);
            }
            // Only the mixer's own hold: a removal in progress keeps its lock.
            for (auto& lock : outgoing)
            {
                std::uint32_t held = 1;
                lock.compare_exchange_strong(held, 0);
            }
            for (Lane& lane : mLanes)
                lane.mActive = false;
        }
    }
    mThreadsRunning = false;
}

void PlugInsMixer::EndBlock(std::uint32_t frames)
{
    // A block without frames says nothing about the load (and would divide by zero).
    if (frames == 0)
        return;
    const auto duration = static_cast<float>(NanosSince(mBlockStart));
    const float load = duration * 1e-9f * mSampleRate / static_cast<float>(frames);
    mLoadSmoothed = 0.9f * mLoadSmoothed + 0.1f * std::max(load, mWorkerLoadMax);
    mLoadFrames += static_cast<float>(frames);
    if (mLoadFrames >= 0.5f * mSampleRate)
    {
        mLoadFrames = 0.0f;
        if (mCpuParamId != 0xFFFFFFFFu &&
            !mProcessDataManager.GetQueues(0).mParamOutputQueue.Push({mCpuParamId, 0, mLoadSmoothed}))
            mCpuDropped.fetch_add(1, std::memory_order_relaxed);
    }
}

} // namespace Quorvel::WrapperLib
