// Binding a processor: parameter tables, the info copy per interface version, set-up for a
// sample rate, termination, and the engine's log and dump callbacks.
#include "basictools/CException.h"
#include "tests/wrapperlib/QuorvelProcessor/HandlerTestSupport.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using namespace Quorvel;
using namespace Quorvel::test;
using WrapperLib::PlugInHandler;

// A handler over the fake engine library, configured before the handler is made.
class BoundHandler : public testing::Test
{
protected:
    BoundHandler() : mEngine(HARLOWE_FAKE_ENGINE_PLAIN_PATH) {}

    PlugInHandler& Make()
    {
        mFactories = std::make_unique<LoadedFactories>(mEngine.Path());
        mHandler = std::make_unique<PlugInHandler>("Fake Engine", 92, mFactories->mPair.mProcessorFactory, nullptr);
        return *mHandler;
    }
    void TearDown() override
    {
        mHandler.reset();
        mFactories.reset();
    }

    HandlerLogCapture mLog;
    FakeEngineLibrary mEngine;
    std::unique_ptr<LoadedFactories> mFactories;
    std::unique_ptr<PlugInHandler> mHandler;
};

TEST_F(BoundHandler, DuplicateNamesAreAllReadThenThrow)
{
    mEngine.Config().mParameterCount = 8;
    mEngine.Config().mNames = {{5, "Volume"}, {6, "Volume"}};
    PlugInHandler& handler = Make();
    EXPECT_THROW(handler.InitProcessor(false), CException);
    EXPECT_FALSE(handler.IsInitialized());
    EXPECT_EQ(handler.GetNameMap().at("Volume"), 6);
    EXPECT_EQ(handler.GetParameterMap(0).count(5), 1u);
    EXPECT_EQ(handler.GetParameterMap(0).count(6), 1u);
    EXPECT_EQ(handler.GetParameterMap(0).size(), 8u);
    EXPECT_EQ(mLog.Matching("Duplicate param name: Volume, idx: 6, paramId:6", "process", CLog::kError).size(), 1u);
}

TEST_F(BoundHandler, DuplicateIdsKeepTheLaterRecord)
{
    mEngine.Config().mParameterCount = 3;
    mEngine.Config().mIds = {{2, 1}};
    mEngine.Config().mNames = {{2, "Later"}};
    PlugInHandler& handler = Make();
    ASSERT_TRUE(handler.InitProcessor(false));
    EXPECT_EQ(handler.GetParameterMap(0).size(), 2u);
    EXPECT_STREQ(handler.GetParameterMap(0).at(1).mName, "Later");
    EXPECT_EQ(mLog.Matching("Duplicate param id: 1 for param: Later, idx: 2", "process", CLog::kError).size(), 1u);
}

TEST_F(BoundHandler, ZeroParametersBindWithTheConditionMessage)
{
    mEngine.Config().mParameterCount = 0;
    PlugInHandler& handler = Make();
    EXPECT_TRUE(handler.InitProcessor(false));
    EXPECT_EQ(mLog.Matching("Condition failed  => inProcessor.GetInfo().mParameterNumber != 0\nin file : "
                            "PlugInHandler:188\nERROR : inProcessor.GetInfo().mParameterNumber empty !")
                  .size(),
              1u);
}

TEST_F(BoundHandler, FullEngineParameterTable)
{
    mEngine.Config().mParameterCount = 2319;
    mEngine.Config().mDiscrete = {{7, 3}};
    PlugInHandler& handler = Make();
    ASSERT_TRUE(handler.InitProcessor(false));
    const auto& map = handler.GetParameterMap(0);
    ASSERT_EQ(map.size(), 2319u);
    EXPECT_EQ(map.count(0), 1u);
    EXPECT_EQ(map.count(2318), 1u);
    EXPECT_EQ(map.count(2319), 0u);
    EXPECT_FALSE(handler.AreAllParamsContinuous());
    EXPECT_EQ(handler.GetDiscreteValueCount(7), 3);
    EXPECT_EQ(handler.GetDiscreteValueCount(8), 0);
}

TEST_F(BoundHandler, RefusedHostOrParameterFailsTheBinding)
{
    mEngine.Config().mRefuseHost = true;
    EXPECT_FALSE(Make().InitProcessor(false));
    EXPECT_EQ(mLog.Matching("Processor init failed", "process", CLog::kError).size(), 1u);

    mEngine.Config().mRefuseHost = false;
    mEngine.Config().mFailInfoAtIndex = 2;
    PlugInHandler& handler = Make();
    EXPECT_FALSE(handler.InitProcessor(false));
    EXPECT_FALSE(handler.IsInitialized());
    EXPECT_EQ(mLog.Matching("ERROR : Processor Parameters info can not be accessed for idx 2").size(), 1u);
}

