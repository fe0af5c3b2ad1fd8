// The cost of a log call that does not pass: what every call site pays while the log is silent,
// and the category look-up once output is on.
#include "basictools/CLog.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

void SilentIsEnabled(benchmark::State& state)
{
    Quorvel::CLog* log = Quorvel::CLog::Instance();
    for (auto _ : state)
        benchmark::DoNotOptimize(log->IsEnabled("gui", Quorvel::CLog::kError));
}
BENCHMARK(SilentIsEnabled);

void SilentLog(benchmark::State& state)
{
    Quorvel::CLog* log = Quorvel::CLog::Instance();
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(log->Log("gui", Quorvel::CLog::kError, "value ", ++value, " of ", 3.5));
}
BENCHMARK(SilentLog);

void SilentInstanceAndLog(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Quorvel::CLog::Instance()->Log("gui", Quorvel::CLog::kDebug, "value ", 1));
}
BENCHMARK(SilentInstanceAndLog);

void SilentFailedCheck(benchmark::State& state)
{
    int zero = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zero);
        benchmark::DoNotOptimize(QUORVEL_CHECK("gui", zero != 0, "never written"));
    }
}
BENCHMARK(SilentFailedCheck);

// Output on (to a file), the category listed above the level: a shared lock and a map look-up.
void DroppedLineWithOutputOn(benchmark::State& state)
{
    char folder[] = "/tmp/harlowe-bench-log-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::string config = std::string(folder) + "/log.conf";
    const std::string output = std::string(folder) + "/out.txt";
    std::ofstream(config) << "ExtendedFilename 0\nOutputFile " << output
                          << "\ngui error\ndescription error\nmidi error\npreset error\n";
    Quorvel::CLog log;
    log.ReadConfig(config, "", false, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(log.Log("gui", Quorvel::CLog::kWarning, "value ", 1));
    std::remove(output.c_str());
    std::remove(config.c_str());
    ::rmdir(folder);
}
BENCHMARK(DroppedLineWithOutputOn);

} // namespace
