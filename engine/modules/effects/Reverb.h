#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/ModuleContainer.h"
#include "engine/dsp/SmootherInterpLPF.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/modules/effects/DattorroCore.h"

#include <string>

namespace Quorvel::dsp {

// The plate-reverb pedal: band-limits the stereo input (first-order low-pass, then high-pass),
// feeds its mono sum to the plate, and mixes the plate's return with the dry input by an
// equal-power crossfade, with a mid/side width control of the return and an output gain.
//
// Parameters: 0 .. 12 are the plate's first thirteen ("InterpType" is not reachable), 13 .. 17
// the pedal's own. Inputs: 0, 1 audio (a missing input 1 is taken as input 0); 2 modulates
// "Wet", 3 "LPBandWith", 4 "HPBandWith", 5 .. 9 go to the plate's inputs 1 .. 5, 10 modulates
// "MSMix". Outputs: 0, 1.
class Reverb : public ModuleContainer<DattorroCore>
{
    using Base = ModuleContainer<DattorroCore>;

public:
    // The plate's parameters that this module exposes.
    static constexpr unsigned kPlateParamCount = DattorroCore::kInterpType;
    enum Param : unsigned
    {
        kLPBandWith = kPlateParamCount,
        kHPBandWith,
        kWet,
        kOutputGain,
        kMSMix,
        kParamCount
    };
    static constexpr unsigned NumParams = kParamCount;
    // Level of the plate's return: its unscaled seven-tap sums come out this much quieter.
    static constexpr float kReturnGain = 0.26801017f;

    explicit Reverb(std::string name = "Reverb");

    bool SetParameterNormalized(unsigned index, float value) override;
    float GetParameterNormalized(unsigned index) override;
    void GetParameterName(unsigned index, ParamNameBuffer& name) override;
    bool SetParameterValue(unsigned index, float plainValue) override;
    float GetParameterValue(unsigned index);
    unsigned GetParameterCount() const { return NumParams; }

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    DattorroCore& Plate() { return Member<0>(); }

private:
    // Flat index of this module -> the container's index (own records follow all fourteen of
    // the plate's).
    static unsigned ContainerIndex(unsigned index)
    {
        return index < kPlateParamCount ? index : index + (DattorroCore::NumParams - kPlateParamCount);
    }
    static unsigned Own(unsigned index) { return index - kPlateParamCount; }
    float OwnModulated(unsigned index, const ModuleProcessContext& context, unsigned input);
    void ComputeLowPass();
    void ComputeHighPass();

    float mSampleRate = DattorroCore::kReferenceRate;
    unsigned mBlockSize = 0;
    float mLowCut = 19940.0f, mHighCut = 30.07f;
    float mLowB = 1.0f, mLowA1 = 0.0f;
    float mHighC = 1.0f, mHighD = 0.0f;
    float mLowState[2] = {}, mHighState[2] = {};
    bool mLowWasConnected = true, mHighWasConnected = true;
    float mOutputGain = 1.0f;
    SmootherInterpLPF mAngleSmoother;
    SmootherInterpLPF mMidSideSmoother;
    SmootherLPF mOutputGainSmoother;

    AlignedFloatVector mScratch;
    float* mAngles = nullptr;
    float* mMono = nullptr;
    float* mFilteredLeft = nullptr;
    float* mFilteredRight = nullptr;
    float* mPlateLeft = nullptr;
    float* mPlateRight = nullptr;
    float* mMidSide = nullptr;
};

} // namespace Quorvel::dsp