TEST_F(BoundHandler, HandlerWithoutProcessorRefusesEverything)
{
    PlugInHandler handler("none", 0, nullptr, nullptr);
    EXPECT_FALSE(handler.HasProcessor());
    EXPECT_FALSE(handler.InitProcessor(false));
    EXPECT_EQ(mLog.Matching("Processor has not been initialized", "process", CLog::kError).size(), 1u);
    const float rate = 44100.0f;
    EXPECT_FALSE(handler.Init(&rate));
    EXPECT_EQ(mLog.Matching("PlugInHandler : audio engine not yet initialized", "init", CLog::kError).size(), 1u);
    float value = 0.0f;
    std::uint32_t size = 0;
    EXPECT_FALSE(handler.GetParameter(0, value));
    EXPECT_FALSE(handler.SetParameterData(0, nullptr, size));
    EXPECT_FALSE(handler.GetParameterData(0, nullptr, size));
    WrapperLib::ParamDescriptor descriptor;
    descriptor.mPlugInsBinding = 0;
    EXPECT_FALSE(handler.SetParameter(descriptor, 0.5f));
}

// What the info copy holds for each interface version.
struct InfoCase
{
    std::uint32_t version;
    bool legacy;
    std::uint32_t copiedVersion, feedback, blockSize, aux, midiFlag, ports;
    float minRate, maxRate;
};

class InfoCopy : public BoundHandler, public testing::WithParamInterface<InfoCase>
{
};

