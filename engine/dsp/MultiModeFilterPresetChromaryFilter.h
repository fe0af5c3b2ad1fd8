#pragma once

#include "engine/dsp/ModuleContainer.h"
#include "engine/dsp/MultiModeFilter.h"

#include <string>

namespace Quorvel::dsp {

// The multimode filter as the engine places it: restricted to 16 modes (no all-pass, no comb),
// with a smaller parameter set in front of it and its own routing of modulation inputs.
//
// Inputs: 0 left, 1 right, 2 cutoff modulation, 3 Q modulation, 4 FM-amount modulation,
// 5 FM source, 6 gain modulation. Outputs: 0 left, 1 right.
class MultiModeFilterPresetChromaryFilter : public ModuleContainer<MultiModeFilter>
{
public:
    static constexpr unsigned NumParams = MultiModeFilter::NumParams + 6;
    enum ParamId : unsigned
    {
        kMode = MultiModeFilter::NumParams,
        kFreq,
        kQ,
        kGaindB,
        kStereo,
        kFMAmount,
    };

    explicit MultiModeFilterPresetChromaryFilter(std::string name);

    // The container passes rate and reset to the filter; nothing of its own to prepare.
    void SetSampleRate(unsigned, float) override {}
    void Reset(bool) override {}
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    MultiModeFilter& GetFilter() { return Member<0>(); }

private:
    const float* mChildInputs[7] = {};
};

} // namespace Quorvel::dsp
