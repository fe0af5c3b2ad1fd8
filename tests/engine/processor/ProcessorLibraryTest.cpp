// The processor as the plug-in meets it: a separately built engine library, opened with dlopen,
// driven only through the factory and the processor interface.
#include "basictools/DynamicLibrary.h"
#include "engine/processor/ProcessorInterface.h"

#include "support/SpectrumAnalysis.h"
#include "tests/engine/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <thread>
#include <string>

namespace {

using namespace Quorvel::Processor;

constexpr const char* kLibraryPath = HARLOWE_TEST_INSTRUMENT_PATH;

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

TEST(ProcessorLibrary, ExportsOnlyTheFactoryFunction)
{
    const auto symbols = ExportedSymbols(kLibraryPath);
    EXPECT_EQ(symbols, (std::set<std::string>{"T GetProcessorFactory"}));
}

class LoadedEngine : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mLibrary.Load(kLibraryPath)) << mLibrary.GetLastError();
        auto get = mLibrary.GetFunction<GetProcessorFactoryFunction>(kGetProcessorFactorySymbol);
        ASSERT_NE(get, nullptr);
        mFactory = get();
        ASSERT_NE(mFactory, nullptr);
        EXPECT_EQ(mLibrary.GetSymbol("GetPreProcessorFactory"), nullptr);
    }
    void TearDown() override
    {
        delete mFactory;
        mLibrary.Close();
    }

    Quorvel::DynamicLibrary mLibrary;
    IProcessorFactory* mFactory = nullptr;
};

TEST_F(LoadedEngine, FactoryTextsAndVersion)
{
    EXPECT_EQ(mFactory->GetInterfaceVersion(), 9);
    const char* base = reinterpret_cast<const char*>(mFactory);
    struct Field
    {
        std::ptrdiff_t offset;
        const char* text;
    } fields[] = {{8, "1.0.5.6366"}, {8 + 256, "Quorvel"}, {8 + 512, "Harlowe Test Tree"}};
    for (const Field& f : fields)
    {
        const char* field = base + f.offset;
        EXPECT_STREQ(field, f.text);
        for (std::size_t k = std::strlen(f.text); k < 256; ++k)
            ASSERT_EQ(field[k], 0) << f.text << " byte " << k;
    }
    EXPECT_EQ(mFactory->mVersion, base + 8);
}

TEST_F(LoadedEngine, ProcessorsAreIndependent)
{
    auto* a = static_cast<IProcessor_V9*>(mFactory->CreateProcessor());
    auto* b = static_cast<IProcessor_V9*>(mFactory->CreateProcessor());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(a->GetInfo()->mOutputChannels, 2u);
    EXPECT_EQ(a->GetInfoV6()->mVersion, 9u);
    a->SetParameter(3, 0.75f);
    float va = 0.0f, vb = 0.0f;
    a->GetParameter(3, &va);
    b->GetParameter(3, &vb);
    EXPECT_EQ(va, 0.75f);
    EXPECT_NE(vb, 0.75f);
    a->Terminate();
    b->Terminate();
    delete a;
    delete b;
}

// The caller's whole sequence: bind, initialise, play, terminate, delete, close. Nothing the
// engine started may outlive it.
TEST(ProcessorLibraryLifecycle, LeavesNoThreadBehind)
{
    // Runtimes that start a helper thread with the first thread of the process (ThreadSanitizer)
    // do so now, before the baseline.
    std::thread([] {}).join();
    const std::size_t before = ThreadCount();
    {
        Quorvel::DynamicLibrary library;
        ASSERT_TRUE(library.Load(kLibraryPath)) << library.GetLastError();
        auto get = library.GetFunction<GetProcessorFactoryFunction>(kGetProcessorFactorySymbol);
        IProcessorFactory* factory = get();
        auto* processor = static_cast<IProcessor_V9*>(factory->CreateProcessor());
        ASSERT_NE(processor, nullptr);
        EXPECT_GT(ThreadCount(), before) << "the test instrument's sample loader runs";

        Quorvel::test::RecordingHandler handler;
        EXPECT_TRUE(processor->SetHost(&handler));
        const uint32_t count = processor->GetInfo()->mParameterNumber;
        ASSERT_GT(count, 0u);
        std::set<std::string> names;
        for (uint32_t index = 0; index < count; ++index)
        {
            ParameterInfo info;
            int32_t id = -1;
            ASSERT_TRUE(processor->GetParameterInfo(index, &id, &info)) << index;
            EXPECT_TRUE(names.insert(info.mName).second) << info.mName;
        }
        const float rate = 48000.0f;
        Info_V6 info = *processor->GetInfoV6();
        info.mLatency = processor->GetInternalBlockSize(rate);
        *processor->GetInfoV6() = info;
        EXPECT_EQ(processor->GetLatency(), 48u);
        EXPECT_TRUE(processor->Initialize(&rate));

        processor->SetParameter(Quorvel::test::TestInstrument::kEq + 1, 0.8f);
        Quorvel::test::BlockHost host(*processor);
        host.SetSampleRate(rate);
        host.Block(48, {{0x90, 69, 127}});
        while (host.Left().size() < 32768)
            host.Block(48);
        Quorvel::test::Spectrum spectrum(host.Left().data() + 8192, 16384, rate);
        EXPECT_GT(spectrum.Magnitude(440.0), 20.0 * spectrum.Magnitude(466.16));
        EXPECT_FALSE(processor->GetLoadingState());
        processor->FinishPendingLoads();
        EXPECT_TRUE(handler.mLines.empty());

        EXPECT_TRUE(processor->Terminate());
        delete processor;
        delete factory;
        library.Close();
    }
    EXPECT_EQ(ThreadCount(), before);
}

} // namespace
