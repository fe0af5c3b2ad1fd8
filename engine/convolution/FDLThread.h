#pragma once

#include "basictools/WorkerThread.h"
#include "engine/convolution/CommandQueue.h"

#include <atomic>
#include <cstdint>

namespace Quorvel::dsp
{

// A convolution worker ("ConvoEngine"): computes the long partitions' blocks that the audio
// thread hands it through its queue. While the cancel counter is above zero every queued
// command runs discarded; CancelJobs raises it and queues the marker that lowers it again.
class FDLThread : public WorkerThread<FDLThread>
{
public:
    using Queue = CommandQueue<64, 10>;

    FDLThread() = default;
    ~FDLThread() override;

    void StartWorker();
    // Audio thread: discard everything queued so far without waiting for it.
    void CancelJobs();
    // Empties the queue on the calling thread, every command discarded; counter back to 0.
    // Only while the thread does not run.
    void DiscardAll();

    void DoWork();

    Queue& Commands() { return mQueue; }
    std::atomic<std::int32_t>& CancelCounter() { return mCancel; }
    std::uint64_t mIndex = 0;

private:
    void LowerCancel();

    Queue mQueue;
    std::atomic<std::int32_t> mCancel{0};
};

} // namespace Quorvel::dsp
