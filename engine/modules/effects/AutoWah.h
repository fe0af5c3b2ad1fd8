#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/EnvFollower.h"
#include "engine/dsp/ModuleContainer.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/modules/effects/CryBabyWah.h"

#include <string>

namespace Quorvel::dsp {

// Drives the wah circuit with a pedal position made of a manual position ("Cutoff"), the
// envelope of the playing (scaled by "Sensitivity") and, with "WahType" 1, a sine oscillator
// ("Rate", "Depth") whose swing shrinks as the manual position rises. The position changes
// once per block; the wah's own slew limit smooths it.
//
// Inputs 0, 1; outputs 0, 1. Flat parameters: the wah's 2, the follower's 12, then its own 5.
class AutoWah : public ModuleContainer<CryBabyWah, EnvFollower>
{
public:
    static constexpr unsigned kOwnBase = CryBabyWah::NumParams + EnvFollower::NumParams;
    static constexpr unsigned NumParams = kOwnBase + 5;
    enum ParamId : unsigned
    {
        kCutoff = kOwnBase,
        kWahType,
        kDepth,
        kSensitivity,
        kRate,
    };

    explicit AutoWah(std::string name);

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    CryBabyWah& GetWah() { return Member<0>(); }
    EnvFollower& GetFollower() { return Member<1>(); }
    // The pedal position handed to the wah in the last block.
    float GetPedal() const { return mPedal; }

private:
    ModuleParam& Own(unsigned index) { return GetAdditionalParam(index - kOwnBase); }
    bool OwnChanged(unsigned index) const { return IsAdditionalParamChanged(index - kOwnBase); }

    SmootherLPF mDepth;
    double mPhase = 0.0;     // cycles, 0..1
    double mIncrement = 0.0; // cycles per block
    float mInvSampleRate = 1.0f / 44100.0f;
    float mPedal = 0.0f;
    // The follower writes its envelope here rather than into output 0: with in-place buffers
    // output 0 is input 0, which the wah still has to read.
    AlignedFloatVector mEnvelope;
};

} // namespace Quorvel::dsp
