#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

#include "basictools/LogCapture.h"
#include "basictools/TestFolders.h"
#include "basictools/math/mapping/AnyPotardMapping.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Quorvel::WrapperLib {
namespace {

using Target = ParameterDescriptors::Target;

ParamDescriptor Named(const std::string& name, std::uint32_t hostFlags = HostParamFlags::kCanAutomate)
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = name + " shown";
    d.mHostFlags = hostFlags;
    return d;
}

// Each test registers its own instrument id: the registry lives for the whole process.
ParameterDescriptors& Fresh(std::uint32_t instrumentId)
{
    InstrumentParamDescArray::AddInstrument(instrumentId);
    return InstrumentParamDescArray::GetInstrumentDescriptors(instrumentId);
}

TEST(InstrumentParamDescArray, UnregisteredInstruments)
{
    constexpr std::uint32_t kUnknown = 999001;
    EXPECT_EQ(InstrumentParamDescArray::FindInstrumentDescriptors(kUnknown), nullptr);
    EXPECT_EQ(InstrumentParamDescArray::FindInstrumentDescriptors(0), nullptr);
    EXPECT_THROW(InstrumentParamDescArray::GetInstrumentDescriptors(kUnknown), std::out_of_range);
    EXPECT_EQ(InstrumentParamDescArray::GetVstParamCount(kUnknown), 0u);
    EXPECT_EQ(InstrumentParamDescArray::GetInternalParamCount(kUnknown), 0u);
    EXPECT_FALSE(InstrumentParamDescArray::FindParamIdByName(kUnknown, "x"));
    EXPECT_FALSE(InstrumentParamDescArray::ResolveParamIdFromText(kUnknown, "x"));
    EXPECT_FALSE(InstrumentParamDescArray::GetMidiControllerParamId(kUnknown, 1, 0));
    EXPECT_FALSE(InstrumentParamDescArray::GetParamIdFromPlugInsBinding(kUnknown, 0, 1));
    EXPECT_EQ(ParameterDescriptors::GetFirstMIDICCHelperVstIndex(kUnknown), kNoParamId);
    test::TemporaryFolder folder;
    EXPECT_THROW(InstrumentParamDescArray::DumpParamNamesXml(folder.Path() + "/n.xml", kUnknown), std::out_of_range);

    const InstrumentParamDescProxy proxy(3, 999002);
    EXPECT_EQ(&proxy.GetDescriptor(kUnknown, 0), &proxy.GetDefaultDescriptor());
    EXPECT_THROW(proxy.IsParamIndexOutOfRange(kUnknown, 0, true), std::out_of_range);
}

TEST(InstrumentParamDescArray, AddingTwiceKeepsTheDescriptors)
{
    ParameterDescriptors& d = Fresh(999010);
    d.AppendDescriptor(Target::kVst, Named("a"));
    const InstrumentParamDescProxy proxy(3, 999010); // a second controller of the same instrument
    EXPECT_EQ(&InstrumentParamDescArray::GetInstrumentDescriptors(999010), &d);
    EXPECT_EQ(InstrumentParamDescArray::GetVstParamCount(999010), 1u);
    EXPECT_EQ(proxy.GetDescriptor(999010, 0).mName, "a");
}

struct ResolveCase
{
    std::string text;
    std::optional<std::uint32_t> id;
};

class ResolveText : public testing::TestWithParam<ResolveCase>
{
};

// "Volume" has local id 1, "Pan" internal index 0.
INSTANTIATE_TEST_SUITE_P(Texts, ResolveText,
                         testing::Values(ResolveCase{"Volume", 1u}, ResolveCase{"_Slot2_Volume", 2000001u},
                                         ResolveCase{"_Slot1_Pan", kInternalParamBit | 1000000u},
                                         ResolveCase{"_Slot2Volume", std::nullopt},
                                         ResolveCase{"_SlotX_Volume", std::nullopt},
                                         ResolveCase{"_Slot_Volume", std::nullopt},
                                         ResolveCase{"volume", std::nullopt}, ResolveCase{"", std::nullopt},
                                         // Whole-name fallbacks find names that merely look slot-qualified.
                                         ResolveCase{"_SlotX_Odd", 2u}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.text, info.index); });

TEST_P(ResolveText, ResolvesSlotQualifiedNames)
{
    constexpr std::uint32_t kId = 999020;
    if (!InstrumentParamDescArray::FindInstrumentDescriptors(kId)) {
        ParameterDescriptors& d = Fresh(kId);
        d.AppendDescriptor(Target::kVst, Named("Gain"));
        d.AppendDescriptor(Target::kVst, Named("Volume"));
        d.AppendDescriptor(Target::kVst, Named("_SlotX_Odd"));
        d.AppendDescriptor(Target::kInternal, Named("Pan"));
    }
    EXPECT_EQ(InstrumentParamDescArray::ResolveParamIdFromText(kId, GetParam().text), GetParam().id);
}

