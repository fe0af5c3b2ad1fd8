#pragma once

#include "engine/dsp/ModuleContainer.h"
#include "engine/modules/effects/Chorus.h"

#include <string>

namespace Quorvel::dsp {

// Flanger: a chorus with its wet filters on, wider delay and feedback ranges, and two own
// parameters, a minimum delay m and a sweep depth d (milliseconds), from which it sets the
// chorus's "Delay" to m + d and "Depth" to d: the delay sweeps from m up to m + 2d.
// Channels as the chorus's: inputs 0, 1 audio, 2 dry/wet, 3 LFO gate, 4 feedback; outputs 0, 1.
class Flanger : public ModuleContainer<Chorus>
{
public:
    enum Param : unsigned
    {
        kMinDelay = Chorus::NumParams,
        kDepthFlanger,
        kParamEnd
    };
    static constexpr unsigned NumParams = kParamEnd;

    Flanger();

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    Chorus& GetChorus() { return Member<0>(); }

private:
    void DeriveChorusDelay();
};

} // namespace Quorvel::dsp
