#include "LoaderTestSupport.h"
#include "support/ParamNames.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <thread>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;
using ::testing::HasSubstr;

std::string KeyboardNotes(int count)
{
    std::string params;
    for (int i = 1; i <= count; ++i)
        params += "<param name=\"KeyboardNote" + std::to_string(i) + "\" automatable=\"0\"/>";
    return params;
}

struct MandatoryCase
{
    const char* mLabel;
    std::string mVst;
    bool mMainLoader;
    bool mWithControllerParams;
    int mResult;
    const char* mLogLine; // expected error line, or empty
};

class MandatoryChecksTest : public ContentLoaderTest, public ::testing::WithParamInterface<MandatoryCase>
{
};

TEST_P(MandatoryChecksTest, ReadResultAndErrorLine)
{
    const MandatoryCase& c = GetParam();
    std::string text = MakeDescription("", c.mVst, "");
    if (!c.mWithControllerParams) {
        const std::string notes = "    <param name=\"VST3_CtrlAllNotesOff\" automatable=\"0\"/>\n";
        text.erase(text.find(notes), notes.size());
    }
    if (!c.mMainLoader) {
        ASSERT_EQ(ReadText(MakeDescription("", "", "")), 1) << "the processors come from the main read";
    }
    EXPECT_EQ(ReadText(text, c.mMainLoader), c.mResult);
    if (*c.mLogLine != '\0') {
        EXPECT_EQ(mLog.Matching(c.mLogLine).size(), 1u);
        EXPECT_EQ(mLog.Matching("[XML] CheckQuorvelMandatoryParameterDescriptors failed, exit.").size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MandatoryChecksTest,
    ::testing::Values(
        MandatoryCase{"AllKeyboardNotes", KeyboardNotes(128), true, true, 1, ""},
        MandatoryCase{"NoKeyboardNotes", "", true, true, 1, ""},
        MandatoryCase{"MissingLastKeyboardNote", KeyboardNotes(127), true, true, 2,
                      "[XML] One parameter KeyboardNote is defined - 128 need to be defined"},
        MandatoryCase{"BrokenNoteColorRun", "<param name=\"NoteColor1\" automatable=\"0\"/>", false, true, 2,
                      "NoteColor"},
        MandatoryCase{"MissingAllNotesOff", "", true, false, 2,
                      "[XML] Cannot find mandatory parameter VST3_CtrlAllNotesOff"},
        MandatoryCase{"NonMainNeedsNoControllerParams", "", false, false, 1, ""}),
    [](const ::testing::TestParamInfo<MandatoryCase>& info) { return info.param.mLabel; });

TEST_F(ContentLoaderTest, TransientParametersAreNeverSavedNorLoaded)
{
    ASSERT_EQ(ReadText(MakeDescription("", "", "<param name=\"PresetLoading\"/>")), 1) << ParseError();
    for (const char* name : {"PresetLoading", "VST3_CtrlAllSoundsOff", "VST3_CtrlAllNotesOff"}) {
        const ParamDescriptor& d = Param(name);
        EXPECT_FALSE(d.HasFlag(ParamFlags::kSavedInState)) << name;
        EXPECT_FALSE(d.HasFlag(ParamFlags::kSavedInPreset)) << name;
        EXPECT_TRUE(d.HasFlag(ParamFlags::kIgnoreOnLoad)) << name;
    }
    // Nor are they pushed to the engine after a state or preset load.
    const std::uint32_t index = Id("PresetLoading") & kParamIndexMask;
    for (const auto* list : {&Descriptors().mInternalFloatEngineLists.mState, &Descriptors().mInternalFloatEngineLists.mPreset})
        for (const auto& [id, descriptor] : *list)
            EXPECT_NE(id, index);
}

struct VersionCase
{
    const char* mVersion;
    int mResult;
    const char* mMessage;
};

class VersionTest : public ContentLoaderTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(VersionTest, VersionBoundsAndForm)
{
    std::string text = MakeDescription("", "", "");
    text.replace(text.find("1.2.3"), 5, GetParam().mVersion);
    EXPECT_EQ(ReadText(text), GetParam().mResult);
    if (GetParam().mResult == 2) {
        EXPECT_THAT(ParseError(), HasSubstr(GetParam().mMessage));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionTest,
                         ::testing::Values(VersionCase{"1.2.127", 1, ""},
                                           VersionCase{"128.0.0", 2, "Version major should be inferior to 127"},
                                           VersionCase{"1.128.0", 2, "Version minor should be inferior to 127"},
                                           VersionCase{"1.2.200", 2, "Version bugfix should be inferior to 127"},
                                           VersionCase{"1.2", 2, "Version without 2 . : 1.2"}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.mVersion, info.index); });

TEST_F(ContentLoaderTest, MissingOrMalformedFilesFailAndStayFailed)
{
    const std::string missing = (mFolder.Path() / "missing.xml").string();
    EXPECT_EQ(Read(missing), 2);
    EXPECT_THAT(ParseError(), HasSubstr("Node (rootnode) required not defined"));
    EXPECT_THAT(ParseError(), HasSubstr(missing));
    // The result of a path is kept for the process: a later loader gets it without reading.
    Write("missing.xml", MakeDescription("", "", ""));
    EXPECT_EQ(Read(missing), 2);

    EXPECT_EQ(ReadText("<rootnode version=\"1.0.0\"><vst></rootnode>"), 2);
    EXPECT_THAT(ParseError(), HasSubstr("Failed to parse file: "));
}

TEST_F(ContentLoaderTest, ASuccessfulReadIsNotRepeated)
{
    const std::string path = Write("Once.xml", MakeDescription("", "<param name=\"Volume\"/>", ""));
    ASSERT_EQ(Read(path), 1);
    std::filesystem::remove(path);
    WrapperLib::ContentLoader second(NewInstrumentId(), true, {});
    EXPECT_EQ(second.Load(path, ""), 1);
    EXPECT_EQ(ProcessorDescriptors::Instance()->GetCount(), 1u);
}

TEST_F(ContentLoaderTest, ProcessorsMainFlagAndDuplicates)
{
    const std::string two = "<rootnode version=\"1.0.0\">"
                            "<processor instance=\"A\" libname=\"a\" libpath=\"../engine\"/>"
                            "<processor instance=\"B\" libname=\"b\" libpath=\"/opt/x\" is_main=\"true\"/>"
                            "<vst><param name=\"VST3_CtrlAllSoundsOff\" automatable=\"0\"/>"
                            "<param name=\"VST3_CtrlAllNotesOff\" automatable=\"0\"/></vst><internal/></rootnode>";
    ASSERT_EQ(ReadText(two), 1) << ParseError();
    const auto all = ProcessorDescriptors::Instance()->GetAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].mProcessorType, "../engine/liba.so");
    EXPECT_FALSE(all[0].mIsMain);
    EXPECT_EQ(all[1].mProcessorId, 1);
    EXPECT_TRUE(all[1].mIsMain);
    EXPECT_EQ(mLoader->GetMainProcessorName(), "B");
    EXPECT_EQ(Param("VST3_CtrlAllNotesOff").mProcessorIndex, 1) << "parameters default to the main processor";

    ProcessorDescriptors::Instance()->Clear();
    std::string noMain = two;
    noMain.erase(noMain.find(" is_main=\"true\""), 15);
    EXPECT_EQ(ReadText(noMain), 2);
    EXPECT_EQ(mLog.Matching("ProcessorDescriptors: main processor not found.").size(), 1u);
    // Without a main processor every parameter must name its processor.
    EXPECT_THAT(ParseError(), HasSubstr("Attribute (processor_instance) required not defined"));

    ProcessorDescriptors::Instance()->Clear();
    std::string duplicate = two;
    duplicate.replace(duplicate.find("instance=\"B\""), 12, "instance=\"A\"");
    EXPECT_EQ(ReadText(duplicate), 2);
    EXPECT_THAT(ParseError(), HasSubstr("Duplicate processor name A"));
}

