#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/ModuleContainer.h"
#include "engine/dsp/MultibandSplitter.h"
#include "engine/dsp/SmootherInterpLPF.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/processor/LFO.h"

#include <string>

namespace Quorvel::dsp {

// Stereo panner and auto-panner: each output is its input times a per-sample gain from a static
// pan position and an LFO swing (linear or sine law, swing polarity selectable). Optionally the
// band below a low crossover is taken out before panning and added back in mono to both sides,
// so that the bass stays centred.
//
// Inputs: 0, 1 audio (1 optional: the left stands for both); 2 handed to the LFO; 3 "Amount"
// modulation; 4 "Pan" modulation. Outputs: 0, 1 (1 optional).
class StereoPan : public ModuleContainer<LFO, MultibandSplitter>
{
public:
    static constexpr unsigned kOwnFirst = LFO::NumParams + MultibandSplitter::NumParams;
    enum Param : unsigned
    {
        kAmount = kOwnFirst,
        kLoMono,
        kLoMonoCutoff,
        kPan,
        kPanMode,
        kInvert,
        kParamEnd
    };
    static constexpr unsigned NumParams = kParamEnd;

    explicit StereoPan(std::string name = "StereoPan");

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    LFO& GetLfo() { return Member<0>(); }
    MultibandSplitter& GetSplitter() { return Member<1>(); }

private:
    ModuleParam& Own(Param p) { return GetAdditionalParam(p - kOwnFirst); }
    bool OwnChanged(Param p) const { return IsAdditionalParamChanged(p - kOwnFirst); }

    AlignedFloatVector mWork;
    unsigned mBlockSize = 0;
    float* mLfoLeft = nullptr;
    float* mLfoRight = nullptr;
    float* mAmount = nullptr;
    float* mPan = nullptr;
    float* mBands[6] = {};
    bool mLoMono = false;
    int mPanMode = 0;
    bool mInvert = false;
    float mLfoTempo = 120.0f;
    SmootherInterpLPF mLfoLeftSmoother, mLfoRightSmoother, mAmountSmoother, mPanSmoother;
    SmootherLPF mCutoffSmoother;
};

} // namespace Quorvel::dsp
