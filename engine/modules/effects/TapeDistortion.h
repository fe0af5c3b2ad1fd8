#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/SmootherInterpLPF.h"
#include "engine/dsp/UnitModule.h"

#include <string>

namespace Quorvel::dsp {

// Tape saturation: drive, +12 dB high-shelf pre-emphasis at 6 kHz, a tanh-like odd curve, the
// matching -12 dB de-emphasis, automatic level compensation of the drive and output gain.
// With "ConfFeedbackOn" the saturated signal goes out on outputs 2, 3 and inputs 3, 4 are added
// to the driven signal.
// Inputs: 0, 1 audio; 2 "Drive" modulation; 3, 4 feedback returns. Outputs: 0, 1 audio;
// 2, 3 feedback sends.
class TapeDistortion : public UnitModule
{
public:
    static constexpr unsigned NumParams = 4;
    enum Param : unsigned { kStereo, kDrive, kOutputGain, kConfFeedbackOn };

    explicit TapeDistortion(std::string name = "TapeDistortion");

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    // The saturation curve.
    static float Saturate(float x);
    // Linear level compensation for a drive in dB.
    static float Compensation(float driveDb);

    // High-shelf biquad at 6 kHz, Q 0.4, in transposed direct form II.
    struct Shelf
    {
        // shelfGain: A of the cookbook formulas (the square root of the linear shelf gain).
        void Design(float shelfGain, float sinFactor, float sampleRate);
        void Clear()
        {
            for (int c = 0; c < 2; ++c)
                s1[c] = s2[c] = 0.0f;
        }
        void Run(float* x, unsigned n, unsigned channel);

        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float s1[2] = {}, s2[2] = {};
    };
    static constexpr float kPreEmphasisGain = 1.9952624f;
    static constexpr float kPreEmphasisSin = 3.531344f;
    static constexpr float kDeEmphasisGain = 0.5011872f;
    static constexpr float kDeEmphasisSin = 1.7698644f;

private:
    int32_t mChannels = 2;
    bool mFeedback = false;
    Shelf mPre, mDe;
    float mCompensation = 1.0f;
    SmootherInterpLPF mDriveSmoother, mOutputGainSmoother;
    AlignedFloatVector mDriveBuffer, mOutputGainBuffer, mCompensationBuffer;
};

} // namespace Quorvel::dsp
