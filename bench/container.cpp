// The container's own overhead: a class built on a container of three pass-through members,
// run with the member-run sequence on 44-frame stereo blocks, against the three members run
// directly.
#include "engine/dsp/ModuleContainer.h"
#include "engine/dsp/UnitModule.h"

#include <benchmark/benchmark.h>

#include <xmmintrin.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace Quorvel::dsp;

constexpr unsigned kBlock = 44;

class PassThrough : public UnitModule
{
public:
    static constexpr unsigned NumParams = 1;
    explicit PassThrough(std::string name) : UnitModule(std::move(name), 2, 2, std::vector<std::string>{"Dummy"}) {}
    void SetSampleRate(unsigned, float) override {}
    void Reset(bool) override {}
    bool UpdateParameters(const ModuleProcessContext&) override { return true; }
    bool Process(const ModuleProcessContext& context) override
    {
        for (unsigned c = 0; c < 2; ++c)
            std::copy(context.mInputs[c], context.mInputs[c] + context.mFrameCount, context.mOutputs[c]);
        return true;
    }
};

class Chain : public ModuleContainer<PassThrough, PassThrough, PassThrough>
{
public:
    static constexpr unsigned NumParams = 3 + 1;
    Chain() : ModuleContainer("Chain", 2, 2, {ModuleParam("Mix")}, "A", "B", "C") {}
    void SetSampleRate(unsigned, float) override {}
    void Reset(bool) override {}
    bool UpdateParameters(const ModuleProcessContext&) override { return true; }
    bool Process(const ModuleProcessContext& context) override
    {
        RunModuleBlock(Member<0>(), context);
        RunModuleBlock(Member<1>(), context);
        RunModuleBlock(Member<2>(), context);
        return true;
    }
};

struct Buffers
{
    alignas(16) float mIn[2][4 + kBlock] = {};
    alignas(16) float mOut[2][4 + kBlock] = {};
    const float* mInputs[2] = {mIn[0] + 4, mIn[1] + 4};
    float* mOutputs[2] = {mOut[0] + 4, mOut[1] + 4};
    ModuleProcessContext mContext;
    Buffers()
    {
        mContext.mInputs = mInputs;
        mContext.mOutputs = mOutputs;
        mContext.mInputCount = 2;
        mContext.mOutputCount = 2;
        mContext.mFrameCount = kBlock;
    }
};

void ContainerOfThreePassThroughs(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040u);
    Chain chain;
    chain.Init(kBlock, 44100.0f);
    Buffers buffers;
    for (auto _ : state)
    {
        RunModuleBlock(chain, buffers.mContext);
        benchmark::DoNotOptimize(buffers.mOut[0][4]);
    }
}
BENCHMARK(ContainerOfThreePassThroughs);

void ThreePassThroughsDirectly(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040u);
    PassThrough a("A"), b("B"), c("C");
    for (Module* m : {static_cast<Module*>(&a), static_cast<Module*>(&b), static_cast<Module*>(&c)})
        m->Init(kBlock, 44100.0f);
    Buffers buffers;
    for (auto _ : state)
    {
        RunModuleBlock(a, buffers.mContext);
        RunModuleBlock(b, buffers.mContext);
        RunModuleBlock(c, buffers.mContext);
        benchmark::DoNotOptimize(buffers.mOut[0][4]);
    }
}
BENCHMARK(ThreePassThroughsDirectly);

// Setting a member parameter through the flat index (index resolution and change tracking).
void SetParameterThroughTheContainer(benchmark::State& state)
{
    Chain chain;
    chain.Init(kBlock, 44100.0f);
    float v = 0.0f;
    for (auto _ : state)
    {
        v = v > 0.9f ? 0.0f : v + 0.01f;
        chain.SetParameterNormalized(2, v);
        chain.SetParameterNormalized(3, v);
    }
    benchmark::DoNotOptimize(chain.GetParameterNormalized(2));
}
BENCHMARK(SetParameterThroughTheContainer);

} // namespace
