// The sfz engine alone: real-time load at 48 kHz with 16, 64 and 128 sounding voices on a
// fixture instrument generated here (every per-voice feature the instrument files use: two
// filters, three EQ bands, amplitude and pitch LFOs, stereo samples), and, when the build has
// generated it, the instrument's acoustic sound: load time, resident memory and render load.
//
// The voices' reads alone, on each vector path: "ns_per_voice_frame" for 128 stereo 16-bit voices
// that read a control period (32 frames) each in turn, from samples that together outgrow the
// caches (as an instrument's do) or from one short sample that stays in them.
//
// Counters: "cpu_percent" is the share of one core that real-time rendering takes
// (render CPU time / audio time × 100).

#include "platform/sfz/SFZPlayerV31.h"
#include "platform/sfz/SfzVoiceKernels.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 128;

std::uint32_t NoteOn(int key, int velocity)
{
    return 0x90u | unsigned(key) << 8 | unsigned(velocity) << 16;
}

std::uint32_t ControlChange(int controller, int value)
{
    return 0xB0u | unsigned(controller) << 8 | unsigned(value) << 16;
}

// A decaying, slightly inharmonic tone with a seamless loop over its last second.
void WriteTone(const fs::path& file, double frequency)
{
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    const int frames = 3 * 48000;
    std::vector<float> data(std::size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / 48000.0;
        double v = 0.0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin(2.0 * M_PI * frequency * h * (1.0 + 0.0004 * h * h) * t) * std::exp(-t * h * 0.7) / h;
        data[std::size_t(i) * 2] = float(0.3 * v);
        data[std::size_t(i) * 2 + 1] = float(0.3 * v * (1.0 - 0.05 * std::sin(7.0 * t)));
    }
    sf_writef_float(out, data.data(), frames);
    sf_close(out);
}

struct FixtureInstrument
{
    fs::path folder;
    fs::path file;

