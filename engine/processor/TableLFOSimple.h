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

private:
    std::array<float, kTableSize> mTable{};
};

} // namespace Quorvel::dsp
