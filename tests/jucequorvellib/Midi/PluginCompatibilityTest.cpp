#include "jucequorvellib/src/Midi/PluginCompatibility.h"

#include "MidiTestSupport.h"

#include <nlohmann/json.hpp>

namespace Quorvel::test {
namespace {

using JuceQuorvelLib::PluginCompatibility;
using namespace Steinberg;

constexpr const char* kGolden =
    R"([{"New": "51756F72504E445448524C5750726F63","Old": ["56535448524C576861726C6F77650000"]}])";

// A host stream that keeps what is written, or answers a fixed error.
class RecordingStream : public IBStream
{
public:
    explicit RecordingStream(tresult writeResult = kResultOk) : mWriteResult(writeResult) {}
    virtual ~RecordingStream() = default;

    tresult PLUGIN_API queryInterface(const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read(void*, int32, int32*) override { return kResultFalse; }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        ++mWrites;
        if (mWriteResult != kResultOk)
            return mWriteResult;
        mBytes.append(static_cast<const char*>(buffer), static_cast<std::size_t>(numBytes));
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kResultFalse; }
    tresult PLUGIN_API tell(int64*) override { return kResultFalse; }

    std::string mBytes;
    int mWrites = 0;

private:
    tresult mWriteResult;
};

// Holds the reference that creation hands out.
struct CompatibilityObject
{
    CompatibilityObject() : face(static_cast<IPluginCompatibility*>(PluginCompatibility::createInstance(nullptr))) {}
    ~CompatibilityObject() { EXPECT_EQ(face->release(), 0u); }
    IPluginCompatibility* face;
};

TEST(PluginCompatibility, WritesTheGoldenTextOnceWithoutATerminatingZero)
{
    for (int instance = 0; instance < 2; ++instance) {
        CompatibilityObject object;
        for (int call = 0; call < 2; ++call) {
            RecordingStream stream;
            EXPECT_EQ(object.face->getCompatibilityJSON(&stream), kResultOk);
            EXPECT_EQ(stream.mBytes, kGolden);
            EXPECT_EQ(stream.mWrites, 1);
        }
    }
}

TEST(PluginCompatibility, TheTextIsStrictJson)
{
    const auto json = nlohmann::json::parse(PluginCompatibility::CompatibilityJSON());
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0].at("New"), "51756F72504E445448524C5750726F63");
    ASSERT_TRUE(json[0].at("Old").is_array());
    EXPECT_EQ(json[0].at("Old"), nlohmann::json::array({"56535448524C576861726C6F77650000"}));
}

TEST(PluginCompatibility, StreamFailuresAreLoggedAndAnswered)
{
    MidiLogCapture log;
    CompatibilityObject object;
    EXPECT_EQ(object.face->getCompatibilityJSON(nullptr), kResultFalse);
    EXPECT_TRUE(log.Contains("[VST2 -> VST3] Failed to open the stream"));

    RecordingStream failing(kInternalError);
    EXPECT_EQ(object.face->getCompatibilityJSON(&failing), kInternalError);
    EXPECT_TRUE(log.Contains("[VST2 -> VST3] Failed to write into the stream"));
}

TEST(PluginCompatibility, AnswersOnlyItsOwnInterfaces)
{
    CompatibilityObject object;
    EXPECT_EQ(FUID::fromTUID(IPluginCompatibility::iid.toTUID()), FUID(0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6));

    for (const FUID& iid : {FUnknown::iid, IPluginCompatibility::iid}) {
        void* result = nullptr;
        EXPECT_EQ(object.face->queryInterface(iid.toTUID(), &result), kResultOk);
        EXPECT_EQ(result, object.face);
        EXPECT_EQ(object.face->release(), 1u) << "the query added one reference";
    }
    for (const FUID& iid : {FUID(FObject::iid), FUID(IBStream::iid)}) {
        void* result = reinterpret_cast<void*>(1);
        EXPECT_EQ(object.face->queryInterface(iid.toTUID(), &result), kNoInterface);
        EXPECT_EQ(result, nullptr);
    }
    EXPECT_EQ(object.face->addRef(), 2u);
    EXPECT_EQ(object.face->release(), 1u);
}

struct OldIdCase
{
    const char* name;
    const char* product;
    const char* expected;
};

class OldIdentifier : public testing::TestWithParam<OldIdCase>
{
};

TEST_P(OldIdentifier, UsesTheFirstNineLowerCasedBytesOfTheName)
{
    EXPECT_EQ(PluginCompatibility::OldIdentifier("HRLW", GetParam().product), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, OldIdentifier,
                         testing::Values(OldIdCase{"SevenLetters", "Harlowe", "56535448524C576861726C6F77650000"},
                                         OldIdCase{"CutAfterNine", "HarloweStage", "56535448524C576861726C6F77657374"},
                                         OldIdCase{"UpperCaseLowered", "ABC", "56535448524C57616263000000000000"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Quorvel::test