TEST_F(ContentLoaderTest, IncludedFileIsParsedOnceAndItsConstantsReadAtEveryInclusion)
{
    Write("parts/only_params.xml", "<p><param name=\"P\"/></p>");
    Write("parts/with_constants.xml", "<p><constants><double name=\"K\" value=\"1\"/></constants><param name=\"Q\"/></p>");
    // A file of parameters only may be included several times, inside a repeated block too.
    const std::string repeated = MakeDescription(
        "", "<block name=\"B\" nbblock=\"2\"><xmlfile_parameters filename=\"parts/only_params.xml\"/></block>", "");
    ASSERT_EQ(ReadText(repeated), 1) << ParseError();
    EXPECT_EQ(Id("B1_P"), 0u);
    EXPECT_EQ(Id("B2_P"), 1u);
    EXPECT_TRUE(mLoader->GetPredefinedInfo().mIncludedFiles.empty()) << "released when the read ends";

    ProcessorDescriptors::Instance()->Clear();

    const std::string twice = MakeDescription("",
                                              "<xmlfile_parameters filename=\"parts/with_constants.xml\"/>"
                                              "<block name=\"C\"><xmlfile_parameters filename=\"parts/with_constants.xml\"/></block>",
                                              "");
    EXPECT_EQ(ReadText(twice), 2);
    EXPECT_THAT(ParseError(), HasSubstr("Arithmetic constant \"K\" already exists !"));
}

