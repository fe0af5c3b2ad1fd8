#pragma once

#include "engine/dsp/ModuleProcessContext.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Quorvel::bench {

// One block of buffers for timing an engine module: 16-byte aligned channels of `frames`
// frames, every input with its activity marker in front. Inputs 0 and 1 (and `extraActive`)
// count as connected; the others are modulation inputs left unconnected. Inputs hold a sine.
struct ModuleBlockBuffers
{
    ModuleBlockBuffers(unsigned frames, unsigned inputs, unsigned outputs, unsigned extraActive = ~0u)
        : storage((inputs + outputs) * (frames + 4) + 4, 0.0f)
    {
        float* base = storage.data();
        while (reinterpret_cast<std::uintptr_t>(base) % 16 != 0)
            ++base;
        for (unsigned i = 0; i < inputs; ++i)
        {
            float* channel = base + 4 + i * (frames + 4);
            channel[-1] = (i < 2 || i == extraActive) ? 1.0f : 0.0f;
            for (unsigned k = 0; k < frames; ++k)
                channel[k] = 0.5f * std::sin(0.031f * static_cast<float>(k + 7 * i));
            in.push_back(channel);
        }
        for (unsigned o = 0; o < outputs; ++o)
            out.push_back(base + 4 + (inputs + o) * (frames + 4));
        context.mInputs = in.data();
        context.mOutputs = out.data();
        context.mInputCount = inputs;
        context.mOutputCount = outputs;
        context.mFrameCount = frames;
    }

    std::vector<float> storage;
    std::vector<const float*> in;
    std::vector<float*> out;
    dsp::ModuleProcessContext context;
};

} // namespace Quorvel::bench
