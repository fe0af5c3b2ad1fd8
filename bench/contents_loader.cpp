// Reading an instrument's processor contents file: a generated description of about 3,000 host
// and 1,000 internal parameters (blocks, item lists, generated lists, mappings), and Harlowe's
// own description ("Read Parameter XML", data/resources/Harlowe.xml).
//  - Cold: the first plug-in instance of the process reads and builds everything.
//  - Warm: every later instance asks for the same file and receives the stored result.
// Single-threaded: one loader at a time.
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/QuorvelProcessor/ContentLoader.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
using namespace Quorvel::WrapperLib;

std::string MakeLargeDescription()
{
    std::string text = "<rootnode version=\"1.0.0\">\n"
                       "<processor instance=\"Engine\" libname=\"harloweProcessor\" libpath=\"/opt/harlowe\"/>\n"
                       "<constants><double name=\"NB_VOICES\" value=\"40\"/><double name=\"NB_FX\" value=\"20\"/></constants>\n"
                       "<item_list name=\"Waves\"><item text=\"Sine\"/><item text=\"Saw\"/><item text=\"Square\"/></item_list>\n"
                       "<mapping-table name=\"Curve\" values=\"0 0.1 0.3 0.6 1\"/>\n<vst>\n"
                       "<block name=\"Voice\" nbblock=\"NB_VOICES\" display_name=\"Voice \">\n";
    for (int p = 0; p < 75; ++p) {
        const std::string name = "P" + std::to_string(p);
        switch (p % 5) {
        case 0:
            text += "<param name=\"" + name + "\" mapping=\"Exp(2)\" mapping-min=\"20\" mapping-max=\"20000\" "
                    "defaultvalmapped=\"440\" unit=\"Hz\" display_name=\"" + name + " IDX_Voice\"/>\n";
            break;
        case 1:
            text += "<param name=\"" + name + "\"><item_list name=\"Waves\"/></param>\n";
            break;
        case 2:
            text += "<param name=\"" + name + "\"><item from=\"-24\" to=\"24\" text=\"st \"/></param>\n";
            break;
        case 3:
            text += "<param name=\"" + name + "\" mapping-table=\"Curve\" defaultvalnorm=\"0.3\"/>\n";
            break;
        default:
            text += "<param name=\"" + name + "\" mapping-min=\"0\" mapping-max=\"100\" mapping-precision=\"1\"/>\n";
        }
    }
    text += "</block>\n"
            "<param name=\"VST3_CtrlAllSoundsOff\" automatable=\"0\"/><param name=\"VST3_CtrlAllNotesOff\" automatable=\"0\"/>\n"
            "</vst>\n<internal>\n<block name=\"Fx\" nbblock=\"NB_FX\">\n";
    for (int p = 0; p < 50; ++p)
        text += "<param name=\"I" + std::to_string(p) + "\"" +
                (p % 2 ? " datasize=\"16\" transmittedtoprocessor=\"0\"" : " savedinpreffile=\"1\"") + "/>\n";
    text += "</block>\n</internal>\n</rootnode>\n";
    return text;
}

struct Fixture
{
    Fixture()
    {
        folder = std::filesystem::temp_directory_path() / ("harlowe_bench_loader_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        text = MakeLargeDescription();
    }
    ~Fixture()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string NewFile() { return NewFile(text); }
    std::string NewFile(const std::string& content)
    {
        const auto path = folder / ("desc" + std::to_string(count++) + ".xml");
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    std::filesystem::path folder;
    std::string text;
    int count = 0;
};

Fixture& Files()
{
    static Fixture fixture;
    return fixture;
}

std::uint32_t NewInstrumentId()
{
    static std::atomic<std::uint32_t> next{5000};
    return next++;
}

void BM_ReadDescription_Cold(benchmark::State& state)
{
    std::size_t parameters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ProcessorDescriptors::Instance()->Clear();
        const std::string path = Files().NewFile();
        const std::uint32_t instrument = NewInstrumentId();
        ContentLoader loader(instrument, true, {});
        state.ResumeTiming();
        if (loader.Load(path, "") != 1)
            state.SkipWithError("read failed");
        state.PauseTiming();
        const auto& descriptors = InstrumentParamDescArray::GetInstrumentDescriptors(instrument);
        parameters = descriptors.GetVstParamCount() + descriptors.GetInternalParamCount();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.counters["parameters"] = static_cast<double>(parameters);
}
BENCHMARK(BM_ReadDescription_Cold)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ReadDescription_Warm(benchmark::State& state)
{
    ProcessorDescriptors::Instance()->Clear();
    const std::string path = Files().NewFile();
    ContentLoader first(NewInstrumentId(), true, {});
    if (first.Load(path, "") != 1)
        state.SkipWithError("read failed");
    for (auto _ : state) {
        ContentLoader later(NewInstrumentId(), true, {});
        benchmark::DoNotOptimize(later.Load(path, ""));
    }
}
BENCHMARK(BM_ReadDescription_Warm)->Unit(benchmark::kMicrosecond);

// Harlowe's own description, empty when the working copy has none.
const std::string& HarloweDescription()
{
    static const std::string text = [] {
        std::ifstream in(std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/Harlowe.xml", std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }();
    return text;
}

// Cold: each iteration is a fresh process's first read (a new path, a new instrument id);
// writing the copy is not timed.
void BM_ReadParameterXml_Cold(benchmark::State& state)
{
    if (HarloweDescription().empty()) {
        state.SkipWithError("data/resources/Harlowe.xml not found");
        return;
    }
    std::size_t parameters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ProcessorDescriptors::Instance()->Clear();
        const std::string path = Files().NewFile(HarloweDescription());
        const std::uint32_t instrument = NewInstrumentId();
        ContentLoader loader(instrument, true, {});
        state.ResumeTiming();
        if (loader.Load(path, "") != 1)
            state.SkipWithError("read failed");
        state.PauseTiming();
        const auto& descriptors = InstrumentParamDescArray::GetInstrumentDescriptors(instrument);
        parameters = descriptors.GetVstParamCount() + descriptors.GetInternalParamCount();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.counters["parameters"] = static_cast<double>(parameters);
}
BENCHMARK(BM_ReadParameterXml_Cold)->Name("Read Parameter XML/cold")->Unit(benchmark::kMillisecond)->Iterations(50);

// Warm: later plug-in instances of the process receive the stored result.
void BM_ReadParameterXml_Warm(benchmark::State& state)
{
    if (HarloweDescription().empty()) {
        state.SkipWithError("data/resources/Harlowe.xml not found");
        return;
    }
    ProcessorDescriptors::Instance()->Clear();
    const std::string path = Files().NewFile(HarloweDescription());
    ContentLoader first(NewInstrumentId(), true, {});
    if (first.Load(path, "") != 1)
        state.SkipWithError("read failed");
    for (auto _ : state) {
        ContentLoader later(NewInstrumentId(), true, {});
        benchmark::DoNotOptimize(later.Load(path, ""));
    }
}
BENCHMARK(BM_ReadParameterXml_Warm)->Name("Read Parameter XML/warm")->Unit(benchmark::kMicrosecond);

} // namespace
