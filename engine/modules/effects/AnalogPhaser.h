#pragma once

#include "engine/dsp/ModuleContainer.h"
#include "engine/modules/effects/OmbrelModule.h"

#include <string>

namespace Quorvel::dsp {

// The analog phaser effect: the dual phaser with two sections of different component
// tolerances and trims, and seven controls linked to the inner parameters. "Stereo" on phases
// the two channels with the two sections (dual mono); off, both outputs carry section 1's
// phasing of the mono sum (series mono, section 2 bypassed).
//
// Inputs 0, 1; outputs 0, 1. Flat parameters: the dual phaser's 92, then "Rate", "RateSync",
// "Feedback", "Depth", "PolesNb", "Sync", "Stereo".
class AnalogPhaser : public ModuleContainer<OmbrelModule>
{
public:
    static constexpr unsigned kOwnBase = OmbrelModule::NumParams;
    static constexpr unsigned NumParams = kOwnBase + 7;
    enum ParamId : unsigned
    {
        kRate = kOwnBase,
        kRateSync,
        kFeedback,
        kDepth,
        kPolesNb,
        kSync,
        kStereo,
    };

    explicit AnalogPhaser(std::string name);

    void SetSampleRate(unsigned, float) override {}
    void Reset(bool) override {}
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    OmbrelModule& GetDualPhaser() { return Member<0>(); }
};

} // namespace Quorvel::dsp
