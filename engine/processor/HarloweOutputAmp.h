#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/SmootherInterpLPF.h"
#include "engine/dsp/UnitModule.h"

#include <string>

namespace Quorvel::dsp {

// Turns the tone control's mono output into stereo with the instrument's tremolo and output
// volume. Inputs: 0 the signal, 1 and 2 the left and right tremolo modulators (LFO signals in
// -1 .. 1); outputs: left, right, slightly cross-fed. The gain follows an exponential of the
// modulator, so the tremolo sounds even in loudness; depth 0 still leaves a shallow tremolo.
class HarloweOutputAmp : public UnitModule
{
public:
    static constexpr unsigned NumParams = 3;
    enum ParamId : unsigned
    {
        kTremoloOnOff,
        kTremoloDepth,
        kVolume
    };

    explicit HarloweOutputAmp(std::string name);

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    // The depth knob's taper onto the gain law: 0 gives 0.176, 0.5 gives 0.4, 1 gives 0.73.
    static float ShapeDepth(float depth);

    // The tremolo is switched off and its switch at rest there, with no change waiting: the next
    // block's output does not depend on the modulator inputs (any finite values will do).
    bool IsTremoloUnheard();

private:
    float Target(unsigned index);
    float Gain(unsigned frame, float modulator) const;
    // Gain with the switch at 0: the same value without the modulator's exponential.
    float GainWithoutTremolo(unsigned frame) const;
    // A gain before the volume: divided by the depth's loudness compensation, times the volume.
    float Scaled(unsigned frame, float g) const;

    const float mDepthScale = 0.824f;
    AlignedFloatVector mControls; // on/off, depth and volume control buffers
    float* mOnOff = nullptr;
    float* mDepth = nullptr;
    float* mVolume = nullptr;
    unsigned mMaxBlockSize = 1;
    SmootherInterpLPF mSmoothers[3];
};

} // namespace Quorvel::dsp
