#include "LoaderTestSupport.h"

#include "basictools/CException.h"
#include "wrapperlib/src/Params/ISamplesManager.h"
#include "support/ParamNames.h"

#include <gmock/gmock.h>

#include <functional>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

// Behaviours of single parameter elements that the reference dump does not show: each case
// declares one tree fragment and checks the descriptor of one parameter.
struct ParamCase
{
    const char* mLabel;
    const char* mVst;
    const char* mInternal;
    const char* mParam;
    std::function<void(const ParamDescriptor&)> mCheck;
};

const ParamCase kParamCases[] = {
    {"ProcessorNameJoinedWithoutUnderscore",
     "<block name=\"Amp\" underscore=\"0\"><param name=\"Gain\" processor_paramname=\"gain\"/></block>", "", "AmpGain",
     [](const ParamDescriptor& d) { EXPECT_EQ(d.mProcessorParamName, "Ampgain"); }},
    {"ProcessorNameKeptWithoutPrefix",
     "<block name=\"Amp\" block_procname_no_prefix=\"1\"><param name=\"Gain\" processor_paramname=\"gain\"/></block>",
     "", "Amp_Gain", [](const ParamDescriptor& d) { EXPECT_EQ(d.mProcessorParamName, "gain"); }},
    {"EmptyNameTakesTheBlockName", "<block name=\"Osc\" nbblock=\"2\"><param name=\"\"/></block>", "", "Osc2",
     [](const ParamDescriptor& d) { EXPECT_EQ(d.mDisplayName, "Osc2"); }},
    {"FirstBlockZeroKeepsTheFirstRepetitionName",
     "<block name=\"B\" nbblock=\"3\" firstblock=\"0\" block1_name=\"Head\"><param name=\"X\"/></block>", "", "Head_X",
     [](const ParamDescriptor& d) { EXPECT_EQ(d.mParentGroupName, "Head"); }},
    {"NothingInAnEmptyBlockIsRead", "<block name=\"B\" nbblock=\"0\"><param bogus=\"1\"/><unknown/></block><param name=\"X\"/>",
     "", "X", [](const ParamDescriptor&) {}},
    {"PreprocessorOffThenShared", "", "<param name=\"S\" preprocessor=\"0\" shared_by_pre_and_processor=\"1\"/>", "S",
     [](const ParamDescriptor& d) { EXPECT_EQ(d.mTransmissionTarget, TransmissionTarget::kSharedByPreAndProcessor); }},
    {"OptimizeSaveLoadSetsBoth", "", "<param name=\"O\" optimizesaveload=\"1\"/>", "O",
     [](const ParamDescriptor& d) {
         EXPECT_TRUE(d.HasFlag(ParamFlags::kOptimizeSave));
         EXPECT_TRUE(d.HasFlag(ParamFlags::kOptimizeLoad));
     }},
    {"SavedInStateReadAfterPrefFile", "", "<param name=\"P\" savedinpreffile=\"1\" savedinstate=\"1\"/>", "P",
     [](const ParamDescriptor& d) {
         EXPECT_TRUE(d.HasFlag(ParamFlags::kSavedInState));
         EXPECT_TRUE(d.HasFlag(ParamFlags::kSavedInPrefFile));
         EXPECT_FALSE(d.HasFlag(ParamFlags::kSavedInPreset));
     }},
    {"ZeroRpnScaleKeepsOne", "<param name=\"R\" rpnscalefactor=\"0\"/>", "", "R",
     [](const ParamDescriptor& d) { EXPECT_EQ(d.mRpnScaleFactor, 1.0f); }},
    {"FineTuneAloneIsIgnored", "<param name=\"F\" mapping-min=\"0\" mapping-max=\"1\" mapping-precision-finetune=\"3\"/>", "",
     "F", [](const ParamDescriptor& d) { EXPECT_EQ(d.mMapping.GetDetailPrecision(), -1); }},
    {"TwoPrecisions", "<param name=\"F\" mapping-min=\"0\" mapping-max=\"1\" mapping-precision=\"2\" mapping-precision-finetune=\"3\"/>",
     "", "F",
     [](const ParamDescriptor& d) {
         EXPECT_EQ(d.mMapping.GetPrecision(), 2);
         EXPECT_EQ(d.mMapping.GetDetailPrecision(), 3);
     }},
    {"AbsoluteMappingNeedsNoRange", "<param name=\"Pitch\" mapping=\"StToFreq(1,0)\"/>", "", "Pitch",
     [](const ParamDescriptor& d) { EXPECT_TRUE(d.mMapping.IsAbsolute()); }},
    {"MappedDefaultBelowTheRangeIsZero", "<param name=\"Freq\" mapping-min=\"20\" mapping-max=\"20000\" defaultvalmapped=\"5\"/>",
     "", "Freq", [](const ParamDescriptor& d) { EXPECT_EQ(d.mDefaultValue.GetFloat(), 0.0f); }},
    {"MappedDefaultFlipped",
     "<param name=\"Freq\" mapping-min=\"20\" mapping-max=\"20000\" mapping-flipped=\"1\" defaultvalmapped=\"440\"/>", "",
     "Freq", [](const ParamDescriptor& d) { EXPECT_FLOAT_EQ(d.mDefaultValue.GetFloat(), 1.0f - 420.0f / 19980.0f); }},
    {"RepeatedAttributeTakesTheLast", "<param name=\"U\" unit=\"ms\" unit=\"s\"/>", "", "U",
     [](const ParamDescriptor& d) { EXPECT_EQ(d.mUnit, "s"); }},
    {"AttributeNamesAreCaseSensitive", "<param name=\"C\" Unit=\"ms\" UNIT=\"x\"/>", "", "C",
     [](const ParamDescriptor& d) { EXPECT_EQ(d.mUnit, ""); }},
    {"SingleIdTakesTheBlockIndexFromZero",
     "<block name=\"Slot\" nbblock=\"3\"><param name=\"S\" singleid=\"IDX_Slot\"/></block>", "", "Slot3_S",
     [](const ParamDescriptor& d) { EXPECT_EQ(d.mSingleId, 2); }},
    {"MappableWithoutFlag", "<param name=\"M\" mappable=\"0\" mapping_param=\"P\"/>", "", "M",
     [](const ParamDescriptor& d) {
         EXPECT_EQ(d.mMappingRoles, ParamMappingRoles::kMapAssignable);
         EXPECT_EQ(d.mMappingParamName, "P");
     }},
    {"ByteFill", "", "<param name=\"B\" datasize=\"3\" datainittype=\"byte\" datainitval=\"7\"/>", "B",
     [](const ParamDescriptor& d) {
         ASSERT_EQ(d.mDefaultValue.GetSize(), 3u);
         EXPECT_EQ(d.mDefaultValue.GetData()[2], 7);
     }},
    // An audio-sample parameter's default is the sample record in its stored (archived) form.
    {"AudioSampleDefaultIsTheStoredRecord", "",
     "<param name=\"S\" is_audio_sample_object=\"1\" default_sample_path=\"Keys/a.wav\" transmittedtoprocessor=\"0\"/>",
     "S",
     [](const ParamDescriptor& d) {
         const std::string stored = ISamplesManager::AudioSample::SerializeToString({"Keys/a.wav", 0, -1});
         ASSERT_EQ(d.mDefaultValue.GetSize(), stored.size());
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.mDefaultValue.GetData()), stored.size()), stored);
         EXPECT_TRUE(d.HasFlag(ParamFlags::kAudioSampleObject));
         EXPECT_TRUE(d.HasFlag(ParamFlags::kVariableSize));
     }},
    {"AudioSampleWithoutPathIsTheEmptyRecord", "", "<param name=\"S\" is_audio_sample_object=\"1\" transmittedtoprocessor=\"0\"/>",
     "S",
     [](const ParamDescriptor& d) {
         const std::string stored = ISamplesManager::AudioSample::SerializeToString({"", -1, -1});
         ASSERT_EQ(d.mDefaultValue.GetSize(), stored.size());
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.mDefaultValue.GetData()), stored.size()), stored);
     }},
    {"GroupsOfANamelessBlock",
     "<block name=\"\" group_name=\"Tone\"><param name=\"T\"/></block>", "", "T",
     [](const ParamDescriptor& d) {
         EXPECT_EQ(d.mParentGroupName, "Tone");
         EXPECT_EQ(d.mGroupName, "");
     }},
};

