#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/SmootherInterpLPF.h"
#include "engine/dsp/UnitModule.h"

#include <limits>
#include <string>

namespace Quorvel::dsp {

// The instrument's three-knob tone control (mono). "Bass", "Middle" and "Treble" interact: all
// three set the corner and gain of a low shelf and of a high shelf and the output level. The
// knob laws follow the smoothed knob values sample by sample while they move, so the shelves
// move without zipper noise; knobs at rest cost no re-design.
class HarloweEQ : public UnitModule
{
public:
    static constexpr unsigned NumParams = 3;
    enum ParamId : unsigned
    {
        kBass,
        kMiddle,
        kTreble
    };

    explicit HarloweEQ(std::string name);

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

private:
    // Transposed direct form II biquad, coefficients already divided by a0.
    struct Section
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float z1 = 0.0f, z2 = 0.0f;
        float scale = 1.0f;       // 2 pi / sample rate
        double scaleDouble = 1.0; // the same in double precision

        float Tick(float x)
        {
            const float y = b0 * x + z1;
            z1 = b1 * x + z2 - a1 * y;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    void Design(float bass, float middle, float treble);

    float mSampleRate = 1.0f;
    unsigned mMaxBlockSize = 1;
    // Knob-law coefficients.
    const float mKBass = -0.942575276f;
    const float mKMiddle = 0.0584940054f;
    const float mKTreble = -0.675999999f;
    Section mLowShelf;
    Section mHighShelf;
    // Bandwidth constants of the two shelves and the output constant.
    const float mCLow = 0.198000014f;
    const float mCHigh = 0.361000001f;
    const float mCOut = 0.500062943f;
    AlignedFloatVector mControls; // bass, middle and treble control buffers
    float* mBass = nullptr;
    float* mMiddle = nullptr;
    float* mTreble = nullptr;
    SmootherInterpLPF mSmoothers[3];
    // The control values the shelves and mLevel were last designed for (NaN: none yet).
    float mDesignedBass = std::numeric_limits<float>::quiet_NaN();
    float mDesignedMiddle = 0.0f;
    float mDesignedTreble = 0.0f;
    float mLevel = 0.0f;
};

} // namespace Quorvel::dsp