TEST(InstrumentParamDescArray, MidiControllerChannels)
{
    test::LogCapture log;
    ParameterDescriptors& all = Fresh(999030);
    all.AppendDescriptor(Target::kVst, Named("VST3_PitchBend"));
    for (int c = 1; c <= 16; ++c)
        all.AppendDescriptor(Target::kVst, Named("Channel" + std::to_string(c) + "_VST3_PitchBend"));
    all.RegisterMidiControllerParam("VST3_PitchBend", 129);
    EXPECT_EQ(all.FindMidiController(129)->size(), 17u);
    EXPECT_EQ(InstrumentParamDescArray::GetMidiControllerParamId(999030, 129, 5), 6u) << "MIDI channel 6";
    EXPECT_EQ(InstrumentParamDescArray::GetMidiControllerParamId(999030, 129, 15), 16u);
    EXPECT_EQ(InstrumentParamDescArray::GetMidiControllerParamId(999030, 129, 16), 0u);
    EXPECT_EQ(InstrumentParamDescArray::GetMidiControllerParamId(999030, 129, 17), 0u);
    EXPECT_FALSE(InstrumentParamDescArray::GetMidiControllerParamId(999030, 1, 0));
    for (std::uint32_t id = 0; id <= 16; ++id)
        EXPECT_TRUE(all.GetDescriptor(id).mIsMidiControllerParam) << id;

    ParameterDescriptors& baseOnly = Fresh(999031);
    baseOnly.AppendDescriptor(Target::kVst, Named("VST3_AfterTouch"));
    baseOnly.RegisterMidiControllerParam("VST3_AfterTouch", 128);
    EXPECT_EQ(baseOnly.FindMidiController(128)->size(), 1u);
    EXPECT_EQ(InstrumentParamDescArray::GetMidiControllerParamId(999031, 128, 3), 0u);

    ParameterDescriptors& three = Fresh(999032);
    three.AppendDescriptor(Target::kVst, Named("VST3_CtrlModWheel"));
    for (int c = 1; c <= 3; ++c)
        three.AppendDescriptor(Target::kVst, Named("Channel" + std::to_string(c) + "_VST3_CtrlModWheel"));
    three.RegisterMidiControllerParam("VST3_CtrlModWheel", 1);
    EXPECT_EQ(InstrumentParamDescArray::GetMidiControllerParamId(999032, 1, 2), 3u);
    EXPECT_EQ(InstrumentParamDescArray::GetMidiControllerParamId(999032, 1, 3), 0u);

    const auto missing = log.Matching("A MIDI channel VST3 param is missing: ");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("Channel4_VST3_CtrlModWheel"), std::string::npos);
}

TEST(InstrumentParamDescArray, ReverseBindingLookup)
{
    test::LogCapture log;
    ParameterDescriptors& d = Fresh(999040);
    d.AppendDescriptor(Target::kVst, Named("v0"));
    d.AppendDescriptor(Target::kVst, Named("v1"));
    const std::uint32_t internal = d.AppendDescriptor(Target::kInternal, Named("i0"));
    ASSERT_TRUE(d.SetDescriptorPlugInsBinding(1, std::nullopt, 500));
    ASSERT_TRUE(d.SetDescriptorPlugInsBinding(internal, std::nullopt, 501));

    EXPECT_EQ(InstrumentParamDescArray::GetParamIdFromPlugInsBinding(999040, 2, 500), 2000001u);
    EXPECT_EQ(InstrumentParamDescArray::GetParamIdFromPlugInsBinding(999040, 1, 501), kInternalParamBit | 1000000u);
    EXPECT_FALSE(InstrumentParamDescArray::GetParamIdFromPlugInsBinding(999040, 0, 502));
    EXPECT_TRUE(log.Matching("out of range").empty());
}

TEST(InstrumentParamDescProxy, RangeChecks)
{
    test::LogCapture log;
    ParameterDescriptors& d = Fresh(999050);
    d.AppendDescriptor(Target::kVst, Named("v0"));
    const InstrumentParamDescProxy proxy(3, 999050);
    EXPECT_FALSE(proxy.IsParamIndexOutOfRange(999050, 0, true));
    EXPECT_TRUE(proxy.IsParamIndexOutOfRange(999050, 1, true));
    EXPECT_EQ(log.Matching("InstrumentParamDescProxy: out of range vst param index ").size(), 1u);
    EXPECT_EQ(log.Matching("[LOG] ## inSlotParamIdx = 1").size(), 1u);
    EXPECT_TRUE(proxy.IsParamIndexOutOfRange(999050, 0, false));
    EXPECT_EQ(log.Matching("InstrumentParamDescProxy: out of range internal param index ").size(), 1u);

    std::uint32_t slot = 99;
    EXPECT_TRUE(proxy.GetSlotIdFromParamId(kInternalParamBit | 2000005u, slot));
    EXPECT_EQ(slot, 2u);
    EXPECT_FALSE(proxy.GetSlotIdFromParamId(3500000u, slot));
    EXPECT_EQ(slot, 3u);
    const auto lines = log.Matching("out of range slot id ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[LOG] ## mSlotNb = 3"), std::string::npos);
}

