#pragma once

// The effects rack that ends the instrument's chain. Until the pedal-rig engine is in the tree
// this is a pass-through with the rack's parameter count, so that every flat id after it (the
// velocity curve, the processor parameters) already sits where the plug-in addresses it.

#include "engine/dsp/UnitModule.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Quorvel::Processor {

class PassThroughRig : public dsp::UnitModule
{
public:
    static constexpr unsigned NumParams = 2047;

    PassThroughRig() : UnitModule("VozarOdu", 2, 2, MakeNames()) {}

    void SetSampleRate(unsigned, float) override {}
    void Reset(bool) override {}
    bool UpdateParameters(const dsp::ModuleProcessContext&) override { return true; }
    bool Process(const dsp::ModuleProcessContext& context) override
    {
        if (context.mOutputs == nullptr)
            return true;
        for (unsigned c = 0; c < context.mOutputCount; ++c)
        {
            float* out = context.mOutputs[c];
            if (out == nullptr)
                continue;
            const float* in = c < context.mInputCount && context.mInputs != nullptr ? context.mInputs[c] : nullptr;
            if (in != nullptr)
                std::copy(in, in + context.mFrameCount, out);
            else
                std::fill(out, out + context.mFrameCount, 0.0f);
        }
        return true;
    }

private:
    static std::vector<std::string> MakeNames()
    {
        std::vector<std::string> names;
        names.reserve(NumParams);
        for (unsigned i = 0; i < NumParams; ++i)
            names.push_back("Param" + std::to_string(i));
        return names;
    }
};

using HarloweRig = PassThroughRig;

} // namespace Quorvel::Processor
