// Our zero-latency convolution engine beside zita-convolver, on the same impulses and host blocks
// with the same pacing: each run feeds stereo noise block by block on a thread woken at the
// block rate (real-time priority when the system grants it), as a host's audio callback would.
//
// Impulses: stereo noise decaying 60 dB over 1, 3 and 10 s at 48 kHz; host blocks of 64 and 256.
// zita-convolver runs with its partitions from the host block up to its largest (8,192), its
// threads at real-time priority when granted; ours with the reverb's own plan and workers, which
// the benchmark raises to the same priority as zita's (the engine leaves that to its host).
//
// Figures per engine (medians over the runs), then ours / zita:
//   cpu_us    CPU time of the engine (its process calls and its threads) per host block
//   audio_us  CPU time of the audio thread's process call per host block
//   MB        heap held by the engine once ready to play (malloc statistics); BM_MemoryBesideZita
//             gives this figure alone in seconds
//   late      blocks heard incomplete, summed over the runs: zita's late cycles, our engine's
//             late or dropped blocks
//
// HARLOWE_BENCH_SECONDS (default 5) and HARLOWE_BENCH_RUNS (default 3) set the length and number
// of runs; the comparisons used 20 s and 5.
#include "ConvolutionBenchInput.h"
#include "engine/convolution/ConvolutionEngine.h"
#include "engine/convolution/ConvolutionReverb.h"

#include <benchmark/benchmark.h>
#include <zita-convolver.h>

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <xmmintrin.h>

