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

} // namespace
} // namespace Quorvel::WrapperLib
