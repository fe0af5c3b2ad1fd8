// Opening engine libraries and obtaining their factories.
#include "tests/wrapperlib/QuorvelProcessor/HandlerTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Quorvel;
using namespace Quorvel::test;
using WrapperLib::PlugInHandler;

TEST(PlugInHandlerLoading, FullLibraryGivesBothFactoriesAndLogsTheirTexts)
{
    HandlerLogCapture log;
    FakeEngineLibrary engine(HARLOWE_FAKE_ENGINE_FULL_PATH);
    engine.Config().mPreParameterCount = 3;
    {
        LoadedFactories loaded(engine.Path());
        ASSERT_NE(loaded.mPair.mProcessorFactory, nullptr);
        ASSERT_NE(loaded.mPair.mPreProcessorFactory, nullptr);
        EXPECT_STREQ(loaded.mPair.mProcessorFactory->mName, "Fake Engine");
        EXPECT_EQ(engine.Config().mFactoriesAlive, 2);
        EXPECT_TRUE(loaded.mLibrary.IsLoaded());
    }
    EXPECT_EQ(engine.Config().mFactoriesAlive, 0);
    EXPECT_EQ(log.Matching("Loading PlugIn " + engine.Path() + "...", "process", CLog::kNotice).size(), 1u);
    for (const char* line : {"Loaded.", "Factory Create Ptr found.", "Factory loaded", " -- Version : 2.3.4",
                             " -- Vendor  : Quorvel", " -- Name    : Fake Engine"})
        EXPECT_EQ(log.Matching(line, "process", CLog::kInfo).size(), 1u) << line;
}

TEST(PlugInHandlerLoading, LibraryWithoutPreProcessorEntryLoadsNormally)
{
    FakeEngineLibrary engine(HARLOWE_FAKE_ENGINE_PLAIN_PATH);
    LoadedFactories loaded(engine.Path());
    EXPECT_NE(loaded.mPair.mProcessorFactory, nullptr);
    EXPECT_EQ(loaded.mPair.mPreProcessorFactory, nullptr);
}

TEST(PlugInHandlerLoading, NullProcessorFactoryReleasesThePreProcessorFactory)
{
    HandlerLogCapture log;
    FakeEngineLibrary engine(HARLOWE_FAKE_ENGINE_FULL_PATH);
    engine.Config().mPreParameterCount = 3;
    engine.Config().mNullProcessorFactory = true;
    LoadedFactories loaded(engine.Path());
    EXPECT_EQ(loaded.mPair.mProcessorFactory, nullptr);
    EXPECT_EQ(loaded.mPair.mPreProcessorFactory, nullptr);
    EXPECT_EQ(engine.Config().mFactoriesAlive, 0);
    EXPECT_EQ(log.Matching("ERROR : Factory could not be created", "process", CLog::kError).size(), 1u);
}

struct LoadFailure
{
    const char* name;
    std::string path;
    const char* message;
};

class PlugInHandlerLoadFailure : public testing::TestWithParam<LoadFailure>
{
};

TEST_P(PlugInHandlerLoadFailure, GivesNoFactoryAndSaysWhy)
{
    HandlerLogCapture log;
    LoadedFactories loaded(GetParam().path);
    EXPECT_EQ(loaded.mPair.mProcessorFactory, nullptr);
    EXPECT_EQ(loaded.mPair.mPreProcessorFactory, nullptr);
    const auto lines = log.Matching(GetParam().message, "process", CLog::kError);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(GetParam().path), std::string::npos);
}

TEST(PlugInHandlerLoading, FactoryEntryMissingNamesTheLoaderError)
{
    HandlerLogCapture log;
    LoadedFactories loaded(HARLOWE_FAKE_ENGINE_NOFACTORY_PATH);
    EXPECT_EQ(loaded.mPair.mProcessorFactory, nullptr);
    const auto lines = log.Matching("Factory Create Error : ", "process", CLog::kError);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("GetProcessorFactory"), std::string::npos) << lines[0];
}

TEST(PlugInHandlerLoading, ReloadClosesThePreviousLibrary)
{
    DynamicLibrary library;
    const auto first = PlugInHandler::LoadPlugIn(library, HARLOWE_FAKE_ENGINE_PLAIN_PATH);
    delete first.mProcessorFactory;
    void* firstHandle = library.GetHandle();
    const auto second = PlugInHandler::LoadPlugIn(library, "/nonexistent/libengine.so");
    EXPECT_EQ(second.mProcessorFactory, nullptr);
    EXPECT_NE(firstHandle, nullptr);
    EXPECT_FALSE(library.IsLoaded());
}

TempFolder& Folder()
{
    static TempFolder folder("harlowe_loading_");
    return folder;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlugInHandlerLoadFailure,
    testing::Values(LoadFailure{"MissingFile", "/nonexistent/folder/libharloweProcessor.so",
                                "Library not found - Path = "},
                    LoadFailure{"NotALibrary", Folder().WriteText("libbroken.so", "not an ELF file").string(),
                                "Library not loaded - Path = "}),
    [](const testing::TestParamInfo<LoadFailure>& info) { return std::string(info.param.name); });

} // namespace