    FixtureInstrument()
    {
        folder = fs::temp_directory_path() / ("harlowe_bench_sfz_" + std::to_string(getpid()));
        fs::create_directories(folder);
        std::string text = "<control> set_hdcc258=0.9 set_hdcc275=0.3 set_hdcc260=0.3 set_hdcc261=0.5\n"
                           "<global> amp_veltrack=35 ampeg_release=0.3 fil_type=lpf_2p cutoff=20 cutoff_oncc258=12000\n"
                           "fil2_type=hpf_2p cutoff2=20 fileg_depth_oncc271=2400 amplfo_depth_oncc260=6 amplfo_freq_oncc261=10\n"
                           "pitchlfo_freq=0.1 pitchlfo_depth_oncc285=50 eq1_freq=80 eq1_gain_oncc275=12 eq2_freq=400\n"
                           "eq2_gain_oncc276=12 eq3_freq=2000 eq3_gain_oncc277=12 loop_mode=loop_continuous loop_start=96000\n";
        for (int n = 0; n < 16; ++n)
        {
            const int key = 24 + n * 5;
            const std::string name = "t" + std::to_string(key) + ".flac";
            WriteTone(folder / name, 440.0 * std::pow(2.0, (key - 69) / 12.0));
            text += "<region> sample=" + name + " lokey=" + std::to_string(key - 2) + " hikey=" + std::to_string(key + 2) +
                    " pitch_keycenter=" + std::to_string(key) + "\n";
        }
        file = folder / "fixture.sfz";
        std::ofstream(file) << text;
    }
    ~FixtureInstrument()
    {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

const FixtureInstrument& Fixture()
{
    static FixtureInstrument fixture;
    return fixture;
}

double ResidentMegabytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// CPU time of this thread: wall time would count the time other processes of a loaded machine
// take the core away.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// Renders blocks, striking new notes whenever fewer than `voices` sound, and reports the
// share of one core.
void RenderLoad(benchmark::State& state, SFZPlayerV31* engine, int voices, int lowKey, int highKey)
{
    std::vector<float> left(kBlock), right(kBlock);
    std::vector<std::uint32_t> words;
    std::mt19937 random(7);
    int key = lowKey;
    auto topUp = [&] {
        words.clear();
        const int missing = voices - SFZPlayerV31::ActiveVoices(engine);
        for (int i = 0; i < missing && i < 32; ++i)
        {
            words.push_back(NoteOn(key, 40 + int(random() % 87)));
            key = key >= highKey ? lowKey : key + 1;
        }
    };
    words.push_back(ControlChange(64, 127)); // pedal down: every struck note keeps sounding
    for (int warm = 0; warm < 64; ++warm)
    {
        SFZPlayerV31::Process(engine, left.data(), right.data(), kBlock, words.data(), int(words.size()));
        topUp();
    }
    double sounding = 0.0;
    std::int64_t blocks = 0;
    const double start = ThreadCpuSeconds();
    for (auto _ : state)
    {
        SFZPlayerV31::Process(engine, left.data(), right.data(), kBlock, words.data(), int(words.size()));
        benchmark::DoNotOptimize(left.data());
        sounding += SFZPlayerV31::ActiveVoices(engine);
        ++blocks;
        topUp();
    }
    const double seconds = ThreadCpuSeconds() - start;
    state.counters["cpu_percent"] = 100.0 * seconds / (double(blocks) * kBlock / kRate);
    state.counters["voices"] = sounding / double(std::max<std::int64_t>(blocks, 1));
}

void BM_SfzFixtureVoices(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040); // denormals flushed, as the engine host does
    SFZPlayerV31* engine = SFZPlayerV31::Create(128, kBlock, 32);
    SFZPlayerV31::SetDSPSettings(engine, kBlock, 0, kRate);
    if (!SFZPlayerV31::Load(engine, Fixture().file.c_str()))
    {
        state.SkipWithError("fixture did not load");
        SFZPlayerV31::Destroy(engine);
        return;
    }
    RenderLoad(state, engine, int(state.range(0)), 24, 99);
    SFZPlayerV31::Destroy(engine);
}
BENCHMARK(BM_SfzFixtureVoices)->Arg(16)->Arg(64)->Arg(128);

// The working copy's generated set, or another sample folder (HARLOWE_BENCH_SAMPLES=<folder>
// holding sfz/) to compare two sets.
fs::path SfzFolder()
{
    const char* other = std::getenv("HARLOWE_BENCH_SAMPLES");
    return (other && *other ? fs::path(other) : fs::path(HARLOWE_SOURCE_ROOT) / "data/sample/Harlowe") / "sfz";
}

const fs::path kAcoustic = SfzFolder() / "HRLW_Acoustic_sounds.sfz";
const fs::path kDirect = SfzFolder() / "HRLW_Direct_sound.sfz";

// Load time and resident memory of the acoustic sound (0) or of both sounds of the full set, as
// the instrument holds them (1).
void BM_SfzGeneratedInstrumentLoad(benchmark::State& state)
{
    std::vector<fs::path> files{kAcoustic};
    if (state.range(0) == 1)
        files.push_back(kDirect);
    for (const fs::path& file : files)
    {
        if (!fs::exists(file))
        {
            state.SkipWithError("the generated instrument is not in data/sample (build the sample generator)");
            return;
        }
    }
    double residentAdded = 0.0;
    for (auto _ : state)
    {
        const double before = ResidentMegabytes();
        std::vector<SFZPlayerV31*> engines;
        for (const fs::path& file : files)
        {
            engines.push_back(SFZPlayerV31::Create(128, kBlock, 32));
            benchmark::DoNotOptimize(SFZPlayerV31::Load(engines.back(), file.c_str()));
        }
        // Freed samples stay in the allocator's pools: only the first load shows what it takes.
        residentAdded = std::max(residentAdded, ResidentMegabytes() - before);
        state.PauseTiming();
        for (SFZPlayerV31* engine : engines)
            SFZPlayerV31::Destroy(engine); // releases the samples: every load reads the files again
        state.ResumeTiming();
    }
    state.counters["resident_MB"] = residentAdded;
}
BENCHMARK(BM_SfzGeneratedInstrumentLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SfzGeneratedInstrumentVoices(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040);
    if (!fs::exists(kAcoustic))
    {
        state.SkipWithError("the generated instrument is not in data/sample (build the sample generator)");
        return;
    }
    SFZPlayerV31* engine = SFZPlayerV31::Create(128, kBlock, 32);
    SFZPlayerV31::SetDSPSettings(engine, kBlock, 0, kRate);
    if (!SFZPlayerV31::Load(engine, kAcoustic.c_str()))
    {
        state.SkipWithError("the generated instrument did not load");
        SFZPlayerV31::Destroy(engine);
        return;
    }
    RenderLoad(state, engine, int(state.range(0)), 21, 108);
    SFZPlayerV31::Destroy(engine);
}
BENCHMARK(BM_SfzGeneratedInstrumentVoices)->Arg(16)->Arg(64)->Arg(128);

// Reads 32 frames per voice per pass, each voice from its own sample (or all from one, in cache).
void BM_SfzVoiceReads(benchmark::State& state)
{
    const auto path = static_cast<Quorvel::SimdPath>(state.range(0));
    const bool cached = state.range(1) != 0;
    if (!Quorvel::CpuRuns(path))
    {
        state.SkipWithError("this CPU does not run the path");
        return;
    }
    const Quorvel::sfz::SfzVoiceKernels& kernels = Quorvel::sfz::SfzVoiceKernelsFor(path);
    constexpr int kVoices = 128, kPeriod = 32;
    // A second of 48 kHz audio per voice: 24 MB for all of them, more than the caches hold.
    const std::int64_t length = cached ? 4096 : 48000;
    std::vector<std::vector<std::int16_t>> samples(cached ? 1 : kVoices);
    std::mt19937 random(5);
    for (auto& sample : samples)
    {
        sample.resize(std::size_t(2 * length));
        for (std::int16_t& x : sample)
            x = static_cast<std::int16_t>(int(random() % 65536) - 32768);
    }
    std::vector<double> positions(kVoices), steps(kVoices);
    for (int v = 0; v < kVoices; ++v)
    {
        positions[v] = 1.0 + double(random() % 1000);
        steps[v] = 1.0884 * std::pow(2.0, (double(random() % 200) - 100.0) / 1200.0); // 48 kHz at 44.1, ±1 semitone
    }
    float outL[kPeriod], outR[kPeriod];
    std::int64_t frames = 0;
    for (auto _ : state)
    {
        for (int v = 0; v < kVoices; ++v)
        {
            const std::int16_t* left = samples[cached ? 0 : std::size_t(v)].data();
            if (positions[v] + kPeriod * steps[v] + 4.0 >= double(length))
                positions[v] = 1.0;
            positions[v] = kernels.readStereo16(left, left + length, positions[v], steps[v], 1.0f / 32768.0f, outL,
                                                outR, kPeriod, length);
            benchmark::DoNotOptimize(outL);
            benchmark::DoNotOptimize(outR);
        }
        frames += std::int64_t(kVoices) * kPeriod;
    }
    state.counters["ns_per_voice_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(std::string(Quorvel::SimdPathName(path)) + (cached ? ", in cache" : ", 128 samples"));
}
BENCHMARK(BM_SfzVoiceReads)
    ->ArgsProduct({{int(Quorvel::SimdPath::kSse2), int(Quorvel::SimdPath::kAvx2Fma), int(Quorvel::SimdPath::kAvx512)},
                   {0, 1}});

} // namespace
