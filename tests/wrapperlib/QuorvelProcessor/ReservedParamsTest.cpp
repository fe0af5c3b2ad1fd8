#include "LoaderTestSupport.h"

#include <gmock/gmock.h>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

// Three declared host parameters (h = 3 with the two mandatory ones closing the tree) and two
// declared internal ones.
std::string SmallDescription(const std::string& rootAttributes = "")
{
    return MakeDescription("", "    <param name=\"Volume\"/>\n", "    <param name=\"A\"/><param name=\"B\"/>\n",
                           rootAttributes);
}

TEST_F(ContentLoaderTest, ReservedHostParametersTakeFixedIdsAfterTheDeclaredOnes)
{
    ASSERT_EQ(ReadText(SmallDescription()), 1) << ParseError();
    const std::uint32_t h = 3;
    const auto& d = Descriptors();
    EXPECT_EQ(Id("VST_ProgramChange_0"), h);
    EXPECT_EQ(Id("VST_ProgramChange_15"), h + 15);
    EXPECT_EQ(Id("Select Preset Timeout"), h + 16);
    EXPECT_EQ(Id("HardwareBackControl"), h + 44);
    EXPECT_EQ(Id("MPE_PitchBend_0"), h + 45);
    EXPECT_EQ(Id("MPE_GlobalBrightness"), h + 93);
    EXPECT_EQ(Id("MIDI CC helper 0 [1]"), h + 94);
    EXPECT_EQ(d.GetFirstMIDIHelper(), h + 94);
    EXPECT_EQ(ParameterDescriptors::GetFirstMIDICCHelperVstIndex(mInstrument), h + 94);
    // Helper k stands for channel k / 130 + 1 and controller k % 130.
    EXPECT_EQ(Id("MIDI CC helper 5 [2]"), h + 94 + 130 + 5);
    EXPECT_EQ(Id("MIDI CC helper 129 [16]"), h + 94 + kMidiHelperCount - 1);
    EXPECT_EQ(d.GetVstParamCount(), h + 94 + kMidiHelperCount);
    const ParamDescriptor& helper = Param("MIDI CC helper 64 [3]");
    EXPECT_EQ(helper.mHostFlags, HostParamFlags::kMidiCC);
    EXPECT_EQ(helper.mFlags, 0u);
    EXPECT_EQ(helper.mDefaultValue.GetFloat(), -1.0f);
    EXPECT_EQ(helper.mResetValue, -1.0f);
    EXPECT_FALSE(helper.IsTransmitted());
    EXPECT_TRUE(d.IsReservedParam(h));
    EXPECT_FALSE(d.IsReservedParam(h - 1));
}

TEST_F(ContentLoaderTest, AutomaticInternalParametersFollowTheDeclaredOnes)
{
    ASSERT_EQ(ReadText(SmallDescription()), 1) << ParseError();
    EXPECT_EQ(Id("A"), kInternalParamBit);
    EXPECT_EQ(Id("CPU"), kInternalParamBit | 2);
    EXPECT_EQ(Descriptors().GetInternalParamCount(), 2 + kReservedInternalParamCount);
    EXPECT_EQ(Id("GlobalInputMidiChannel"), kInternalParamBit | (2 + kReservedInternalParamCount - 1));
}

TEST_F(ContentLoaderTest, WithoutMappingParametersThereAreTwentyThreeAutomaticOnes)
{
    ASSERT_EQ(ReadText(SmallDescription("plexaro_params=\"0\"")), 1) << ParseError();
    EXPECT_EQ(Descriptors().GetInternalParamCount(), 2u + 23u);
    EXPECT_FALSE(Descriptors().FindParamIdByName("__Mapped__0"));
}

TEST_F(ContentLoaderTest, MidiControllerItemsComeFromTheGivenNames)
{
    const std::string path = Write("Named.xml", SmallDescription());
    ASSERT_EQ(Read(path, true, {"Generic", "Keys 49"}), 1) << ParseError();
    const ParamDescriptor& controller = Param("MIDI Controller");
    ASSERT_NE(controller.mItemList, nullptr);
    EXPECT_EQ(controller.mItemList->mItems, (std::vector<std::string>{"Generic", "Keys 49"}));
}

TEST_F(ContentLoaderTest, NonMainLoaderEndsTheHostListWithTheMpeParameters)
{
    ASSERT_EQ(ReadText(SmallDescription()), 1);
    ASSERT_EQ(ReadText(SmallDescription(), false), 1) << ParseError();
    EXPECT_EQ(Descriptors().GetVstParamCount(), 3u + kReservedVstParamCount);
    EXPECT_EQ(Descriptors().mVstParamDescriptors.back().mName, "MPE_GlobalBrightness");
    EXPECT_EQ(Descriptors().GetFirstMIDIHelper(), kNoParamId);
}

TEST_F(ContentLoaderTest, ControllersAndMpeChannelsAreBoundToTheirParameters)
{
    const std::string vst = "<param name=\"VST3_CtrlModWheel\" automatable=\"0\"/>"
                            "<param name=\"Channel1_VST3_CtrlModWheel\" automatable=\"0\"/>"
                            "<param name=\"Channel2_VST3_CtrlModWheel\" automatable=\"0\"/>"
                            "<param name=\"VST3_PitchBend\" automatable=\"0\"/>";
    ASSERT_EQ(ReadText(MakeDescription("", vst, "")), 1) << ParseError();
    const auto* modWheel = Descriptors().FindMidiController(1);
    ASSERT_NE(modWheel, nullptr);
    EXPECT_EQ(*modWheel, (std::vector<std::optional<std::uint32_t>>{0u, 1u, 2u}));
    EXPECT_EQ(mLog.Matching("A MIDI channel VST3 param is missing: Channel3_VST3_CtrlModWheel").size(), 1u);
    EXPECT_EQ(Descriptors().FindMpeMapping(5, 129), Id("MPE_PitchBend_5"));
    EXPECT_EQ(Descriptors().FindMpeMapping(ParameterDescriptors::kAnyChannel, 74), Id("MPE_GlobalBrightness"));
    EXPECT_EQ(Descriptors().FindMpeMapping(ParameterDescriptors::kAnyChannel, 129), Id("VST3_PitchBend"));
    EXPECT_EQ(Param("MPE_Brightness_3").mProcessorIndex, 0);
}

} // namespace
} // namespace Quorvel::test
