#include "engine/vozarodu/PassThrough.h"

#include <algorithm>

namespace Quorvel::VozarOduEngine {

PassThrough::PassThrough(std::string name) : UnitModule(std::move(name), 2, 2, std::vector<std::string>{"Dummy"})
{
}

void PassThrough::SetSampleRate(unsigned, float) {}

void PassThrough::Reset(bool) {}

bool PassThrough::UpdateParameters(const dsp::ModuleProcessContext&)
{
    return true;
}

bool PassThrough::Process(const dsp::ModuleProcessContext& context)
{
    if (context.mInputCount == 0 || context.mInputs == nullptr || context.mInputs[0] == nullptr ||
        context.mOutputCount == 0 || context.mOutputs == nullptr)
        return true;
    const unsigned frames = context.mFrameCount;
    const float* left = context.mInputs[0];
    const float* right = context.mInputCount >= 2 && context.mInputs[1] != nullptr ? context.mInputs[1] : left;
    const float* sources[2] = {left, right};
    for (unsigned c = 0; c < 2 && c < context.mOutputCount; ++c)
    {
        float* out = context.mOutputs[c];
        if (out != nullptr && out != sources[c])
            std::copy(sources[c], sources[c] + frames, out);
    }
    return true;
}

} // namespace Quorvel::VozarOduEngine
