#pragma once

// Shared pieces of the engine-handler tests: a log capture for the hosting categories and the
// fake engine libraries opened and configured the way the plug-in meets a real engine.

#include "basictools/CLog.h"
#include "basictools/DynamicLibrary.h"
#include "support/TempFolder.h"
#include "tests/wrapperlib/QuorvelProcessor/engine/FakeEngine.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace Quorvel::test {

// Switches the log on (into a file) for the scope and keeps every line written.
class HandlerLogCapture : public CLog::Output
{
public:
    HandlerLogCapture()
    {
        const std::string log = (mFolder.Path() / "log.txt").string();
        const std::string conf = mFolder
                                     .WriteText("log.conf", "OutputFile " + log +
                                                                "\nLogInRelease 1\nLogOutputColors 0\nprocess debug\n"
                                                                "external debug\ninit debug\ninternal debug\n"
                                                                "parameters debug\ntiming debug\nmidi debug\n")
                                     .string();
        CLog::AttachClient([conf] { return conf; });
        CLog::Instance()->SetOutput(this);
    }
    ~HandlerLogCapture() override
    {
        CLog::Instance()->SetOutput(nullptr);
        CLog::DetachClient();
    }
    HandlerLogCapture(const HandlerLogCapture&) = delete;
    HandlerLogCapture& operator=(const HandlerLogCapture&) = delete;

    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }

    // Lines holding `text` (and, when given, written at `level` under `category`).
    std::vector<std::string> Matching(const std::string& text, const std::string& category = {},
                                      int level = -1) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::string> found;
        for (const auto& line : mLines)
        {
            if (line.find(text) == std::string::npos)
                continue;
            if (!category.empty() && line.find("| " + category + " ") == std::string::npos)
                continue;
            if (level >= 0 && line.find("| " + std::string(CLog::LevelName(level)) + " ") == std::string::npos &&
                line.find("| " + std::string(CLog::LevelName(level)) + "|") == std::string::npos)
                continue;
            found.push_back(line);
        }
        return found;
    }
    std::size_t Count(const std::string& text) const { return Matching(text).size(); }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

private:
    TempFolder mFolder{"harlowe_handler_log_"};
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

// One fake engine library, opened for configuration; LoadPlugIn opens the same image again.
class FakeEngineLibrary
{
public:
    explicit FakeEngineLibrary(const char* path) : mPath(path)
    {
        EXPECT_TRUE(mLibrary.Load(mPath)) << mLibrary.GetLastError();
        auto get = mLibrary.GetFunction<FakeEngineConfig* (*)()>("GetFakeEngineConfig");
        EXPECT_NE(get, nullptr);
        mConfig = get != nullptr ? get() : &mFallback;
        *mConfig = FakeEngineConfig{};
    }
    FakeEngineConfig& Config() { return *mConfig; }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
    DynamicLibrary mLibrary;
    FakeEngineConfig mFallback;
    FakeEngineConfig* mConfig = nullptr;
};

// The loaded factories of a fake engine, released (before the library) when the scope ends.
struct LoadedFactories
{
    explicit LoadedFactories(const std::string& path) : mPair(WrapperLib::PlugInHandler::LoadPlugIn(mLibrary, path)) {}
    ~LoadedFactories()
    {
        delete mPair.mPreProcessorFactory;
        delete mPair.mProcessorFactory;
    }
    LoadedFactories(const LoadedFactories&) = delete;
    LoadedFactories& operator=(const LoadedFactories&) = delete;

    DynamicLibrary mLibrary;
    WrapperLib::FactoryPair mPair;
};

inline FakeProcessor& Fake(const WrapperLib::PlugInHandler& handler)
{
    return *static_cast<FakeProcessor*>(handler.GetProcessor());
}

} // namespace Quorvel::test
