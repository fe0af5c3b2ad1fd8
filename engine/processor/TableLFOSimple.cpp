#include "engine/processor/TableLFOSimple.h"

#include <cstdint>

namespace Quorvel::dsp {

TableLFOSimple::TableLFOSimple(std::string name) : IGenerator(std::move(name), 0, 1, {})
{
}

bool TableLFOSimple::Render(const ModuleProcessContext& context)
{
    if (mPhaseOnly || context.mOutputCount == 0 || context.mOutputs == nullptr || context.mOutputs[0] == nullptr)
        return true;
    float* out = context.mOutputs[0];
    for (unsigned i = 0; i < context.mFrameCount; ++i)
    {
        const float a = mPhaseBuffer[i] * static_cast<float>(kTableSize);
        const auto j = static_cast<uint32_t>(a);
        const float f = a - static_cast<float>(j);
        const float t0 = mTable[j & (kTableSize - 1)];
        const float t1 = mTable[(j + 1) & (kTableSize - 1)];
        out[i] = t0 + (t1 - t0) * f;
    }
    return true;
}

} // namespace Quorvel::dsp
