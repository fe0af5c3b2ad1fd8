#pragma once

#include <cstdint>
#include <vector>

namespace Quorvel::dsp
{

// One run of equal partitions after the head: P partitions of N samples (N a power of two,
// different in every stage), computed by worker `worker` (-1: the audio thread).
struct FDLStage
{
    std::uint64_t blockSize = 0;
    std::uint64_t partitionCount = 0;
    std::int64_t worker = -1;

    bool operator==(const FDLStage&) const = default;
};

// How an impulse response is cut: the first headLength samples are filtered directly, the
// stages follow in order. A stage's offset must be at least its block size, or its blocks come
// too late to be heard in full.
struct ConvoEngineConfig
{
    std::uint64_t headLength = 0;
    std::vector<FDLStage> stages;

    bool operator==(const ConvoEngineConfig&) const = default;
};

} // namespace Quorvel::dsp