class ParamNodeTest : public ContentLoaderTest, public ::testing::WithParamInterface<ParamCase>
{
};

TEST_P(ParamNodeTest, Descriptor)
{
    const ParamCase& c = GetParam();
    ASSERT_EQ(ReadText(MakeDescription("", c.mVst, c.mInternal)), 1) << ParseError();
    c.mCheck(Param(c.mParam));
}

INSTANTIATE_TEST_SUITE_P(Cases, ParamNodeTest, ::testing::ValuesIn(kParamCases),
                         [](const ::testing::TestParamInfo<ParamCase>& info) { return info.param.mLabel; });

TEST_F(ContentLoaderTest, MidiAssignabilityFollowsTheRootDefault)
{
    const std::string vst = "<param name=\"Plain\"/><param name=\"Asked\" midiassignable=\"1\"/>";
    ASSERT_EQ(ReadText(MakeDescription("", vst, "", "midi-assignable-by-default=\"false\"")), 1) << ParseError();
    EXPECT_FALSE(Param("Plain").HasFlag(ParamFlags::kMidiAssignable));
    EXPECT_TRUE(Param("Asked").HasFlag(ParamFlags::kMidiAssignable));

    ProcessorDescriptors::Instance()->Clear();
    const std::string internal = "<param name=\"Learnable\" midiassignable=\"1\"/>";
    ASSERT_EQ(ReadText(MakeDescription("", "", internal, "allow-assignable-internal-param=\"1\"")), 1) << ParseError();
    EXPECT_TRUE(Param("Learnable").HasFlag(ParamFlags::kMidiAssignable));
}

