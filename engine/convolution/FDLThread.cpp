#include "engine/convolution/FDLThread.h"

#include "engine/convolution/FDL.h"
#include "engine/convolution/FDLRequest.h"

#include <algorithm>

namespace Quorvel::dsp
{

FDLRequest::FDLRequest(std::uint64_t size) : blockSize(size)
{
    const std::uint64_t padded = (size + 3) & ~std::uint64_t(3);
    samples.assign(2 * padded, 0.0f);
    left = samples.data();
    right = left + padded;
}

void FDLRequest::Free()
{
    filled = 0;
    outputTime = -1;
    startTime = -1;
    mixing = false;
    cancelled.exchange(false, std::memory_order_acq_rel);
    state.exchange(kFree, std::memory_order_acq_rel);
}

void FDLRequest::Compute(StereoFDL& stage, const std::atomic<std::int32_t>* cancel, unsigned outputs)
{
    static const std::atomic<std::int32_t> kNever{0};
    const std::atomic<std::int32_t>& counter = cancel != nullptr ? *cancel : kNever;
    auto isCancelled = [&] {
        return counter.load(std::memory_order_acquire) > 0 || cancelled.load(std::memory_order_acquire);
    };
    // A block handed over before the last engine reset: dropped without touching the lines.
    if (cancelled.load(std::memory_order_acquire))
    {
        Free();
        return;
    }
    stage.ApplyPendingReset();
    FDL* lines[2] = {&stage.left, &stage.right};
    float* buffers[2] = {left, right};
    bool ok = true;
    for (unsigned c = 0; c < std::min(outputs, 2u) && ok; ++c)
    {
        ok = !isCancelled() && lines[c]->ProcessBlockInPlace(buffers[c], &counter) && !isCancelled();
    }
    // The block's output lands its stage offset after its first input sample; taken from the
    // block's own start time, so a block lost earlier cannot shift the later ones.
    outputTime = startTime + static_cast<std::int64_t>(stage.left.Offset());
    if (ok)
        state.exchange(kDone, std::memory_order_acq_rel);
    else
        Free();
}

FDLThread::~FDLThread()
{
    Stop();
    mQueue.Clear();
}

void FDLThread::StartWorker()
{
    Start("ConvoEngine");
}

void FDLThread::CancelJobs()
{
    mCancel.fetch_add(1, std::memory_order_acq_rel);
    mQueue.Enqueue([this] { LowerCancel(); }, [this] { LowerCancel(); });
    Wake();
}

// Never below zero: a marker that runs after the worker already found its queue empty (and
// zeroed the counter) must not make later cancellations ineffective.
void FDLThread::LowerCancel()
{
    std::int32_t value = mCancel.load(std::memory_order_acquire);
    while (value > 0 && !mCancel.compare_exchange_weak(value, value - 1, std::memory_order_acq_rel))
    {
    }
}

void FDLThread::DiscardAll()
{
    Queue::Command command;
    while (mQueue.TryPop(command))
        command(true);
    mCancel.store(0, std::memory_order_release);
}

void FDLThread::DoWork()
{
    Queue::Command command;
    for (;;)
    {
        if (mCancel.load(std::memory_order_acquire) < 1)
        {
            if (!mQueue.TryPop(command))
                return;
            command(false);
        }
        else
        {
            if (!mQueue.TryPop(command))
            {
                mCancel.exchange(0, std::memory_order_acq_rel);
                continue;
            }
            command(true);
        }
        command.reset();
    }
}

} // namespace Quorvel::dsp
