#pragma once

#include "engine/dsp/OversamplerTables.h"
#include "engine/processor/IGenerator.h"

#include <map>
#include <vector>

// The engine's read-only constant tables under the names the effect modules use. Each table is
// built once, on first use, behind a thread-safe function-local static, and the base libraries
// touch all of them during static initialisation; after that every thread reads them without
// locking. The tables themselves live with their first users (the generators and the
// oversampler), so there is exactly one copy of each in the library.
namespace Quorvel::dsp::EngineTables
{
// Note lengths in whole notes for the tempo-synced rates, 8 bars down to 1/32: a synced-rate
// parameter declares one step per entry and its plain value indexes this list.
inline const std::vector<float>& TempoSyncRatios()
{
    return IGenerator::DefaultSyncedRates();
}

// 1 - 2^-24: keeps a phase strictly below one whole cycle.
inline constexpr float kLargestBelowOne = IGenerator::kPhaseCeiling;

// Oversampler low-pass designs keyed by factor. Set A: compact Chebyshev cascades (zeros at
// Nyquist); set B: the eight-section elliptic designs of the oversampler's IIR mode; the FIR set:
// the linear-phase kernels (48 x factor + 1 taps) of its FIR mode.
inline const std::map<unsigned, OversamplerDesign>& IirDesignsA()
{
    return CompactIirDesignTable();
}
inline const std::map<unsigned, OversamplerDesign>& IirDesignsB()
{
    return IirDesignTable();
}
inline const std::map<unsigned, std::vector<float>>& FirDesigns()
{
    return FirKernelTable();
}

// For a factor a set does not hold: silence in IIR mode, a single unit tap in FIR mode.
inline const OversamplerDesign& DefaultIirDesign()
{
    return NullOversamplerDesign();
}
inline const std::vector<float>& DefaultFirDesign()
{
    return UnityKernel();
}

// Lookup as the oversampler does it: factors above 32 are clamped, missing ones give the default.
inline const OversamplerDesign& FindIirDesign(const std::map<unsigned, OversamplerDesign>& set, unsigned factor)
{
    const auto it = set.find(factor > 32u ? 32u : factor);
    return it == set.end() ? DefaultIirDesign() : it->second;
}
inline const std::vector<float>& FindFirDesign(unsigned factor)
{
    const auto it = FirDesigns().find(factor > 32u ? 32u : factor);
    return it == FirDesigns().end() ? DefaultFirDesign() : it->second;
}
} // namespace Quorvel::dsp::EngineTables