namespace
{
using namespace Quorvel;
using namespace Quorvel::dsp;

constexpr float kRate = 48000.0f;
constexpr int kRealTimePriority = 70;

double EnvironmentNumber(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    const double value = std::atof(text);
    return value > 0.0 ? value : fallback;
}

struct StereoImpulse
{
    std::vector<float> left;
    std::vector<float> right;
};

// Stereo noise falling 60 dB from its first to its last sample.
StereoImpulse DecayingNoise(std::size_t length)
{
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    StereoImpulse ir;
    ir.left.resize(length);
    ir.right.resize(length);
    for (std::size_t i = 0; i < length; ++i)
    {
        const float gain = std::pow(10.0f, -3.0f * static_cast<float>(i) / static_cast<float>(length));
        ir.left[i] = noise(random) * gain;
        ir.right[i] = noise(random) * gain;
    }
    return ir;
}

double HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

double Seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void AddNanoseconds(timespec& t, long nanoseconds)
{
    t.tv_nsec += nanoseconds;
    while (t.tv_nsec >= 1000000000L)
    {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
}

struct RunFigures
{
    double cpuMicroseconds = 0.0;   // whole process, per block
    double audioMicroseconds = 0.0; // audio thread's process calls, per block
    double late = 0.0;
};

// Calls process(inputs, outputs, frames) at the pace of a host block on its own thread.
// Returns the CPU figures; `late` is filled in by the caller.
RunFigures PacedRun(unsigned block, double seconds,
                    const std::function<void(const float* const*, float* const*, unsigned)>& process)
{
    const std::vector<float> noise = Quorvel::bench::UniformNoise(48000 + 2 * block);
    std::vector<float> outL(block), outR(block);
    const std::size_t blocks = static_cast<std::size_t>(seconds * kRate / block);
    RunFigures figures;
    std::thread audio([&] {
        sched_param param{};
        param.sched_priority = kRealTimePriority;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param); // best effort
        _mm_setcsr(_mm_getcsr() | 0x8040u);
        const long period = static_cast<long>(1e9 * block / kRate);
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        const double cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        const double threadStart = Seconds(CLOCK_THREAD_CPUTIME_ID);
        double audio = 0.0;
        std::size_t position = 0;
        for (std::size_t b = 0; b < blocks; ++b)
        {
            AddNanoseconds(next, period);
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            const float* inputs[2] = {noise.data() + position, noise.data() + position + block};
            float* outputs[2] = {outL.data(), outR.data()};
            const double t0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
            process(inputs, outputs, block);
            audio += Seconds(CLOCK_THREAD_CPUTIME_ID) - t0;
            benchmark::DoNotOptimize(outL.data());
            position = position + block >= 48000 ? 0 : position + block;
        }
        // The pacing's own cost (timer wake-ups of this thread) is left out: the process's
        // time less this thread's, plus this thread's process calls.
        const double threadTotal = Seconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
        const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart - threadTotal + audio;
        figures.cpuMicroseconds = 1e6 * cpu / static_cast<double>(blocks);
        figures.audioMicroseconds = 1e6 * audio / static_cast<double>(blocks);
    });
    audio.join();
    return figures;
}

// Real-time priority for this process's threads named `name` (best effort); how many there are.
std::size_t RaiseThreads(const std::string& name, int priority)
{
    std::size_t count = 0;
    namespace fs = std::filesystem;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/self/task", error))
    {
        std::ifstream comm(task.path() / "comm");
        std::string threadName;
        std::getline(comm, threadName);
        if (threadName != name)
            continue;
        sched_param param{};
        param.sched_priority = priority;
        sched_setscheduler(static_cast<pid_t>(std::stol(task.path().filename().string())), SCHED_FIFO, &param);
        ++count;
    }
    return count;
}

struct EngineFigures
{
    RunFigures run;
    double megabytes = 0.0;
};

// Our engine with the reverb's own plan, prepared and ready to play.
std::unique_ptr<ConvolutionEngine> MakeOurs(const StereoImpulse& ir, unsigned block)
{
    auto engine = std::make_unique<ConvolutionEngine>(
        "ConvolutionEngine", ConvolutionReverb::MakeConvoEngineConfig(ConvolutionReverb::kConfigTemplate)(
                                 ir.left.size(), block, kRate),
        simd::aligned_vector<float>(ir.left.begin(), ir.left.end()),
        simd::aligned_vector<float>(ir.right.begin(), ir.right.end()));
    engine->Prepare(block, kRate);
    engine->Reset(true);
    return engine;
}

// zita-convolver on the same impulse, its partitions from the host block up to its largest;
// null when it refuses the configuration. Its threads are not started.
std::unique_ptr<Convproc> MakeZita(const StereoImpulse& ir, unsigned block)
{
    std::vector<float> left = ir.left, right = ir.right;
    auto convolver = std::make_unique<Convproc>();
    const auto length = static_cast<std::uint32_t>(left.size());
    if (convolver->configure(2, 2, length, block, block, Convproc::MAXPART, 0.0f) != 0
        || convolver->impdata_create(0, 0, 1, left.data(), 0, static_cast<int>(length)) != 0
        || convolver->impdata_create(1, 1, 1, right.data(), 0, static_cast<int>(length)) != 0)
        return nullptr;
    return convolver;
}

EngineFigures RunOurs(const StereoImpulse& ir, unsigned block, double seconds)
{
    EngineFigures result;
    const double before = HeapBytes();
    auto engine = MakeOurs(ir, block);
    result.megabytes = (HeapBytes() - before) / 1e6;
    // The workers name themselves as they start.
    for (int wait = 0; wait < 100 && RaiseThreads("ConvoEngine", kRealTimePriority - 1) < engine->WorkerCount(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    engine->SetUseWorkers(true);
    result.run = PacedRun(block, seconds, [&](const float* const* in, float* const* out, unsigned frames) {
        ModuleProcessContext io;
        io.mInputs = const_cast<const float**>(in);
        io.mOutputs = const_cast<float**>(out);
        io.mInputCount = io.mOutputCount = 2;
        io.mFrameCount = frames;
        engine->Process(io);
    });
    result.run.late = static_cast<double>(engine->LateBlockCount());
    return result;
}

EngineFigures RunZita(const StereoImpulse& ir, unsigned block, double seconds)
{
    EngineFigures result;
    const double before = HeapBytes();
    auto convolver = MakeZita(ir, block);
    if (!convolver)
        return result;
    if (convolver->start_process(kRealTimePriority, SCHED_FIFO) != 0)
        convolver->start_process(0, SCHED_OTHER);
    result.megabytes = (HeapBytes() - before) / 1e6;
    std::uint64_t late = 0;
    result.run = PacedRun(block, seconds, [&](const float* const* in, float* const* out, unsigned frames) {
        std::memcpy(convolver->inpdata(0), in[0], frames * sizeof(float));
        std::memcpy(convolver->inpdata(1), in[1], frames * sizeof(float));
        if ((convolver->process(false) & Convproc::FL_LATE) != 0)
            ++late;
        std::memcpy(out[0], convolver->outdata(0), frames * sizeof(float));
        std::memcpy(out[1], convolver->outdata(1), frames * sizeof(float));
    });
    result.run.late = static_cast<double>(late);
    convolver->stop_process();
    while (!convolver->check_stop())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    convolver->cleanup();
    return result;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double Sum(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return sum;
}

void BM_OursBesideZita(benchmark::State& state)
{
    const auto impulseSeconds = static_cast<std::size_t>(state.range(0));
    const auto block = static_cast<unsigned>(state.range(1));
    const double seconds = EnvironmentNumber("HARLOWE_BENCH_SECONDS", 5.0);
    const auto runs = static_cast<int>(EnvironmentNumber("HARLOWE_BENCH_RUNS", 3.0));
    const StereoImpulse ir = DecayingNoise(impulseSeconds * static_cast<std::size_t>(kRate));
    // A short run of each first: FFT plans and other one-time set-up are kept out of the figures.
    RunOurs(ir, block, 0.05);
    RunZita(ir, block, 0.05);
    std::vector<double> cpu[2], audio[2], memory[2], late[2];
    for (auto _ : state)
    {
        // Alternating runs share whatever else the machine is doing.
        for (int r = 0; r < runs; ++r)
        {
            const EngineFigures figures[2] = {RunOurs(ir, block, seconds), RunZita(ir, block, seconds)};
            for (int e = 0; e < 2; ++e)
            {
                cpu[e].push_back(figures[e].run.cpuMicroseconds);
                audio[e].push_back(figures[e].run.audioMicroseconds);
                memory[e].push_back(figures[e].megabytes);
                late[e].push_back(figures[e].run.late);
            }
        }
    }
    auto ratio = [](double a, double b) { return b > 0.0 ? a / b : 0.0; };
    const double values[4][2] = {{Median(cpu[0]), Median(cpu[1])},
                                 {Median(audio[0]), Median(audio[1])},
                                 {Median(memory[0]), Median(memory[1])},
                                 {Sum(late[0]), Sum(late[1])}};
    const char* names[4] = {"cpu_us", "audio_us", "MB", "late"};
    for (int k = 0; k < 4; ++k)
    {
        state.counters[std::string("ours_") + names[k]] = values[k][0];
        state.counters[std::string("zita_") + names[k]] = values[k][1];
        if (k < 3)
            state.counters[std::string("ratio_") + names[k]] = ratio(values[k][0], values[k][1]);
    }
}

// Heap held once ready to play, without the paced runs (seconds instead of minutes): one engine of
// each built and dropped first, so that what lives as long as the process (our FFT plans, FFTW's
// planner tables) is left out of both figures alike, as in BM_OursBesideZita. That first engine's
// leftovers are given apart (kept_MB; ours hold the FFT plans every later engine shares, zita's
// plans are its own and counted in its figure), the first case of the run holding most of them.
void BM_MemoryBesideZita(benchmark::State& state)
{
    const auto impulseSeconds = static_cast<std::size_t>(state.range(0));
    const auto block = static_cast<unsigned>(state.range(1));
    const StereoImpulse ir = DecayingNoise(impulseSeconds * static_cast<std::size_t>(kRate));
    double kept[2] = {HeapBytes(), 0.0};
    MakeOurs(ir, block).reset();
    kept[1] = HeapBytes();
    kept[0] = kept[1] - kept[0];
    if (auto zita = MakeZita(ir, block))
        zita->cleanup();
    kept[1] = HeapBytes() - kept[1];
    double megabytes[2] = {0.0, 0.0};
    for (auto _ : state)
    {
        double before = HeapBytes();
        auto ours = MakeOurs(ir, block);
        megabytes[0] = (HeapBytes() - before) / 1e6;
        ours.reset();
        before = HeapBytes();
        auto zita = MakeZita(ir, block);
        megabytes[1] = (HeapBytes() - before) / 1e6;
        if (zita)
            zita->cleanup();
    }
    state.counters["ours_MB"] = megabytes[0];
    state.counters["zita_MB"] = megabytes[1];
    state.counters["ratio_MB"] = megabytes[1] > 0.0 ? megabytes[0] / megabytes[1] : 0.0;
    state.counters["ours_kept_MB"] = kept[0] / 1e6;
    state.counters["zita_kept_MB"] = kept[1] / 1e6;
}

} // namespace

BENCHMARK(BM_MemoryBesideZita)
    ->ArgNames({"impulse_s", "block"})
    ->ArgsProduct({{1, 3, 10}, {64, 256}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursBesideZita)
    ->ArgNames({"impulse_s", "block"})
    ->ArgsProduct({{1, 3, 10}, {64, 256}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
