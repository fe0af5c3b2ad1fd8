#pragma once

#include "basictools/CLog.h"
#include "support/TempFolder.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/QuorvelProcessor/ContentLoader.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Quorvel::test {

// Switches the log on for the scope's length (into a file, not the console, so test failures
// stay readable) and keeps the lines it writes.
class LoaderLogCapture : public CLog::Output
{
public:
    LoaderLogCapture()
    {
        const std::string log = (mFolder.Path() / "log.txt").string();
        const std::string conf =
            mFolder.WriteText("log.conf", "OutputFile " + log +
                                              "\nLogInRelease 1\nLogOutputColors 0\ndescription debug\n"
                                              "gui debug\nparameters debug\ntiming debug\n")
                .string();
        CLog::AttachClient([conf] { return conf; });
        CLog::Instance()->SetOutput(this);
    }
    ~LoaderLogCapture() override
    {
        CLog::Instance()->SetOutput(nullptr);
        CLog::DetachClient();
    }
    LoaderLogCapture(const LoaderLogCapture&) = delete;
    LoaderLogCapture& operator=(const LoaderLogCapture&) = delete;

    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }

    std::vector<std::string> Matching(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::string> found;
        for (const auto& line : mLines)
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }

private:
    TempFolder mFolder{"harlowe_loader_log_"};
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

// A description with one engine processor; the two parameters every plug-in's own description
// must declare close the host tree.
inline std::string MakeDescription(const std::string& top, const std::string& vst, const std::string& internal,
                                   const std::string& rootAttributes = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rootnode version=\"1.2.3\" " + rootAttributes + ">\n"
           "  <processor instance=\"Engine\" libname=\"harloweProcessor\" libpath=\"/opt/harlowe\"/>\n" + top +
           "  <vst>\n" + vst +
           "    <param name=\"VST3_CtrlAllSoundsOff\" automatable=\"0\"/>\n"
           "    <param name=\"VST3_CtrlAllNotesOff\" automatable=\"0\"/>\n"
           "  </vst>\n"
           "  <internal>\n" + internal + "  </internal>\n"
           "</rootnode>\n";
}

// Every test reads its files from a fresh folder into a fresh instrument id, with an empty
// processor list: contents files are read once per process and their results kept, so nothing
// may be shared between tests.
class ContentLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override { WrapperLib::ProcessorDescriptors::Instance()->Clear(); }

    static std::uint32_t NewInstrumentId()
    {
        static std::atomic<std::uint32_t> next{1000};
        return next++;
    }

    std::string Write(const std::string& relative, const std::string& text)
    {
        return mFolder.WriteText(relative, text).string();
    }

    // Reads a file through the once-per-process entry point; keeps the loader for inspection.
    int Read(const std::string& path, bool mainLoader = true, std::vector<std::string> controllerNames = {},
             const std::string& hostName = "Reaper")
    {
        mInstrument = NewInstrumentId();
        mLoader = std::make_unique<WrapperLib::ContentLoader>(mInstrument, mainLoader, std::move(controllerNames));
        return mLoader->Load(path, hostName);
    }

    int ReadText(const std::string& text, bool mainLoader = true)
    {
        return Read(Write("desc" + std::to_string(mFileCount++) + ".xml", text), mainLoader);
    }

    WrapperLib::ParameterDescriptors& Descriptors() const
    {
        return WrapperLib::InstrumentParamDescArray::GetInstrumentDescriptors(mInstrument);
    }

    const WrapperLib::ParamDescriptor& Param(const std::string& name) const
    {
        const auto id = Descriptors().FindParamIdByName(name);
        if (!id)
            throw std::runtime_error("no parameter " + name);
        return Descriptors().GetDescriptor(*id);
    }

    std::uint32_t Id(const std::string& name) const { return Descriptors().FindParamIdByName(name).value(); }

    // The "[XML] Error on parse file" line of the last failed read, or an empty text.
    std::string ParseError() const
    {
        const auto lines = mLog.Matching("[XML] Error on parse file");
        return lines.empty() ? std::string() : lines.back();
    }

    LoaderLogCapture mLog;
    TempFolder mFolder{"harlowe_loader_"};
    std::uint32_t mInstrument = 0;
    int mFileCount = 0;
    std::unique_ptr<WrapperLib::ContentLoader> mLoader;
};

} // namespace Quorvel::test