TEST(MakeSlotParamName, PrefixesFromSlotOne)
{
    EXPECT_EQ(MakeSlotParamName(0, "Gain"), "Gain");
    EXPECT_EQ(MakeSlotParamName(2, "Gain"), "_Slot2_Gain");
}

struct TextCase
{
    const char* label;
    float value;
    bool withUnit;
    std::string text;
};

class ParamValueTextItems : public testing::TestWithParam<TextCase>
{
};

INSTANTIATE_TEST_SUITE_P(Values, ParamValueTextItems,
                         testing::Values(TextCase{"first", 0.0f, false, "Off"}, TextCase{"second", 0.25f, false, "Low"},
                                         TextCase{"fourth", 0.75f, false, "High"},
                                         TextCase{"one_is_limited", 1.0f, false, "High"},
                                         TextCase{"negative", -0.5f, false, "Off"},
                                         TextCase{"with_unit", 0.75f, true, "High dB"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_P(ParamValueTextItems, PicksTheItem)
{
    ParamItemList items;
    items.mItems = {"Off", "Low", "Mid", "High"};
    ParamDescriptor d;
    d.mItemList = &items;
    d.mUnit = "dB";
    d.mMapping.SetReversed(true); // reversal plays no part for items
    EXPECT_EQ(GetParamValueText(d, ParamValue(GetParam().value), GetParam().withUnit), GetParam().text);
}

TEST(ParamValueText, MapsFloatsThroughTheMapping)
{
    ParamDescriptor d;
    d.mMapping.SetRange(0.0f, 200.0f);
    EXPECT_EQ(GetParamValueText(d, ParamValue(0.75f), false), "150");
    d.mUnit = "ms";
    EXPECT_EQ(GetParamValueText(d, ParamValue(0.75f), true), "150 ms");
    EXPECT_EQ(GetParamValueText(d, ParamValue(2.0f), false), "200") << "clamped to the range";
    d.mMapping.SetReversed(true);
    EXPECT_EQ(GetParamValueText(d, ParamValue(0.75f), false), "50.0");
    d.mMapping.SetReversed(false);
    d.mMapping.SetPrecisions(2, -1);
    EXPECT_EQ(GetParamValueText(d, ParamValue(0.5f), false), "100.00");

    test::LogCapture log;
    const std::uint8_t bytes[3] = {1, 2, 3};
    EXPECT_EQ(GetParamValueText(d, ParamValue(bytes, 3), false), "0.00");
    EXPECT_EQ(log.Matching("GetFloat called on a ParamValue containing data.").size(), 1u);
}

TEST(InstrumentParamDescArray, DumpsTheNamesFile)
{
    ParameterDescriptors& d = Fresh(999060);
    d.AppendDescriptor(Target::kVst, Named("Gain"));
    d.AppendDescriptor(Target::kVst, Named("MIDI CC helper 1 [1]", HostParamFlags::kMidiCC));
    d.AppendDescriptor(Target::kVst, Named("Meter", HostParamFlags::kMeterValue)); // 0x802 stays
    d.AppendDescriptor(Target::kInternal, Named("Hidden", HostParamFlags::kMidiCC));
    d.AppendDescriptor(Target::kInternal, Named("State", 0));

    test::TemporaryFolder folder;
    const std::string path = folder.Path() + "/Harlowe_ParamNames.xml";
    ASSERT_TRUE(InstrumentParamDescArray::DumpParamNamesXml(path, 999060));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "<rootnode>\n<vst>\n"
                          "<param name=\"Gain\" display_name=\"Gain shown\"/>\n"
                          "<param name=\"Meter\" display_name=\"Meter shown\"/>\n"
                          "</vst>\n<internal>\n"
                          "<param name=\"Hidden\" display_name=\"Hidden shown\"/>\n"
                          "<param name=\"State\" display_name=\"State shown\"/>\n"
                          "</internal>\n</rootnode>\n\n");

    EXPECT_FALSE(InstrumentParamDescArray::DumpParamNamesXml(folder.Path() + "/missing/folder/n.xml", 999060));
}

TEST(ParameterDescriptors, FirstMidiHelperIndex)
{
    test::LogCapture log;
    ParameterDescriptors& d = Fresh(999070);
    EXPECT_EQ(ParameterDescriptors::GetFirstMIDICCHelperVstIndex(999070), kNoParamId);
    const auto lines = log.Matching("mFirstMIDIHelper != static_cast<uint32_t>(~0)");
    ASSERT_EQ(lines.size(), 1u);
    d.SetFirstMIDIHelper(300);
    EXPECT_EQ(ParameterDescriptors::GetFirstMIDICCHelperVstIndex(999070), 300u);
}

} // namespace
} // namespace Quorvel::WrapperLib
