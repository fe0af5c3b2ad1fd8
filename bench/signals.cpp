// Named signal connections: what an emission through an argument adapter costs next to a direct
// connection, and how long the editor's build spends connecting by name.
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Quorvel;

struct Pair
{
    boost::signals2::signal<void(int)> changed;
    Signals signals;
    Slots slots;
    int sum = 0;

    Pair()
    {
        signals.RegisterSignal("Changed", e_void_int, &changed);
        slots.RegisterSlot<void(int)>("Add", e_void_int, [this](int value) { sum += value; });
        slots.RegisterSlot<void(int, int)>("AddTwo", e_void_int_int, [this](int a, int b) { sum += a + b; });
    }
};

// One emission through the connection written as `spec`: a plain name is direct, a name with an
// argument list goes through an adapter.
void BM_Emit(benchmark::State& state, const char* spec)
{
    Pair pair;
    if (!SignalConnector(pair.signals, pair.slots).CheckConnection("Changed", spec))
        state.SkipWithError("not connected");
    int i = 0;
    for (auto _ : state)
        pair.changed(++i);
    benchmark::DoNotOptimize(pair.sum);
}
BENCHMARK_CAPTURE(BM_Emit, Direct, "Add");
BENCHMARK_CAPTURE(BM_Emit, Adapted, "Add($1)");
BENCHMARK_CAPTURE(BM_Emit, AdaptedWithConstant, "AddTwo($1, 5)");

// 10,000 connections by name, half direct and half adapted, across 100 receivers.
void BM_ConnectTenThousandByName(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        boost::signals2::signal<void(int)> changed;
        Signals signals;
        std::vector<std::unique_ptr<Slots>> receivers;
        std::vector<std::string> names;
        for (int s = 0; s < 100; ++s)
            names.push_back("Slot" + std::to_string(s));
        for (int r = 0; r < 100; ++r) {
            auto slots = std::make_unique<Slots>();
            for (const auto& name : names)
                slots->RegisterSlot<void(int)>(name, e_void_int, [](int) {});
            receivers.push_back(std::move(slots));
        }
        signals.RegisterSignal("Changed", e_void_int, &changed);
        state.ResumeTiming();
        int made = 0;
        for (auto& slots : receivers) {
            SignalConnector connector(signals, *slots);
            for (std::size_t s = 0; s < names.size(); ++s)
                made += connector.CheckConnection("Changed", s % 2 == 0 ? names[s] : names[s] + "($1)") ? 1 : 0;
        }
        if (made != 10000)
            state.SkipWithError("not every connection was made");
        state.PauseTiming();
        receivers.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConnectTenThousandByName)->Unit(benchmark::kMillisecond);

} // namespace
