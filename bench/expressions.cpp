// Evaluation of GUI-description expressions against the numeric constant table: parsing works
// on the caller's text, so a repeated evaluation allocates nothing.
#include "basictools/math/ArithmeticExpression.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

Quorvel::DoubleConstants MakeConstants(int count)
{
    Quorvel::DoubleConstants constants;
    for (int i = 0; i < count; ++i)
        constants.emplace("CONST_" + std::to_string(i), i * 0.5);
    constants.emplace("KNOB_W", 48.0);
    constants.emplace("MARGIN", 6.0);
    constants.emplace("COLUMNS", 8.0);
    return constants;
}

void EvaluateLayoutExpression(benchmark::State& state)
{
    const auto constants = MakeConstants(static_cast<int>(state.range(0)));
    const std::string text = "(${KNOB_W} + MARGIN * 2) * COLUMNS - MARGIN m 400";
    Quorvel::ArithmeticExpression expression(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(expression.Evaluate(constants));
}
BENCHMARK(EvaluateLayoutExpression)->Arg(10)->Arg(1000);

void EvaluateCondition(benchmark::State& state)
{
    const auto constants = MakeConstants(100);
    const std::string text = "CONST_3 ge 1 and COLUMNS ne 3 or !MARGIN";
    Quorvel::ArithmeticExpression expression(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(expression.Evaluate(constants));
}
BENCHMARK(EvaluateCondition);

void EvaluatePlainNumber(benchmark::State& state)
{
    const Quorvel::DoubleConstants constants;
    const std::string text = "127.5";
    Quorvel::ArithmeticExpression expression(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(expression.Evaluate(constants));
}
BENCHMARK(EvaluatePlainNumber);

} // namespace
