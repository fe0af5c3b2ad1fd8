#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/SmootherInterpLPF.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/dsp/UnitModule.h"
#include "engine/modules/effects/ShaperOversampling.h"

namespace Quorvel::dsp {

// Drives the signal into a sine or triangle folding curve, optionally at twice the rate and
// (triangle) with antiderivative anti-aliasing, with make-up gain following the drive, a clip
// indicator held for 50 ms and dry/wet. Inputs: 0, 1 audio; 2 "Wet" and 3 "Drive" modulation;
// 4, 5 feedback returns. Outputs: 0, 1 audio; 2, 3 the folded signal for a feedback loop.
class Wavefolder : public UnitModule
{
public:
    enum Param : unsigned
    {
        kType,
        kWet,
        kDrive,
        kOutputGain,
        kOverload,
        kStereo,
        kUpsmp,
        kAntiAl,
        kAutoComp,
        kConfFeedbackOn,
        kConfGainStagingIn,
        kConfGainStagingOut,
        kParamCount
    };
    static constexpr unsigned NumParams = kParamCount;

    Wavefolder();

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    static float FoldSine(float v);
    static float FoldTriangle(float v);
    static float FoldTriangleAntiAliased(float v, float p);
    // Make-up gain (linear) at a drive level in dB; levels outside the tables hold the end values.
    static float MakeUpGain(bool sine, float driveDb);

private:
    struct Channel
    {
        float mPrevious = 0.0f;
        ShaperHalfbandFilter mUp;
        ShaperHalfbandFilter mDown;
    };

    float Fold(float v, float previous) const;
    void ClearChannels();

    bool mSine = true;
    bool mUpsample = true;
    bool mAntiAlias = true;
    bool mMakeUp = false;
    bool mFeedback = false;
    bool mOverload = false;
    unsigned mChannels = 0;
    unsigned mOverloadCounter = 0;
    unsigned mOverloadWindow = 0;
    unsigned mBlockSize = 0;
    float mMakeUpGain = 1.0f;
    float mStagingIn = 0.0f;
    float mStagingOut = 0.0f;
    Channel mChannel[2];
    SmootherInterpLPF mDriveSmoother, mWetSmoother;
    SmootherLPF mOutGainSmoother;
    AlignedFloatVector mDrive, mRoot, mInvRoot, mOutGain, mWet, mMakeUpBuffer, mDriven;
};

} // namespace Quorvel::dsp
