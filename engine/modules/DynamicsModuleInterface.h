#pragma once

#include "engine/dsp/ModuleContainer.h"
#include "engine/modules/DynamicsTools.h"
#include "basictools/stlutils/StackFunction.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Quorvel::dsp {

// Base of the dynamics processors. The derived processing computes either audio or, when
// "ConfOnlyComputeGain" is off, per-sample gain factors that this interface multiplies into
// the input. Parameters can be connected to setters (usually smoother time constants), which
// receive the plain value whenever that parameter changed.
//
// The derived class implements the *Impl operations; this class runs them from the Module
// operations. Record 0 is "ConfOnlyComputeGain"; the derived class appends its own records
// after it.
template <class... Members>
class DynamicsModuleInterface : public ModuleContainer<Members...>, public DynamicsTools
{
    using Base = ModuleContainer<Members...>;

public:
    static constexpr unsigned kConfOnlyComputeGain = Base::kMemberParamCount;

    DynamicsModuleInterface(std::string name, uint32_t inputCount, uint32_t outputCount, uint32_t gainChannelCount)
        : Base(std::move(name), inputCount, outputCount, {ModuleParam("ConfOnlyComputeGain")},
               Members{}...),
          mGainChannelCount(gainChannelCount)
    {
    }

    // Calls (target.*setter)(plain value, current value of `argument`) from UpdateParameters
    // whenever parameter `index` (a flat index of this module) changed. The argument is read at
    // call time, so a sample rate stored later is seen by the next call. Construction only.
    template <class Target, class Argument>
    void ConnectParameter(unsigned index, Target& target, void (Target::*setter)(float, Argument),
                          std::reference_wrapper<float> argument)
    {
        Target* t = &target;
        float* a = &argument.get();
        mConnections.push_back({index, [t, setter, a](float value) { (t->*setter)(value, *a); }});
    }

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override
    {
        SetSampleRateImpl(maxBlockSize, sampleRate);
    }
    void Reset(bool hard) override { DoResetImpl(hard); }

    bool UpdateParameters(const ModuleProcessContext& context) override
    {
        const bool result = UpdateParametersImpl(context);
        const unsigned switchRecord = kConfOnlyComputeGain - Base::kMemberParamCount;
        if (this->IsAdditionalParamChanged(switchRecord))
            mOnlyComputeGain = this->GetAdditionalParam(switchRecord).GetNormalizedValue() > 0.5f;
        for (const Connection& connection : mConnections)
        {
            const unsigned k = connection.mIndex - Base::kMemberParamCount;
            if (connection.mIndex < Base::kMemberParamCount || k >= this->GetAdditionalParameterCount())
                continue;
            if (this->IsAdditionalParamChanged(k))
                connection.mCall(this->GetAdditionalParam(k).GetPlainValue());
        }
        return result;
    }

    bool Process(const ModuleProcessContext& context) override
    {
        ProcessImpl(context);
        if (!mOnlyComputeGain)
        {
            // ProcessImpl left gain factors in the outputs.
            const unsigned channels = std::min({mGainChannelCount, context.mInputCount, context.mOutputCount});
            for (unsigned c = 0; c < channels; ++c)
            {
                const float* in = context.mInputs[c];
                float* out = context.mOutputs[c];
                if (in == nullptr || out == nullptr)
                    continue;
                for (unsigned n = 0; n < context.mFrameCount; ++n)
                    out[n] *= in[n];
            }
        }
        PostProcess(context);
        return true;
    }

    bool IsOnlyComputeGain() const { return mOnlyComputeGain; }
    uint32_t GetGainChannelCount() const { return mGainChannelCount; }

protected:
    virtual void SetSampleRateImpl(unsigned maxBlockSize, float sampleRate) = 0;
    virtual void DoResetImpl(bool hard) = 0;
    virtual bool UpdateParametersImpl(const ModuleProcessContext& context) = 0;
    virtual bool ProcessImpl(const ModuleProcessContext& context) = 0;
    virtual void PostProcess(const ModuleProcessContext& context) { (void)context; }

private:
    struct Connection
    {
        unsigned mIndex;
        stlutils::stack_function<void(float)> mCall;
    };

    uint32_t mGainChannelCount;
    std::vector<Connection> mConnections;
    bool mOnlyComputeGain = false;
};

} // namespace Quorvel::dsp
