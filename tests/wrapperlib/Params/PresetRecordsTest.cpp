#include "wrapperlib/src/Params/ISamplesManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Params/VersionnedPresetConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace Quorvel::WrapperLib {
namespace {

using JuceQuorvelLib::PresetData;
using JuceQuorvelLib::PresetDataId;

PresetData MultiPreset()
{
    PresetData preset;
    preset.mId.mName = "Multi";
    preset.mParameters["Volume"] = 0.5f;
    preset.mData["Sample"] = "abc";
    for (const char* name : {"Part A", "Part B"}) {
        PresetDataId part;
        part.mName = name;
        preset.mSlotIds.push_back(part);
    }
    return preset;
}

// Records what it was handed.
class RecordingConverter : public VersionnedPresetConverter
{
public:
    unsigned Convert(PresetConversionContext& context) override
    {
        mPrefix = context.mSlotPrefix;
        mSlot = context.mSlot;
        mSlotName = context.mSlotId.mName;
        mCallerData = context.mCallerData;
        mDescriptors = &context.mDescriptors;
        context.mPreset.mParameters["Converted"] = 1.0f;
        return 7;
    }
    std::string mPrefix;
    std::uint32_t mSlot = 99;
    std::string mSlotName;
    const void* mCallerData = nullptr;
    const ParameterDescriptors* mDescriptors = nullptr;
};

constexpr std::uint32_t kInstrument = 999100;

TEST(VersionnedPresetConverter, DefaultConvertsNothing)
{
    InstrumentParamDescArray::AddInstrument(kInstrument);
    for (std::uint32_t slot : {0u, 1u, 2u}) {
        PresetData preset = MultiPreset();
        EXPECT_EQ(ConvertPreset(VersionnedPresetConverter::GetDefault(), preset, slot, nullptr, kInstrument), 0u);
        EXPECT_EQ(preset.mParameters, MultiPreset().mParameters);
        EXPECT_EQ(preset.mData, MultiPreset().mData);
        EXPECT_EQ(preset.mId, MultiPreset().mId);
    }
}

TEST(VersionnedPresetConverter, ContextOfEachSlot)
{
    InstrumentParamDescArray::AddInstrument(kInstrument);
    const int callerData = 0;
    RecordingConverter converter;
    PresetData preset = MultiPreset();
    EXPECT_EQ(ConvertPreset(converter, preset, 0, &callerData, kInstrument), 7u);
    EXPECT_EQ(converter.mPrefix, "");
    EXPECT_EQ(converter.mSlotName, "Multi");
    EXPECT_EQ(converter.mCallerData, &callerData);
    EXPECT_EQ(converter.mDescriptors, &InstrumentParamDescArray::GetInstrumentDescriptors(kInstrument));
    EXPECT_EQ(preset.mParameters.at("Converted"), 1.0f) << "the converter works on the caller's preset";

    EXPECT_EQ(ConvertPreset(converter, preset, 2, nullptr, kInstrument), 7u);
    EXPECT_EQ(converter.mSlot, 2u);
    EXPECT_EQ(converter.mPrefix, "_Slot2_");
    EXPECT_EQ(converter.mSlotName, "Part B");
}

TEST(VersionnedPresetConverter, UnknownInstrumentOrPartIsRefused)
{
    InstrumentParamDescArray::AddInstrument(kInstrument);
    RecordingConverter converter;
    PresetData preset = MultiPreset();
    EXPECT_THROW(ConvertPreset(converter, preset, 0, nullptr, 999199), std::out_of_range);
    EXPECT_THROW(ConvertPreset(converter, preset, 3, nullptr, kInstrument), std::out_of_range);
    EXPECT_EQ(converter.mSlot, 99u) << "the converter was not called";
}

TEST(AudioSample, LayoutAndConstruction)
{
    using AudioSample = ISamplesManager::AudioSample;
    EXPECT_EQ(offsetof(AudioSample, mLength), 256u);
    EXPECT_EQ(offsetof(AudioSample, mFirst), 264u);
    EXPECT_EQ(offsetof(AudioSample, mSecond), 268u);

    const AudioSample unset("", -1, -1);
    EXPECT_EQ(std::string(unset.mPath, unset.mPath + 256), std::string(256, '\0'));
    EXPECT_EQ(unset.mLength, 0u);
    EXPECT_EQ(unset.mFirst, -1);
    EXPECT_EQ(unset.mSecond, -1);

    const std::string longPath(300, 'p');
    const AudioSample cut(longPath, 3, 4);
    EXPECT_EQ(std::string(cut.mPath), longPath.substr(0, 255));
    EXPECT_EQ(cut.mPath[255], '\0');
    EXPECT_EQ(cut.mLength, 255u);

    const AudioSample sample("Factory/Piano.wav", 12, -1);
    EXPECT_EQ(std::string(sample.mPath), "Factory/Piano.wav");
    EXPECT_EQ(sample.mLength, 17u);
    EXPECT_EQ(sample.mPath[17], '\0');
    EXPECT_EQ(sample.mPath[255], '\0');

    // The record travels as a parameter's data block, byte for byte.
    const ParamValue value(&sample, sizeof(sample));
    AudioSample back("", 0, 0);
    std::memcpy(&back, value.GetData(), sizeof(back));
    EXPECT_EQ(std::string(back.mPath), "Factory/Piano.wav");
    EXPECT_EQ(back.mFirst, 12);
}

// The stored form: the portable archive's header and preamble, the 256 path bytes, then the
// three integers as count byte and magnitude (least significant first, negative counts for
// negative values).
TEST(AudioSample, SerializedBytes)
{
    using AudioSample = ISamplesManager::AudioSample;
    const std::string header = std::string("\x01\x16", 2) + "serialization::archive" + std::string("\x01\x0A\x00", 3);
    const std::string preamble(2, '\0');

    struct Case
    {
        const char* label;
        AudioSample sample;
        std::string tail; // after the path bytes
    };
    AudioSample wide("w", 0, 0);
    wide.mLength = 256; // never made by the constructor, still written with the fewest bytes
    const Case cases[] = {
        {"empty record", AudioSample("", -1, -1), std::string("\x00\xFF\x01\xFF\x01", 5)},
        {"relative path in root 2", AudioSample(std::string(30, 'a'), 0, 2), std::string("\x01\x1E\x00\x01\x02", 5)},
        {"full path", AudioSample("/x/y.wav", 0, -1), std::string("\x01\x08\x00\xFF\x01", 5)},
        {"longest path", AudioSample(std::string(300, 'p'), 0, 300), std::string("\x01\xFF\x00\x02\x2C\x01", 6)},
        {"two-byte length", wide, std::string("\x02\x00\x01\x00\x00", 5)},
    };
    for (const auto& c : cases)
    {
        const std::string bytes = AudioSample::SerializeToString(c.sample);
        const std::string path(c.sample.mPath, c.sample.mPath + AudioSample::kPathSize);
        EXPECT_EQ(bytes, header + preamble + path + c.tail) << c.label;
        EXPECT_EQ(bytes.size(), 27u + 2u + 256u + c.tail.size()) << c.label;
    }
}

} // namespace
} // namespace Quorvel::WrapperLib
