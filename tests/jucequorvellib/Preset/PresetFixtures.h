#pragma once

#include "jucequorvellib/src/Preset/PresetArchive.h"
#include "jucequorvellib/src/Preset/PresetData.h"
#include "jucequorvellib/src/Preset/PresetSlots.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace PresetTestSupport {

using Quorvel::JuceQuorvelLib::PresetData;
using Quorvel::JuceQuorvelLib::PresetDataId;

// Everything a preset stores, as bytes: two presets with equal archives are the same preset.
inline std::string ArchiveOf(PresetData preset)
{
    std::ostringstream os;
    Quorvel::JuceQuorvelLib::SavePresetArchive(os, preset);
    return os.str();
}

inline std::string Int32Entry(int32_t value)
{
    return Quorvel::JuceQuorvelLib::EncodeDataInt32(value);
}

inline int32_t Int32Of(const std::string& entry)
{
    int32_t value = 0;
    EXPECT_TRUE(Quorvel::JuceQuorvelLib::ReadDataInt32(entry, value)) << "entry shorter than four bytes";
    return value;
}

// A user preset of one instrument with a parameter, a text entry and a hardware mapping.
inline PresetData SinglePreset(uint32_t instrument = 92, const std::string& name = "Warm")
{
    PresetData preset;
    preset.mId = PresetDataId("Keys", name, "Keys", "Ann", PresetDataId::eMode_Single);
    preset.mId.mInstrumentId = instrument;
    preset.mId.mVersion = "1.0.5";
    preset.mId.mVariationIdx = 0;
    preset.mParameters["Gain"] = 0.25f;
    preset.mData["Label"] = "Bright";
    preset.mData["__HW_Mapped__3"] = Int32Entry(5);
    return preset;
}

// A complete two-part host multi holding instruments first and second.
inline PresetData HostMulti(uint32_t first = 92, uint32_t second = 79)
{
    PresetData multi;
    multi.mId = PresetDataId("Duos", "Split", "Keys", "Ann", PresetDataId::eMode_Multi);
    multi.mId.mInstrumentId = 60;
    multi.mId.mVersion = "5";
    multi.mId.mInstrumentPart1 = first;
    multi.mId.mInstrumentPart2 = second;
    multi.mId.mInstVersionPart1 = "1.0.5";
    multi.mId.mInstVersionPart2 = "2.0.0";
    multi.mId.mInstrumentPart1VariationIdx = 0;
    multi.mId.mInstrumentPart2VariationIdx = 1;
    PresetDataId one("Keys", "Left", "Keys", "Ann", 0);
    one.mInstrumentId = first;
    one.mVersion = "1.0.5";
    PresetDataId two("Fx", "Right", "Delay", "Bob", 0);
    two.mInstrumentId = second;
    two.mVersion = "2.0.0";
    multi.mSlotIds = {one, two};
    multi.mNestedSlotIds = {{}, {}};
    multi.mParameters = {{"_Slot1_Gain", 0.25f}, {"_Slot2_Gain", 0.75f}, {"FX1_SELECTOR", 0.5f}};
    multi.mData = {{"_Slot1_Label", "L"}, {"_Slot2_Label", "R"}, {"FX1_NAME", "Hall"}};
    return multi;
}

} // namespace PresetTestSupport
