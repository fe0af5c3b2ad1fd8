#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/SmootherInterpLPF.h"
#include "engine/dsp/UnitModule.h"
#include "engine/modules/effects/ShaperOversampling.h"

namespace Quorvel::dsp {

// Cubic soft clipper at twice the sample rate with first-order antiderivative anti-aliasing,
// drive, output gain, optional make-up gain following the drive, dry/wet and a clip indicator.
// Inputs: 0, 1 audio; 2 "Wet" modulation; 3 "Drive" modulation. Outputs: 0, 1 audio.
class Waveshaper : public UnitModule
{
public:
    enum Param : unsigned { kDrive, kOutGain, kWet, kOverload, kStereo, kAutoComp, kParamCount };
    static constexpr unsigned NumParams = kParamCount;

    Waveshaper();

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    // The anti-aliased shaper step for input v after input p (exposed for measurement).
    static float ShapeAntiAliased(float v, float p);
    static float Shape(float v);
    // Make-up gain for a linear drive gain.
    static float MakeUpGain(float driveGain);

private:
    struct Channel
    {
        float mPrevious = 0.0f;
        ShaperHalfbandFilter mUp;
        ShaperHalfbandFilter mDown;
    };

    void ClearState();

    unsigned mChannels = 1;
    bool mMakeUp = false;
    float mEnvGain = 0.0f;
    float mEnvPole = 0.0f;
    float mEnvState = 0.0f;
    float mEnvValue = 0.0f;
    Channel mChannel[2];
    SmootherInterpLPF mDriveSmoother, mOutGainSmoother, mWetSmoother;
    AlignedFloatVector mOutGainBuffer, mDriveBuffer, mWetBuffer, mMakeUpBuffer;
};

} // namespace Quorvel::dsp
