// The deliverable engine library as the plug-in meets it: opened with dlopen, bound through
// GetProcessorFactory, driven only through the factory and the processor interface.
#include "basictools/DynamicLibrary.h"
#include "engine/processor/ProcessorInterface.h"

#include "tests/engine/processor/PlayerTestSupport.h"
#include "tests/engine/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace Quorvel::Processor;
using Quorvel::engine::test::ToneAmplitude;
using Quorvel::engine::test::WaitFor;

constexpr const char* kLibraryPath = HARLOWE_ENGINE_LIBRARY_PATH;
constexpr uint32_t kGlobalTuningId = 2305;
constexpr uint32_t kMasterVolumeId = 2243;

std::size_t ThreadCount()
{
    std::size_t count = 0;
    if (DIR* dir = opendir("/proc/self/task"))
    {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(dir);
    }
    return count;
}

std::set<std::string> ExportedSymbols(const std::string& path)
{
    std::set<std::string> symbols;
    FILE* pipe = popen(("nm -D --defined-only '" + path + "'").c_str(), "r");
    if (pipe == nullptr)
        return symbols;
    char line[1024];
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
    {
        char address[64], type[8], name[900];
        if (std::sscanf(line, "%63s %7s %899s", address, type, name) == 3)
            symbols.insert(std::string(type) + " " + name);
    }
    pclose(pipe);
    return symbols;
}

// Peak amplitude near `frequency` relative to a semitone away on both sides.
bool DominatesNeighbours(const std::vector<float>& x, double frequency, double rate)
{
    const double at = ToneAmplitude(x, frequency, rate);
    const double below = ToneAmplitude(x, frequency * std::pow(2.0, -1.0 / 12.0), rate);
    const double above = ToneAmplitude(x, frequency * std::pow(2.0, 1.0 / 12.0), rate);
    return at > 10.0 * below && at > 10.0 * above;
}

TEST(HarloweEngineLibrary, ExportsOnlyTheFactoryFunction)
{
    EXPECT_EQ(ExportedSymbols(kLibraryPath), (std::set<std::string>{"T GetProcessorFactory"}));
}

TEST(HarloweEngineLibrary, FactoryTexts)
{
    Quorvel::DynamicLibrary library;
    ASSERT_TRUE(library.Load(kLibraryPath)) << library.GetLastError();
    EXPECT_EQ(library.GetSymbol("GetPreProcessorFactory"), nullptr);
    auto get = library.GetFunction<GetProcessorFactoryFunction>(kGetProcessorFactorySymbol);
    ASSERT_NE(get, nullptr);
    IProcessorFactory* factory = get();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->GetInterfaceVersion(), 9);
    const char* base = reinterpret_cast<const char*>(factory);
    struct Field
    {
        std::ptrdiff_t offset;
        const char* text;
    } const fields[] = {{8, "1.0.5.6366"}, {8 + 256, "Quorvel"}, {8 + 512, "Harlowe"}};
    for (const Field& f : fields)
    {
        EXPECT_STREQ(base + f.offset, f.text);
        for (std::size_t k = std::strlen(f.text); k < 256; ++k)
            ASSERT_EQ(base[f.offset + k], 0) << f.text << " byte " << k;
    }
    IProcessorFactory* second = get();
    EXPECT_NE(second, factory) << "every call makes a factory of its own";
    delete second;
    delete factory;
}

