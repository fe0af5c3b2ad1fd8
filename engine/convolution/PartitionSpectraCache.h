#pragma once

#include "engine/dsp/IppFloatBuffer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Quorvel::dsp
{

// The spectra of an impulse segment's partitions (one CCS spectrum per partition), or for delay
// lines that keep their partitions as samples those samples, read-only once built.
using PartitionSpectra = std::vector<IppFloatBuffer>;

// Process-wide store of partition spectra: every delay line cut from the same samples with the
// same partitioning (all the instances playing one room, one spring tank) shares one copy instead
// of holding its own. Entries live as long as a delay line holds them; the store keeps only weak
// references. Looked up when an engine is built (off the audio thread, under a lock); the spectra
// are freed where the last engine holding them is destroyed, which is never the audio thread.
class PartitionSpectraCache
{
public:
    // The spectra of `partitions` partitions of `blockSize` samples of ir[offset ...] (ir may be
    // null: every partition zero), made by `build` when no live entry has the same samples and
    // partitioning. The samples are compared by two independent 64-bit hashes of their bits.
    // `asSamples` entries (the partitions' samples) and spectra of the same segment are apart.
    static std::shared_ptr<const PartitionSpectra> Get(std::uint64_t irLength, const float* ir,
                                                       std::uint64_t blockSize, std::uint64_t partitions,
                                                       std::uint64_t offset, bool asSamples,
                                                       const std::function<PartitionSpectra()>& build);
    // Entries whose spectra are still held somewhere (tests).
    static std::size_t LiveEntries();
};

} // namespace Quorvel::dsp
