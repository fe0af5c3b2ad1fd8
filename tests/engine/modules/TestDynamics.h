#pragma once

#include "engine/modules/DynamicsModuleInterface.h"

#include <algorithm>
#include <string>

namespace Quorvel::engine::test {

using Dynamics = dsp::DynamicsModuleInterface<dsp::DynamicsTools::SmootherAR, dsp::DynamicsTools::SmootherAR>;

// A dynamics processor shaped like the compressor's base use: it appends "AttackMs" (0..100)
// and "ReleaseMs" (0..1000), connects them to the first smoother, and writes a fixed gain
// factor into every output it is given.
class FixedGainDynamics : public Dynamics
{
public:
    static constexpr unsigned NumParams = 3;
    static constexpr unsigned kAttack = 1;
    static constexpr unsigned kRelease = 2;

    explicit FixedGainDynamics(std::string name, uint32_t gainChannels = 2) : Dynamics(std::move(name), 8, 2, gainChannels)
    {
        AddAdditionalParameter(dsp::ModuleParam::WithMapping("AttackMs", 1, false, 0.0f, 100.0f, 1.0f, 0.5f));
        AddAdditionalParameter(dsp::ModuleParam::WithMapping("ReleaseMs", 1, false, 0.0f, 1000.0f, 1.0f, 0.5f));
        ConnectParameter(kAttack, Member<0>(), &SmootherAR::SetAttack, std::ref(mRate));
        ConnectParameter(kRelease, Member<0>(), &SmootherAR::SetRelease, std::ref(mRate));
    }

    SmootherAR& Level() { return Member<0>(); }

    float mGainFactor = 0.5f;
    float mRate = 0.0f;
    int mPostProcesses = 0;
    unsigned mMaxBlock = 0;

protected:
    void SetSampleRateImpl(unsigned maxBlockSize, float sampleRate) override
    {
        mMaxBlock = maxBlockSize;
        mRate = sampleRate;
    }
    void DoResetImpl(bool) override {}
    bool UpdateParametersImpl(const dsp::ModuleProcessContext&) override { return true; }
    bool ProcessImpl(const dsp::ModuleProcessContext& context) override
    {
        for (unsigned c = 0; c < context.mOutputCount; ++c)
            std::fill(context.mOutputs[c], context.mOutputs[c] + context.mFrameCount, mGainFactor);
        Level().Process(1.0f);
        return true;
    }
    void PostProcess(const dsp::ModuleProcessContext&) override { ++mPostProcesses; }
};

} // namespace Quorvel::engine::test