// The caller's whole sequence: bind, initialise, play, terminate, delete, close. Nothing the
// engine started may outlive it, and the library really unloads.
TEST(HarloweEngineLibrary, PlaysAndLeavesNothingBehind)
{
    std::thread([] {}).join(); // runtimes that start a helper with the first thread do it now
    const std::size_t before = ThreadCount();
    {
        Quorvel::DynamicLibrary library;
        ASSERT_TRUE(library.Load(kLibraryPath)) << library.GetLastError();
        auto get = library.GetFunction<GetProcessorFactoryFunction>(kGetProcessorFactorySymbol);
        IProcessorFactory* factory = get();
        auto* processor = static_cast<IProcessor_V9*>(factory->CreateProcessor());
        auto* other = static_cast<IProcessor_V9*>(factory->CreateProcessor());
        ASSERT_NE(processor, nullptr);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(processor) % 16, 0u);
        EXPECT_GT(ThreadCount(), before) << "the sample loaders run";

        Quorvel::test::RecordingHandler handler;
        ASSERT_TRUE(processor->SetHost(&handler));
        Info_V6* info = processor->GetInfoV6();
        EXPECT_EQ(info->mParameterNumber, 2319u);
        EXPECT_EQ(info->mVersion, 9u);
        EXPECT_EQ(info->mOutputChannels, 2u);
        EXPECT_EQ(info->mMinSampleRate, 44100.0f);
        EXPECT_EQ(info->mMaxSampleRate, 192000.0f);
        std::set<std::string> names;
        for (uint32_t index = 0; index < info->mParameterNumber; ++index)
        {
            ParameterInfo parameter;
            int32_t id = -1;
            ASSERT_TRUE(processor->GetParameterInfo(index, &id, &parameter)) << index;
            EXPECT_TRUE(names.insert(parameter.mName).second) << parameter.mName;
        }

        // Processors share nothing.
        processor->SetParameter(kMasterVolumeId, 0.25f);
        float mine = 0.0f, theirs = 0.0f;
        processor->GetParameter(kMasterVolumeId, &mine);
        other->GetParameter(kMasterVolumeId, &theirs);
        EXPECT_EQ(mine, 0.25f);
        EXPECT_EQ(theirs, 1.0f);
        processor->SetParameter(kMasterVolumeId, 1.0f);

        const float rate = 44100.0f;
        Info_V6 copy = *info;
        copy.mLatency = processor->GetInternalBlockSize(rate);
        *info = copy;
        EXPECT_EQ(processor->GetLatency(), 44u);
        ASSERT_TRUE(processor->Initialize(&rate));
        ASSERT_TRUE(WaitFor([&] {
            if (processor->GetLoadingState())
                processor->FinishPendingLoads();
            return !processor->GetLoadingState();
        }));

        // A4 at 440 Hz, then with the instrument tuned a semitone up.
        Quorvel::test::BlockHost host(*processor);
        host.SetSampleRate(rate);
        for (const double expected : {440.0, 466.16})
        {
            processor->SetParameter(kGlobalTuningId, static_cast<float>((expected - 400.0) / 80.0));
            host.Blocks(200, 44); // the layers settle
            host.Clear();
            host.Block(44, {{0x90, 69, 100}});
            while (host.Left().size() < 32768)
                host.Block(44);
            host.Block(44, {{0x80, 69, 0}, {0xB0, 120, 0}});
            const std::vector<float> body(host.Left().begin() + 4096, host.Left().end());
            EXPECT_TRUE(DominatesNeighbours(body, expected, rate)) << expected;
        }
        EXPECT_TRUE(handler.mLines.empty());

        EXPECT_TRUE(processor->Terminate());
        EXPECT_TRUE(other->Terminate());
        delete processor;
        delete other;
        delete factory;
        library.Close();
    }
    EXPECT_EQ(ThreadCount(), before);
    EXPECT_EQ(dlopen(kLibraryPath, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed mapped";
}

// Created and deleted at once, without Initialize or Terminate: the loaders stop all the same.
TEST(HarloweEngineLibrary, DeletedUnusedProcessorStopsItsThreads)
{
    std::thread([] {}).join();
    const std::size_t before = ThreadCount();
    {
        Quorvel::DynamicLibrary library;
        ASSERT_TRUE(library.Load(kLibraryPath)) << library.GetLastError();
        IProcessorFactory* factory = library.GetFunction<GetProcessorFactoryFunction>(kGetProcessorFactorySymbol)();
        delete factory->CreateProcessor();
        delete factory;
        library.Close();
    }
    EXPECT_EQ(ThreadCount(), before);
}

} // namespace
