#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/ModuleContainer.h"
#include "engine/dsp/Oversampler.h"
#include "engine/modules/effects/BiPhase.h"
#include "engine/modules/effects/SweepGenerator.h"

#include <string>

namespace Quorvel::dsp {

// The dual phaser: two phaser sections driven by one sweep generator, in one of four routings
// (0 dual mono, 1 series mono, 2 parallel stereo, 3 series stereo), each section's depth turning
// the sweep into its control voltage (5 V +- depth x sweep, within 0..10 V). The sections run
// oversampled: x4 below 88.2 kHz, x2 below 176.4 kHz, at the base rate above.
//
// Inputs 0, 1; outputs 0, 1. Flat parameters: section 1 (0..28), section 2 (29..57), the sweep
// generator (58..88), then "BiPhase1_Depth1", "BiPhase2_Depth1", "Routing Stereo".
class OmbrelModule : public ModuleContainer<BiPhase, BiPhase, SweepGenerator>
{
public:
    static constexpr unsigned kSection1 = 0;
    static constexpr unsigned kSection2 = BiPhase::NumParams;
    static constexpr unsigned kSweep = 2 * BiPhase::NumParams;
    static constexpr unsigned kOwnBase = kSweep + SweepGenerator::NumParams;
    static constexpr unsigned NumParams = kOwnBase + 3;
    enum ParamId : unsigned
    {
        kDepth1 = kOwnBase,
        kDepth2,
        kRoutingStereo,
    };

    OmbrelModule();

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    BiPhase& GetSection1() { return Member<0>(); }
    BiPhase& GetSection2() { return Member<1>(); }
    SweepGenerator& GetSweep() { return Member<2>(); }
    unsigned GetOversamplingFactor() const { return mFactor; }
    float GetInternalRate() const { return mInternalRate; }
    // Control voltages of the last block (sections 1 and 2).
    float GetVoltage(unsigned section) const { return mVoltage[section]; }
    // Oversampling is on from construction; switching it takes effect at the next Init.
    void SetOversampling(bool on) { mOversampling = on; }

private:
    enum Buffer : unsigned
    {
        kUpLeft,
        kUpRight,
        kControl1Left,
        kControl1Right,
        kControl2Left,
        kControl2Right,
        kPairALeft,
        kPairARight,
        kPairBLeft,
        kPairBRight,
        kFinalLeft,
        kFinalRight,
        kSpareLeft,  // outputs nobody reads (a mono section's second output, absent caller outputs)
        kSpareRight,
        kBufferCount
    };

    float* Work(unsigned buffer) { return mWork.data() + static_cast<std::size_t>(buffer) * mRounded; }
    void RunSection(BiPhase& section, const float* const* inputs, float* out0, float* out1,
                    const ModuleProcessContext& context, unsigned frames);

    float mDepth[2] = {0.0f, 0.0f};
    float mVoltage[2] = {5.0f, 5.0f};
    bool mOversampling = true;
    float mBaseRate = 44100.0f;
    unsigned mFactor = 1;
    float mInternalRate = 44100.0f;
    // One per channel; each keeps its upsampling and downsampling states apart.
    Oversampler mOversamplers[2];
    AlignedFloatVector mSweepBuffer;
    AlignedFloatVector mWork;
    std::size_t mRounded = 0;
    const float* mInputs1[4] = {};
    const float* mInputs2[4] = {};
};

} // namespace Quorvel::dsp
