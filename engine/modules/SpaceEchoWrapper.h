#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/ModuleContainer.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/modules/effects/SpaceEcho_internalcopy.h"

#include <string>

namespace Quorvel::VozarOduEngine {

// The tape echo as a pedal: the echo module plus "Wet", which blends the echo into the dry input.
// Over the first half of the control the echo rises to full level with the dry signal kept at
// full level; over the second half the dry signal falls away, so 0.5 gives both at full level and
// 1 the echo alone. The blend glides with a 40 ms time constant.
//
// Flat parameters: 0-12 the echo ("SpaceEcho"), 13 "Wet". The dry signal is read after the echo
// has written the outputs, so inputs and outputs must be different buffers.
class SpaceEchoWrapper : public dsp::ModuleContainer<dsp::SpaceEcho_internalcopy>
{
    using Base = dsp::ModuleContainer<dsp::SpaceEcho_internalcopy>;

public:
    static constexpr unsigned kWet = dsp::SpaceEcho_internalcopy::NumParams;
    static constexpr unsigned NumParams = kWet + 1;

    explicit SpaceEchoWrapper(std::string name = "SpaceEchoWrapper");

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const dsp::ModuleProcessContext& context) override;
    bool Process(const dsp::ModuleProcessContext& context) override;

    dsp::SpaceEcho_internalcopy& Echo() { return Member<0>(); }
    // The "Wet" record, for owners that give it their own mapping at construction.
    dsp::ModuleParam& WetParameter() { return GetAdditionalParam(0); }
    // The smoothed blend value (twice "Wet") reached at the end of the last block.
    double GetCurrentBlend() const { return mBlend.mCurrent; }

private:
    dsp::SmootherLPF mBlend;
    unsigned mMaxBlock = 0;
    std::size_t mRounded = 0;
    dsp::AlignedFloatVector mGains; // wet gain, then dry gain, per frame
};

} // namespace Quorvel::VozarOduEngine