TEST_F(ContentLoaderTest, StudioOneKeepsOtherHostFlagsOfReadOnlyParameters)
{
    const std::string text = MakeDescription("", "<param name=\"Cue\" bypass=\"1\"/><param name=\"Ro\" automatable=\"0\"/>", "");
    ASSERT_EQ(Read(Write("Reaper.xml", text), true, {}, "Reaper"), 1) << ParseError();
    EXPECT_EQ(Param("Ro").mHostFlags, HostParamFlags::kReadOnly);
    ProcessorDescriptors::Instance()->Clear();
    ASSERT_EQ(Read(Write("StudioOne.xml", text), true, {}, "Studio One"), 1) << ParseError();
    EXPECT_EQ(Param("Ro").mHostFlags, HostParamFlags::kNone);
}

// Plug-in instances of different instruments read their descriptions at the same time; they share
// the processor list.
TEST_F(ContentLoaderTest, ConcurrentReadsOfDifferentFiles)
{
    constexpr int kThreads = 4;
    std::vector<std::string> paths;
    for (int t = 0; t < kThreads; ++t) {
        std::string text = MakeDescription("", "<block name=\"B\" nbblock=\"20\"><param name=\"P\"/></block>", "");
        text.replace(text.find("instance=\"Engine\""), 17, "instance=\"Engine" + std::to_string(t) + "\"");
        paths.push_back(Write("concurrent" + std::to_string(t) + ".xml", text));
    }
    std::vector<int> results(kThreads, 0);
    std::vector<std::uint32_t> instruments(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        instruments[t] = NewInstrumentId();
        threads.emplace_back([&, t] {
            WrapperLib::ContentLoader loader(instruments[t], true, {});
            results[t] = loader.Load(paths[t], "");
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(results[t], 1) << t;
        const auto& d = InstrumentParamDescArray::GetInstrumentDescriptors(instruments[t]);
        const auto processor =
            ProcessorDescriptors::Instance()->FindByInstanceName("Engine" + std::to_string(t)).value();
        EXPECT_EQ(d.GetDescriptor(0).mProcessorIndex, processor.mProcessorId);
    }
    EXPECT_EQ(ProcessorDescriptors::Instance()->GetCount(), static_cast<std::size_t>(kThreads));
}

} // namespace
} // namespace Quorvel::test

