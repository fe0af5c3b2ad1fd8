#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/ModuleContainer.h"
#include "engine/processor/LFO.h"

#include <string>
#include <vector>

namespace Quorvel::dsp {

// The analog phaser's modulation source: a control-rate LFO with three shapes (triangle, rising
// saw, square with its jumps smoothed once per block), a free or tempo-synced rate, or a rate
// taken from input 0, and the block's first output sample reported back in "OutputFeedback".
//
// Input 0: rate control (normalized, first sample of the block). Output 0: the sweep, -1..1
// (one value per block). Flat parameters: the LFO's 25, then its own 6.
class SweepGenerator : public ModuleContainer<LFO>
{
public:
    static constexpr unsigned kOwnBase = LFO::NumParams;
    static constexpr unsigned NumParams = kOwnBase + 6;
    enum ParamId : unsigned
    {
        kShape = kOwnBase,
        kRateUnsynced,
        kRateControl,
        kRateSynced,
        kMidiSync,
        kOutputFeedback,
    };

    // `parameterNames`: the six own parameters' names, in the order above.
    SweepGenerator(std::string name, const std::vector<std::string>& parameterNames);

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    LFO& GetLfo() { return Member<0>(); }
    int GetShape() const { return mShape; }

private:
    int mShape = 0;
    int mRateMode = 0;
    float mSync = 0.0f;
    float mA = 1.0f, mB = 0.0f; // block-rate one-pole of the square's jumps
    float mState = 0.0f;
    AlignedFloatVector mScratch; // output when the caller gives none
};

} // namespace Quorvel::dsp
