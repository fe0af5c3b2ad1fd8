#pragma once

#include "engine/dsp/AlignedAllocator.h"

#include <atomic>
#include <cstdint>

namespace Quorvel::dsp
{

class StereoFDL;

// One block of one stage: filled with input on the audio thread, computed (on a worker or the
// audio thread) into the same buffers, then mixed in at its output time. The state is the
// hand-over between the threads.
struct FDLRequest
{
    enum State : std::uint32_t
    {
        kFree = 0,
        kFilling = 1,
        kFull = 2,
        kComputing = 3,
        kDone = 4,
    };

    explicit FDLRequest(std::uint64_t blockSize);
    FDLRequest(const FDLRequest&) = delete;
    FDLRequest& operator=(const FDLRequest&) = delete;

    void Free();
    // Runs the stage's delay lines over the block (worker side; stops when `cancel` is above 0)
    // and leaves the result in the buffers; done, or freed when cancelled. `offset` is the
    // stage's offset: the block's output belongs at its start time plus that offset.
    void Compute(StereoFDL& stage, const std::atomic<std::int32_t>* cancel, unsigned outputs);

    simd::aligned_vector<float> samples;
    float* left = nullptr;
    float* right = nullptr;
    std::int64_t outputTime = -1;
    std::int64_t startTime = -1;
    std::atomic<std::uint32_t> state{kFree};
    std::uint64_t filled = 0;
    std::uint64_t blockSize = 0;
    std::atomic<bool> cancelled{false};
    bool mixing = false; // audio thread: part of the output was already mixed in
};

} // namespace Quorvel::dsp