struct IndexCase
{
    const char* mText;
    const char* mName;
    int mOffset;
    const char* mResult; // null: fails with mError
    const char* mError;
};

class ReplaceBlockIndicesTest : public ::testing::TestWithParam<IndexCase>
{
};

TEST_P(ReplaceBlockIndicesTest, Replaces)
{
    const IndexCase& c = GetParam();
    if (c.mResult != nullptr) {
        EXPECT_EQ(ContentLoader::ReplaceBlockIndices(c.mText, c.mName, c.mOffset), c.mResult);
        return;
    }
    try {
        ContentLoader::ReplaceBlockIndices(c.mText, c.mName, c.mOffset);
        ADD_FAILURE() << "no failure";
    } catch (const CException& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr(c.mError));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceBlockIndicesTest,
    ::testing::Values(IndexCase{"Envelope IDX_Env of IDX_Osc", "Osc2_Env1", 0, "Envelope 1 of 2", ""},
                      IndexCase{"IDX_OscIDX_Env", "Osc12_Env3", 0, "123", ""},
                      IndexCase{"Slot IDX_Slot", "Slot7_Level", -1, "Slot 6", ""},
                      IndexCase{"No index", "Osc1", 0, "No index", ""},
                      IndexCase{"EnvelopeIDX_", "Osc1", 0, nullptr, "Empty block name in 'EnvelopeIDX_' for parameter Osc1"},
                      IndexCase{"A IDX_Osc", "Osc_A", 0, nullptr, "Couldn't find idx in block Osc for parameter Osc_A"},
                      IndexCase{"A IDX_Osc", "Osc", 0, nullptr, "Bad block index for parameter Osc: "},
                      IndexCase{"A IDX_Osc", "Osc99999999999", 0, nullptr,
                                "Bad block index for parameter Osc99999999999: 99999999999"}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.mText, p.mName); });

} // namespace
} // namespace Quorvel::test
