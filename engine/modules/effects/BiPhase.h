#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/ModuleContainer.h"
#include "engine/modules/effects/PhaserMutron.h"

#include <string>

namespace Quorvel::dsp {

// One complete phaser section: the input coupling (a first-order RC high-pass, about 8.7 Hz)
// in front of a phaser stage, with bypass and stereo switches forwarded to the stage.
//
// Inputs: 0, 1 audio; 2, 3 control voltages. Outputs: 0, 1. Flat parameters: the stage's 27,
// then "Bypass" and "Stereo".
class BiPhase : public ModuleContainer<PhaserMutron>
{
public:
    static constexpr unsigned kOwnBase = PhaserMutron::NumParams;
    static constexpr unsigned NumParams = kOwnBase + 2;
    enum ParamId : unsigned
    {
        kBypass = kOwnBase,
        kStereo,
    };

    explicit BiPhase(std::string name);

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    PhaserMutron& GetStage() { return Member<0>(); }
    unsigned GetChannelCount() const { return mChannels; }

private:
    double mResistance = 390000.0;   // ohms
    double mCapacitance = 4.7e-8;    // farads
    float mA = 0.0f;                 // until the rate is known: the plain first difference
    float mK = 1.0f;
    float mPreviousInput[2] = {};
    float mPreviousOutput[2] = {};
    unsigned mChannels = 2;
    AlignedFloatVector mWork;
    float* mCoupled[2] = {};
    const float* mStageInputs[4] = {};
};

} // namespace Quorvel::dsp
