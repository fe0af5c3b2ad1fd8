#pragma once

#include "engine/processor/IGenerator.h"

#include <array>
#include <string>

namespace Quorvel::dsp {

// Generator that reads one cycle of a 2048-sample waveform table, interpolating linearly and
// wrapping from the last sample to the first. No inputs, one output.
class TableLFOSimple : public IGenerator
{
public:
    static constexpr unsigned kTableSize = 2048;
    static constexpr unsigned NumParams = kGeneratorParamCount;

    explicit TableLFOSimple(std::string name);

    bool Render(const ModuleProcessContext& context) override;

    // One cycle; the owner fills it before processing.
    std::array<float, kTableSize>& Table() { return mTable; }

    // While on, blocks advance the phase exactly as rendered ones do but write no output (the
    // outputs keep what they held): for an owner that knows nobody hears the wave this block.
    // The wave holds no state of its own, so the first rendered block after is the same as if
    // every block had been rendered.
    void SetPhaseOnly(bool on) { mPhaseOnly = on; }

private:
    std::array<float, kTableSize> mTable{};
    bool mPhaseOnly = false;
};

} // namespace Quorvel::dsp