TEST_P(InfoCopy, HoldsWhatTheVersionProvides)
{
    const InfoCase& c = GetParam();
    FakeEngineConfig& config = mEngine.Config();
    config.mVersion = c.version;
    config.mParameterCount = 5;
    config.mInputs = 1;
    config.mFeedback = 2;
    config.mInternalBlockSize = 40;
    config.mAux = 2;
    config.mOutgoingMidiFlag = 1;
    config.mMidiPorts = 3;
    PlugInHandler& handler = Make();
    ASSERT_TRUE(handler.InitProcessor(c.legacy));
    const Processor::Info_V6& info = handler.GetInfo();
    EXPECT_EQ(info.mParameterNumber, 5u);
    EXPECT_EQ(info.mOutputChannels, 2u);
    EXPECT_EQ(info.mInputChannels, 1u);
    EXPECT_EQ(info.mVersion, c.copiedVersion);
    EXPECT_EQ(info.mAdditionalOutputChannels, c.feedback);
    EXPECT_EQ(info.mLatency, c.blockSize);
    EXPECT_EQ(info.mAdditionalInputChannels, c.aux);
    EXPECT_EQ(info.mOptionFlag, c.midiFlag);
    EXPECT_EQ(info.mMidiOutputPorts, c.ports);
    EXPECT_EQ(info.mMinSampleRate, c.minRate);
    EXPECT_EQ(info.mMaxSampleRate, c.maxRate);
    EXPECT_EQ(handler.GetFeedbackBufferCount(), c.feedback);
    for (std::size_t k = 0; k < handler.GetFeedbackBufferCount(); ++k)
        EXPECT_EQ(handler.GetFeedbackBuffers()[k][4095], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Versions, InfoCopy,
                         testing::Values(InfoCase{1, false, 0, 0, 0, 0, 0, 0, 44100.0f, 384000.0f},
                                         InfoCase{2, false, 2, 2, 40, 0, 0, 0, 44100.0f, 384000.0f},
                                         InfoCase{3, false, 3, 2, 40, 0, 0, 0, 44100.0f, 384000.0f},
                                         InfoCase{4, false, 4, 2, 40, 2, 0, 0, 44100.0f, 384000.0f},
                                         InfoCase{5, false, 5, 2, 40, 2, 1, 0, 44100.0f, 384000.0f},
                                         InfoCase{6, false, 6, 2, 40, 2, 1, 3, 44100.0f, 384000.0f},
                                         InfoCase{8, false, 8, 2, 40, 2, 1, 3, 44100.0f, 384000.0f},
                                         InfoCase{9, false, 9, 2, 40, 2, 1, 3, 22050.0f, 96000.0f},
                                         InfoCase{9, true, 0, 0, 0, 0, 0, 0, 44100.0f, 384000.0f},
                                         InfoCase{12, false, 0, 0, 0, 0, 0, 0, 44100.0f, 384000.0f}),
                         [](const testing::TestParamInfo<InfoCase>& info) {
                             return "V" + std::to_string(info.param.version) + (info.param.legacy ? "Legacy" : "");
                         });

// Init asks the processor for its internal block size and, from version 4, writes it back.
struct WriteBackCase
{
    std::uint32_t version;
    bool writesBack;
};

class InfoWriteBack : public BoundHandler, public testing::WithParamInterface<WriteBackCase>
{
};

TEST_P(InfoWriteBack, ReachesTheProcessorRecordFromVersionFour)
{
    mEngine.Config().mVersion = GetParam().version;
    mEngine.Config().mInternalBlockSize = 48;
    PlugInHandler& handler = Make();
    ASSERT_TRUE(handler.InitProcessor(false));
    // The engine's record still says 48; make it differ to see what Init writes.
    Fake(handler).InfoV3().mLatency = 1;
    Fake(handler).InfoV4().mLatency = 1;
    Fake(handler).InfoV5().mLatency = 1;
    Fake(handler).GetInfoV6()->mLatency = 1;
    const float rate = 48000.0f;
    EXPECT_TRUE(handler.Init(&rate));
    EXPECT_EQ(handler.GetRebufferizer().GetInternalBlockSize(), 48u);
    const auto* record = static_cast<const Processor::Info_V2*>(Fake(handler).GetInfo());
    EXPECT_EQ(record->mLatency, GetParam().writesBack ? 48u : 1u);
    EXPECT_EQ(Fake(handler).mCalls.back(), "Initialize 48000");
    EXPECT_EQ(mLog.Matching("Changed rebufferized buffer size to 48 samples", "process", CLog::kNotice).size(), 1u);
    EXPECT_EQ(mLog.Matching("SetUpProcessing to audio engine, samplerate=48000", "process", CLog::kNotice).size(), 1u);
    if (GetParam().version >= 6 && GetParam().version < 9)
    {
        EXPECT_EQ(Fake(handler).GetInfoV6()->mMinSampleRate, 22050.0f) << "the engine's own rates stay";
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, InfoWriteBack,
                         testing::Values(WriteBackCase{2, false}, WriteBackCase{3, false}, WriteBackCase{4, true},
                                         WriteBackCase{5, true}, WriteBackCase{7, true}, WriteBackCase{9, true}),
                         [](const testing::TestParamInfo<WriteBackCase>& info) {
                             return "V" + std::to_string(info.param.version);
                         });

TEST_F(BoundHandler, BlockSizeAboveTheMaximumIsRefusedBeforeTheEngineHearsOfIt)
{
    mEngine.Config().mInternalBlockSize = 44;
    PlugInHandler& handler = Make();
    ASSERT_TRUE(handler.InitProcessor(false));
    const float rate = 44100.0f;
    ASSERT_TRUE(handler.Init(&rate));
    mEngine.Config().mInternalBlockSize = 4096;
    const float high = 192000.0f;
    EXPECT_FALSE(handler.Init(&high));
    EXPECT_EQ(mLog.Matching("New buffer size (4096) is bigger than max allowed (4096)", "process", CLog::kError).size(),
              1u);
    EXPECT_EQ(handler.GetRebufferizer().GetInternalBlockSize(), 44u);
    EXPECT_EQ(handler.GetInfo().mLatency, 44u);
    EXPECT_EQ(Fake(handler).GetInfoV6()->mLatency, 44u);
    EXPECT_EQ(Fake(handler).mCalls.back(), "Initialize 44100");
}

TEST_F(BoundHandler, LegacyProcessorHasNoSubBlocks)
{
    mEngine.Config().mVersion = 1;
    PlugInHandler& handler = Make();
    ASSERT_TRUE(handler.InitProcessor(false));
    const float rate = 44100.0f;
    EXPECT_TRUE(handler.Init(&rate));
    EXPECT_EQ(mLog.Count("Changed rebufferized buffer size"), 0u);
    EXPECT_EQ(mLog.Count("SetUpProcessing to audio engine, samplerate=44100"), 1u);
}

TEST_F(BoundHandler, TerminateTwiceReportsTheSecond)
{
    PlugInHandler& handler = Make();
    ASSERT_TRUE(handler.InitProcessor(false));
    EXPECT_TRUE(handler.Terminate());
    EXPECT_FALSE(handler.IsInitialized());
    EXPECT_TRUE(handler.GetParameterMap(0).empty());
    EXPECT_FALSE(handler.Terminate());
    EXPECT_EQ(mLog.Matching("ERROR : Handler is not initialized, always call initialize first", "process", CLog::kError)
                  .size(),
              1u);
}

TEST_F(BoundHandler, RefusedTerminateKeepsTheHandlerBound)
{
    mEngine.Config().mRefuseTerminate = true;
    PlugInHandler& handler = Make();
    ASSERT_TRUE(handler.InitProcessor(false));
    EXPECT_FALSE(handler.Terminate());
    EXPECT_TRUE(handler.IsInitialized());
}

TEST_F(BoundHandler, ThrowingEngineNeverEndsTheHost)
{
    mEngine.Config().mThrowOnTerminate = true;
    PlugInHandler& handler = Make();
    ASSERT_TRUE(handler.InitProcessor(false));
    EXPECT_FALSE(handler.Terminate());
    mHandler.reset(); // the destructor terminates again, and survives
    EXPECT_EQ(mLog.Matching("engine refuses to stop", "process", CLog::kError).size(), 2u);
    EXPECT_EQ(mLog.Matching("Dtor (call terminate) for plugins Fake Engine...", "process", CLog::kInfo).size(), 1u);
}

TEST_F(BoundHandler, ForwardingReachesTheProcessorWithItsIds)
{
    PlugInHandler& handler = Make();
    ASSERT_TRUE(handler.InitProcessor(false));
    WrapperLib::ParamDescriptor descriptor;
    descriptor.mPlugInsBinding = 2;
    EXPECT_TRUE(handler.SetParameter(descriptor, 0.75f));
    float value = 0.0f;
    EXPECT_TRUE(handler.GetParameter(2, value));
    EXPECT_EQ(value, 0.75f);
    std::uint32_t size = 3;
    EXPECT_TRUE(handler.SetParameterData(1, "abc", size));
    EXPECT_EQ(Fake(handler).mCalls.back(), "SetData 1 abc");
    EXPECT_FALSE(handler.GetParameter(99, value));
}

struct LogKindCase
{
    std::int32_t kind;
    int level;
};

class EngineLogKind : public testing::TestWithParam<LogKindCase>
{
};

TEST_P(EngineLogKind, ChoosesTheLevel)
{
    HandlerLogCapture log;
    PlugInHandler handler("h", 0, nullptr, nullptr);
    handler.Log("engine says hello", GetParam().kind);
    EXPECT_EQ(log.Matching("engine says hello", "external", GetParam().level).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EngineLogKind,
                         testing::Values(LogKindCase{1, CLog::kWarning}, LogKindCase{2, CLog::kError},
                                         LogKindCase{0, CLog::kNotice}, LogKindCase{7, CLog::kNotice}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("Kind", p.kind); });

// The dump goes to the working directory under a name made from the clock.
class DumpFolder : public testing::Test
{
protected:
    DumpFolder() : mPrevious(std::filesystem::current_path()) { std::filesystem::current_path(mFolder.Path()); }
    ~DumpFolder() override { std::filesystem::current_path(mPrevious); }

    std::vector<std::filesystem::path> Files() const
    {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path()))
            files.push_back(entry.path());
        return files;
    }

    TempFolder mFolder{"harlowe_dump_"};
    std::filesystem::path mPrevious;
    HandlerLogCapture mLog;
};

TEST_F(DumpFolder, WritesTheTextUpToItsEndOrSize)
{
    PlugInHandler handler("h", 0, nullptr, nullptr);
    const char bytes[] = "state=1;/../escape\0hidden";
    handler.DumpData(bytes, sizeof(bytes));
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    EXPECT_EQ(name.size() > 8 ? name.substr(name.size() - 8) : name, ".dumplog");
    EXPECT_EQ(name.find(' '), std::string::npos);
    EXPECT_EQ(name.find('\n'), std::string::npos);
    std::ifstream file(files[0], std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "state=1;/../escape");
    EXPECT_EQ(mLog.Matching("Dump data in file " + name, "external", CLog::kNotice).size(), 1u);

    handler.DumpData("abcdef", 3);
    std::ifstream again(files[0], std::ios::binary);
    std::stringstream shorter;
    shorter << again.rdbuf();
    // The same second names the same file; either way only whole dumps are ever seen.
    for (const auto& path : Files())
    {
        std::ifstream f(path, std::ios::binary);
        std::stringstream t;
        t << f.rdbuf();
        EXPECT_TRUE(t.str() == "abc" || t.str() == "state=1;/../escape") << t.str();
        EXPECT_EQ(path.extension(), ".dumplog");
    }
}

TEST_F(DumpFolder, VanishedFolderIsReported)
{
    // A working directory that no longer exists refuses every new file, whoever runs the test.
    const auto gone = mFolder.Path() / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    PlugInHandler handler("h", 0, nullptr, nullptr);
    handler.DumpData("x", 1);
    std::filesystem::current_path(mFolder.Path());
    EXPECT_EQ(mLog.Matching("File failed to open", "external", CLog::kError).size(), 1u);
    EXPECT_TRUE(Files().empty());
}

} // namespace
