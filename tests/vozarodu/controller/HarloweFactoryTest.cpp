#include "vozarodu/src/controller/HarloweFactory.h"

#include "basictools/CLog.h"
#include "platform/vst3/IPluginCompatibility.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Quorvel::VozarOdu;

namespace {

class LogLines : public Quorvel::CLog::Output
{
public:
    LogLines()
    {
        const std::string conf = mFolder.WriteText("log.conf", "LogInRelease 1\nLogOutputColors 0\ninternal debug\n").string();
        Quorvel::CLog::AttachClient([conf] { return conf; });
        Quorvel::CLog::Instance()->SetOutput(this);
    }
    ~LogLines() override
    {
        Quorvel::CLog::Instance()->SetOutput(nullptr);
        Quorvel::CLog::DetachClient();
    }
    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

private:
    Quorvel::test::TempFolder mFolder{"harlowe_factory_log_"};
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

struct ThrowingController : public Vst::EditController
{
    ThrowingController() { throw std::runtime_error("no resources"); }
};

} // namespace

TEST(HarloweFactory, RegistersTheAudioModuleThenTheCompatibilityClassWithOneRecordShape)
{
    IPluginFactory* factory = AcquireHarloweFactory();
    ASSERT_NE(factory, nullptr);
    FUnknownPtr<IPluginFactory3> factory3(factory);
    ASSERT_TRUE(factory3);
    ASSERT_EQ(factory->countClasses(), 2);

    PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Quorvel");
    EXPECT_EQ(info.flags, 16);

    PClassInfo2 module;
    PClassInfo2 compatibility;
    ASSERT_EQ(factory3->getClassInfo2(0, &module), kResultOk);
    ASSERT_EQ(factory3->getClassInfo2(1, &compatibility), kResultOk);
    EXPECT_EQ(std::memcmp(module.cid, "QuorPNDTHRLWProc", 16), 0);
    EXPECT_TRUE(FUnknownPrivate::iidEqual(compatibility.cid, IPluginCompatibility::iid));
    EXPECT_STREQ(module.category, "Audio Module Class");
    EXPECT_STREQ(compatibility.category, "Plugin Compatibility Class");
    for (const PClassInfo2* c : {&module, &compatibility})
    {
        EXPECT_EQ(c->cardinality, 2147483647);
        EXPECT_STREQ(c->name, "Harlowe");
        EXPECT_EQ(c->classFlags, 0u);
        EXPECT_STREQ(c->subCategories, "Instrument|Synth");
        EXPECT_STREQ(c->vendor, "");
        EXPECT_STREQ(c->version, "1.0.5.6366");
        EXPECT_STREQ(c->sdkVersion, "VST 3.7.5");
    }
    factory->release();
}

TEST(HarloweFactory, TheCompatibilityClassAnswersJson)
{
    IPluginFactory* factory = AcquireHarloweFactory();
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(reinterpret_cast<FIDString>(CompatibilityClassInfo().cid),
                                      reinterpret_cast<FIDString>(IPluginCompatibility::iid.toTUID()), &obj),
              kResultOk);
    auto* compatibility = static_cast<IPluginCompatibility*>(obj);
    MemoryStream stream;
    ASSERT_EQ(compatibility->getCompatibilityJSON(&stream), kResultOk);
    const std::string text(stream.getData(), static_cast<std::size_t>(stream.getSize()));
    const auto json = nlohmann::json::parse(text);
    ASSERT_TRUE(json.is_array());
    EXPECT_EQ(json[0].at("New"), "51756F72504E445448524C5750726F63");
    compatibility->release();
    factory->release();
}

TEST(HarloweFactory, AControllerThatThrowsGivesNullAndOneLogLine)
{
    LogLines log;
    EXPECT_EQ(CreateGuardedInstance<ThrowingController>(), nullptr);
    const auto lines = log.Lines();
    int matching = 0;
    for (const auto& line : lines)
        if (line.find("could not create instance of controller") != std::string::npos)
            ++matching;
    EXPECT_EQ(matching, 1);
}
