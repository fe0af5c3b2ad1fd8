// The patch cables' rope simulation as the cable manager runs it: every 25 ms tick simulates every
// visible cable of the pedal board (12 of them here), and a catch-up after a long pause.

#include "jucequorvellib/src/graphics/core/CableSimulation.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace Quorvel::JuceQuorvelLib::cables;

constexpr int kCables = 12;

Physics BoardPhysics()
{
    Physics p;
    p.gravity = 400.0;
    p.airDamping = 4.0;
    p.springStrength = 300.0;
    p.timeStep = 0.01;
    p.mass = 1.0;
    p.fingerStrength = 30.0;
    p.fingerSize = 4.0;
    p.fingerX = 400.0;
    p.fingerY = 200.0;
    return p;
}

std::vector<Rope> Board(const Physics& physics)
{
    std::vector<Rope> ropes;
    for (int i = 0; i < kCables; ++i)
    {
        ropes.emplace_back(&physics);
        ropes.back().InitNodes(50.0 + 60.0 * i, 100.0, 120.0 + 55.0 * i, 260.0 - 5.0 * i);
    }
    return ropes;
}

// One timer tick: 25 ms since the last, two Euler iterations and the fade test per cable.
void TwelveCablesPerTick(benchmark::State& state)
{
    Physics physics = BoardPhysics();
    physics.fingerActive = state.range(0) != 0;
    std::vector<Rope> ropes = Board(physics);
    std::int64_t now = 0;
    float alpha = 0.8f;
    for (auto _ : state)
    {
        now += 25;
        for (Rope& rope : ropes)
            if (const auto target = rope.Simulate(now, alpha))
                alpha = *target;
        benchmark::DoNotOptimize(ropes.front().GetNodes()[20].y);
    }
    state.SetLabel(physics.fingerActive ? "finger pushes" : "hover fades");
}
BENCHMARK(TwelveCablesPerTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The worst single call: a pause of a second or more, capped at 100 iterations per cable.
void TwelveCablesCatchUp(benchmark::State& state)
{
    const Physics physics = BoardPhysics();
    std::vector<Rope> ropes = Board(physics);
    std::int64_t now = 0;
    for (auto _ : state)
    {
        now += 5000;
        for (Rope& rope : ropes)
            rope.Simulate(now, 0.8f);
        benchmark::DoNotOptimize(ropes.front().GetNodes()[20].y);
    }
}
BENCHMARK(TwelveCablesCatchUp)->Unit(benchmark::kMicrosecond);

} // namespace
