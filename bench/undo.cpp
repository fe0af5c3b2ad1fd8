// Recording into the undo history: 10,000 edits that each open a transaction (the history at its
// count cap for most of them), and a 10,000-step drag merged into one change.
#include "wrapperlib/src/Undo/ParameterUndoableChange.h"
#include "wrapperlib/src/Undo/UndoSystem.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Quorvel::WrapperLib;

class NullParams : public IUndoParamTarget
{
public:
    void BeginEdit(int, std::uint32_t) override {}
    void SetParamValue(int, std::uint32_t, const ParamValue&) override {}
    void EndEdit(int, std::uint32_t) override {}
    void MarkPresetModified() override {}
    std::string GetParamName(std::uint32_t) const override { return "Tremolo Depth"; }
    const ParamDescriptor* FindParamDescriptor(std::uint32_t) const override { return nullptr; }
    std::string GetParamValueText(std::uint32_t, float) const override { return "42.0"; }
};

// Arguments: the gap between edits in milliseconds, and how many parameters they go round.
void BM_AddChange(benchmark::State& state)
{
    constexpr int kChanges = 10000;
    const std::int64_t gap = state.range(0) * 1'000'000;
    const auto parameters = static_cast<std::uint32_t>(state.range(1));
    NullParams params;
    for (auto _ : state)
    {
        std::int64_t now = 1'000'000'000;
        UndoSystem undo([&now] { return now; }, {});
        for (int k = 0; k < kChanges; ++k)
        {
            now += gap;
            undo.AddChange(std::make_unique<ParameterUndoableChange>(
                static_cast<std::uint32_t>(k) % parameters, ParamValue(0.0f),
                ParamValue(static_cast<float>(k + 1) / kChanges), params));
        }
        benchmark::DoNotOptimize(undo.GetNumberOfTransactions());
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
}
// 200 ms apart: 10,000 transactions. 10 ms apart on one parameter: one drag, one change.
BENCHMARK(BM_AddChange)->ArgNames({"gap_ms", "params"})->Args({200, 300})->Args({10, 1})->Unit(benchmark::kMillisecond);

} // namespace
