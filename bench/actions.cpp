// The relays of the editor's actions: one emission through a signal dispatcher to 16 targets
// whose slots take adapted arguments, and a 1 KB data parameter split into 64 target blocks.
#include "jucequorvellib/src/actions/SignalDispatcher.h"
#include "jucequorvellib/src/actions/core/DataBlocks.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;

struct Target : Slots
{
    long sum = 0;
    Target()
    {
        RegisterSlot<void(int, int)>("Set", e_void_int_int, [this](int a, int b) { sum += a + b; });
    }
};

void BM_SignalDispatcherToSixteenAdaptedTargets(benchmark::State& state)
{
    std::vector<std::unique_ptr<Target>> targets;
    SignalDispatcher dispatcher("Relay", "SignalAllInt", 0, {});
    for (int i = 0; i < 16; ++i) {
        targets.push_back(std::make_unique<Target>());
        dispatcher.AddTarget(targets.back().get(), "T" + std::to_string(i), "Set($1, " + std::to_string(i) + ")");
    }
    dispatcher.CheckAndRecordSlots();
    const auto* relay = dispatcher.FindSlot<void(int)>("SignalAllInt");
    int value = 0;
    for (auto _ : state)
        (*relay)(++value);
    benchmark::DoNotOptimize(targets.front()->sum);
}
BENCHMARK(BM_SignalDispatcherToSixteenAdaptedTargets);

struct DataTargets final : ActionLogic::IDataBlockTargets
{
    std::vector<std::vector<std::uint8_t>> data = std::vector<std::vector<std::uint8_t>>(64, std::vector<std::uint8_t>(16));
    float GetValue(std::uint32_t) override { return 0.0F; }
    std::span<const std::uint8_t> GetData(std::uint32_t id) override { return data[id]; }
    void WriteValue(std::uint32_t, float, bool) override {}
    // A parameter of 16 bytes keeps its storage: the write copies in place, as a fixed-size data
    // parameter does.
    void WriteData(std::uint32_t id, std::span<const std::uint8_t> bytes) override
    {
        std::copy(bytes.begin(), bytes.end(), data[id].begin());
    }
};

void BM_DataBlocksOneKilobyteToSixtyFourTargets(benchmark::State& state)
{
    std::vector<std::uint8_t> source(1024);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i);
    std::vector<ActionLogic::DataBlock> blocks;
    for (std::uint32_t id = 0; id < 64; ++id)
        blocks.push_back({id, 16, 1});
    DataTargets targets;
    for (auto _ : state) {
        ++source[0];
        benchmark::DoNotOptimize(ActionLogic::SplitDataBlocks(source, blocks, targets));
    }
}
BENCHMARK(BM_DataBlocksOneKilobyteToSixtyFourTargets);

} // namespace
