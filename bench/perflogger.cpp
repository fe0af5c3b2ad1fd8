// Cost of measuring real-time code with the performance logger: one start/stop pair, as the
// engine's mixer pays it per measure and block.

#include "basictools/PerfLogger.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

struct LoggerClient
{
    explicit LoggerClient(bool enabled, bool budget)
    {
        mLogger->SetReportPeriod(std::chrono::milliseconds(0)); // reports are not part of the cost
        mLogger->mEnabled = enabled;
        std::vector<std::string> names = {"process", "slot0"};
        Quorvel::PerfLogger::CreateClient(mClient, names, Quorvel::PerfLogger::kMicroseconds);
        if (budget)
            mClient->SetBudget(0, 1'000'000);
    }

    Quorvel::PerfLogger::Ref mLogger;
    std::unique_ptr<Quorvel::PerfLoggerClient> mClient;
};

void StartStop(benchmark::State& state, bool enabled, bool budget)
{
    LoggerClient logger(enabled, budget);
    auto& client = *logger.mClient;
    for (auto _ : state) {
        client.Start(0);
        client.Stop(0);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_StartStopAbsolute(benchmark::State& state)
{
    StartStop(state, true, false);
}
void BM_StartStopBudget(benchmark::State& state)
{
    StartStop(state, true, true);
}
void BM_StartStopDisabled(benchmark::State& state)
{
    StartStop(state, false, false);
}

void BM_RecordOnly(benchmark::State& state)
{
    LoggerClient logger(true, false);
    auto& client = *logger.mClient;
    std::int64_t d = 0;
    for (auto _ : state)
        client.Record(0, ++d & 1023);
}

BENCHMARK(BM_StartStopAbsolute);
BENCHMARK(BM_StartStopBudget);
BENCHMARK(BM_StartStopDisabled);
BENCHMARK(BM_RecordOnly);

} // namespace
