// Mapping a 44-value block (one 1 ms block at 44.1 kHz of per-sample normalized values) through
// the four-lane block form against a loop of scalar calls, for the kinds that compute.

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "basictools/math/mapping/TablePotardMapping.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using Quorvel::MappingTools::AnyPotardMapping;
using Quorvel::MappingTools::CreatePotardMapping;
using Quorvel::MappingTools::TablePotardMapping;

constexpr unsigned kBlock = 44;
constexpr int kTableMapping = 100; // stands for a table instead of a type id
constexpr int kSquareMapping = 102; // stands for type id 2 with the whole power 2

struct Parameters
{
    float order;
    float center;
};

Parameters ParametersOf(int typeId)
{
    switch (typeId) {
    case 7: return {2.5f, 0.3f};
    case 12: return {8.0f, 0.0f};
    case 14: return {0.3f, 0.0f};
    case 15: return {0.5f, 8.0f};
    case 16: return {27.5f, 88.0f};
    default: return {2.7f, 0.5f};
    }
}

const TablePotardMapping& Table()
{
    static const TablePotardMapping table(std::vector<float>{20.0f, 50.0f, 300.0f, 1200.0f, 5000.0f, 20000.0f});
    return table;
}

AnyPotardMapping HolderFor(int typeId)
{
    if (typeId == kTableMapping)
        return AnyPotardMapping(Table());
    if (typeId == kSquareMapping)
        return CreatePotardMapping(2, -1, 0.0f, 1.0f, 2.0f, 0.5f);
    const Parameters p = ParametersOf(typeId);
    return CreatePotardMapping(unsigned(typeId), -1, 0.0f, 1.0f, p.order, p.center);
}

void FillRamp(std::array<float, kBlock>& block)
{
    for (unsigned i = 0; i < kBlock; ++i)
        block[i] = float(i) / float(kBlock - 1);
}

void SetFlushToZero()
{
    _mm_setcsr(_mm_getcsr() | 0x8040); // FTZ and DAZ, as the engine's host thread runs
}

void BM_MappingBlock(benchmark::State& state)
{
    SetFlushToZero();
    const AnyPotardMapping holder = HolderFor(int(state.range(0)));
    const auto& mapping = holder.GetMapping();
    alignas(16) std::array<float, kBlock> block;
    for (auto _ : state) {
        FillRamp(block);
        mapping.NormalizedToValueBlock(block.data(), kBlock);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}

void BM_MappingScalar(benchmark::State& state)
{
    SetFlushToZero();
    const AnyPotardMapping holder = HolderFor(int(state.range(0)));
    const auto& mapping = holder.GetMapping();
    alignas(16) std::array<float, kBlock> block;
    for (auto _ : state) {
        FillRamp(block);
        for (unsigned i = 0; i < kBlock; ++i)
            block[i] = mapping.NormalizedToValue(block[i]);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}

// The path of a parameter's per-sample values: clamp, map, stretch onto the range.
void BM_HolderBlock(benchmark::State& state)
{
    SetFlushToZero();
    AnyPotardMapping holder = HolderFor(int(state.range(0)));
    if (!holder.IsAbsolute())
        holder.SetRange(20.0f, 20000.0f);
    alignas(16) std::array<float, kBlock> block;
    for (auto _ : state) {
        FillRamp(block);
        holder.ToPlainValueBlock(block.data(), block.data(), kBlock);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}

void BM_HolderScalar(benchmark::State& state)
{
    SetFlushToZero();
    AnyPotardMapping holder = HolderFor(int(state.range(0)));
    if (!holder.IsAbsolute())
        holder.SetRange(20.0f, 20000.0f);
    alignas(16) std::array<float, kBlock> block;
    for (auto _ : state) {
        FillRamp(block);
        for (unsigned i = 0; i < kBlock; ++i)
            block[i] = holder.ToPlainValue(block[i]);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}

// The type ids whose block form computes (1 is the identity, for reference), a table, and the
// polynomial curve with a whole power.
void MappingKinds(benchmark::internal::Benchmark* b)
{
    for (int typeId : {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, kTableMapping, kSquareMapping})
        b->Arg(typeId);
}

BENCHMARK(BM_MappingBlock)->Apply(MappingKinds);
BENCHMARK(BM_MappingScalar)->Apply(MappingKinds);
BENCHMARK(BM_HolderBlock)->Arg(2)->Arg(4)->Arg(16)->Arg(kTableMapping);
BENCHMARK(BM_HolderScalar)->Arg(2)->Arg(4)->Arg(16)->Arg(kTableMapping);

} // namespace