namespace Quorvel::test {
namespace {

using namespace WrapperLib;
using ::testing::HasSubstr;

TEST_F(ContentLoaderTest, ConditionsTruncateTowardZero)
{
    const std::string top = "<constants><double name=\"ALMOST\" value=\"0.7\"/><double name=\"ABOVE\" value=\"1.2\"/></constants>";
    const std::string vst = "<if constant=\"ALMOST\"><param name=\"Skipped\"/></if><if constant=\"ABOVE\"><param name=\"Taken\"/></if>"
                            "<if constant=\"ABOVE - 1.9\"><param name=\"NegativeFraction\"/></if>";
    ASSERT_EQ(ReadText(MakeDescription(top, vst, "")), 1) << ParseError();
    EXPECT_FALSE(Descriptors().FindParamIdByName("Skipped"));
    EXPECT_FALSE(Descriptors().FindParamIdByName("NegativeFraction"));
    EXPECT_EQ(Id("Taken"), 0u);
}

TEST_F(ContentLoaderTest, ConstantsSkipOnlyWithIgnoreIfExistsOne)
{
    const std::string top = "<constants><string name=\"a-b\" value=\"x\"/><string name=\"LABEL\" value=\"one\"/>"
                            "<string name=\"LABEL\" value=\"two\" ignore-if-exists=\"1\"/>"
                            "<double name=\"N\" value=\"1\"/><double name=\"N\" value=\"2\" ignore-if-exists=\"1\"/></constants>";
    ASSERT_EQ(ReadText(MakeDescription(top, "", "")), 1) << ParseError();
    const auto& info = mLoader->GetPredefinedInfo();
    EXPECT_EQ(info.mStringConstants.at("a-b"), "x") << "string names may hold any character";
    EXPECT_EQ(info.mStringConstants.at("LABEL"), "one");
    EXPECT_EQ(info.mNumericConstants.at("N"), 1.0);

    ProcessorDescriptors::Instance()->Clear();
    const std::string trueIsNotOne = "<constants><double name=\"N\" value=\"1\"/>"
                                     "<double name=\"N\" value=\"2\" ignore-if-exists=\"true\"/></constants>";
    EXPECT_EQ(ReadText(MakeDescription(trueIsNotOne, "", "")), 2);
    EXPECT_THAT(ParseError(), HasSubstr("Arithmetic constant \"N\" already exists !"));
}

TEST_F(ContentLoaderTest, UnsupportedElementInAnIncludedConstantsFileFailsTheRead)
{
    Write("shared/bad.xml", "<c><constants><double name=\"A\" value=\"1\"/><integer name=\"B\" value=\"2\"/></constants></c>");
    EXPECT_EQ(ReadText(MakeDescription("<constants><xmlfile filename=\"shared/bad.xml\"/></constants>", "", "")), 2);
    EXPECT_THAT(ParseError(), HasSubstr("[Param XML] Couldn't parse constants node."));
    EXPECT_EQ(mLog.Matching("[XML] Constants Node not supported in param xml: integer title = B").size(), 1u);
}

TEST_F(ContentLoaderTest, ItemWithoutValueAfterExplicitOnesIsNumberedAndReported)
{
    const std::string top = "<item_list name=\"L\"><item text=\"x\" processorvalue=\"10\"/><item text=\"y\" processorvalue=\"20\"/>"
                            "<item text=\"z\"/></item_list>";
    ASSERT_EQ(ReadText(MakeDescription(top, "", "<param name=\"P\" transmittedtoprocessor=\"0\"><item_list name=\"L\"/></param>")), 1)
        << ParseError();
    const ParamItemList& list = *Param("P").mItemList;
    EXPECT_EQ(list.mValues, (std::vector<std::uint32_t>{10, 20, 2}));
    EXPECT_FALSE(list.mAutoValues);
    EXPECT_EQ(mLog.Matching("Node item in L uses item without specifying the value for the processor").size(), 1u);
}

} // namespace
} // namespace Quorvel::test
