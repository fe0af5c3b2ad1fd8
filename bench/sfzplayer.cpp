// Time from SetInstrumentPath until the light layer and until the full layer of a sample player
// are loaded, for both generated instruments, and the process's resident memory with the
// instrument loaded. Every iteration starts from an empty sample cache (a new player; the
// previous one released the audio).
#include "engine/processor/SimpleSFZPlayer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

using namespace Quorvel::engine;

namespace {

const char* const kInstruments[] = {"HRLW_Direct_sound.sfz", "HRLW_Acoustic_sounds.sfz"};

double ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_LoadInstrument(benchmark::State& state)
{
    const std::string path = std::string(HARLOWE_SOURCE_ROOT) + "/data/sample/Harlowe/sfz/" +
                             kInstruments[state.range(0)];
    double lightSeconds = 0.0, fullSeconds = 0.0, resident = 0.0;
    const double before = ResidentMegabytes();
    for (auto _ : state) {
        SimpleSFZPlayer player("Player", 128);
        player.Init(128, 48000.0f);
        const auto start = std::chrono::steady_clock::now();
        player.SetInstrumentPath(path);
        auto loaded = [&](SimpleSFZPlayer::Layer layer) {
            return player.GetLoadState(layer) == SimpleSFZPlayer::kLoaded;
        };
        double light = 0.0;
        while (!loaded(SimpleSFZPlayer::kFullLayer)) {
            if (light == 0.0 && loaded(SimpleSFZPlayer::kLightLayer))
                light = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (player.GetLoadState(SimpleSFZPlayer::kFullLayer) == SimpleSFZPlayer::kEmpty) {
                state.SkipWithError("load failed");
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double full = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(full);
        lightSeconds += light;
        fullSeconds += full;
        resident = ResidentMegabytes();
    }
    const double n = double(state.iterations());
    state.counters["light_ms"] = 1000.0 * lightSeconds / n;
    state.counters["full_ms"] = 1000.0 * fullSeconds / n;
    state.counters["rss_MB"] = resident;
    state.counters["rss_added_MB"] = resident - before;
    state.SetLabel(kInstruments[state.range(0)]);
}

} // namespace

BENCHMARK(BM_LoadInstrument)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

