#pragma once

#include "engine/dsp/Module.h"
#include "engine/dsp/ModuleProcessContext.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <functional>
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

// Times blocks of a prepared `module` on `buffers`, denormals flushed as the engine host does;
// items are frames and "ns_per_frame" their cost. `perBlock` runs before every block (the
// parameter automation of a worst case).
inline void TimeModuleBlocks(benchmark::State& state, dsp::Module& module, ModuleBlockBuffers& buffers,
                             const std::function<void(int)>& perBlock = {})
{
    _mm_setcsr(_mm_getcsr() | 0x8040);
    int block = 0;
    for (auto _ : state)
    {
        if (perBlock)
            perBlock(block++);
        dsp::RunModuleBlock(module, buffers.context);
        benchmark::DoNotOptimize(buffers.out[0][0]);
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations()) * buffers.context.mFrameCount;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["ns_per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace Quorvel::bench
