#include "jucequorvellib/src/actions/FilePathFormatter.h"
#include "jucequorvellib/src/actions/LinkedComponentParamDispatcher.h"

#include "jucequorvellib/actions/ActionTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using Texts = std::vector<std::string>;

class LinkedDispatcherTest : public testing::Test
{
protected:
    LinkedDispatcherTest()
    {
        mContext.AddParam(11, "Gain1S", 0.50F);
        mContext.AddParam(12, "Gain2S", 0.30F);
        mContext.AddParam(13, "Gain3S", 0.95F);
    }

    std::unique_ptr<LinkedComponentParamDispatcher> Build(const std::string& attributes)
    {
        mDocument = ParseFixture("<linkedcompparamdispatcher param_prefix=\"Gain\" param_suffix=\"S\" params_count=\"3\" " +
                                 attributes + "/>");
        return LinkedComponentParamDispatcher::Create(mDocument->Root(), "Links", mContext);
    }

    static void Status(LinkedComponentParamDispatcher& d, int index, int status)
    {
        (*d.FindSlot<void(int, int)>("LinkedComponentParamDispatcherStatus"))(index, status);
    }
    void MoveSource(LinkedComponentParamDispatcher& d, float value)
    {
        mContext.parameters.params[11].value = value;
        (*d.FindSlot<void(int, float)>("lcpdParamChanged"))(11, value);
    }
    Texts TakeWrites() { return std::exchange(mContext.parameters.writes, {}); }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
};

struct LinkCase
{
    const char* name;
    const char* attributes;
    const char* write;
};

class LinkedModes : public LinkedDispatcherTest, public testing::WithParamInterface<LinkCase>
{
};

TEST_P(LinkedModes, TheFollowerTakesItsPlace)
{
    auto dispatcher = Build(GetParam().attributes);
    Status(*dispatcher, 0, 3);
    Status(*dispatcher, 1, 1);
    MoveSource(*dispatcher, 0.60F);
    EXPECT_EQ(TakeWrites(), (Texts{GetParam().write}));
}

INSTANTIATE_TEST_SUITE_P(LinkedComponentParamDispatcher, LinkedModes,
                         testing::Values(LinkCase{"Relative", "", "Gain2S = 0.4"},
                                         LinkCase{"KeepDifference", "keep_diff=\"1\"", "Gain2S = 0.4"},
                                         LinkCase{"Absolute", "absolute_link=\"1\"", "Gain2S = 0.6"},
                                         LinkCase{"AbsoluteWinsOverKeep", "absolute_link=\"1\" keep_diff=\"1\"", "Gain2S = 0.6"},
                                         LinkCase{"TrueIsNotOne", "absolute_link=\"true\"", "Gain2S = 0.4"}),
                         [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST_F(LinkedDispatcherTest, SignalModeEmitsInsteadOfWriting)
{
    auto dispatcher = Build("update-mode=\"signal\"");
    std::vector<std::pair<int, float>> emitted;
    dispatcher->FindSignal<void(int, float)>("lcpd_updateparam")->connect([&](int id, float v) { emitted.emplace_back(id, v); });
    Status(*dispatcher, 0, 3);
    Status(*dispatcher, 2, 1);
    MoveSource(*dispatcher, 0.60F); // the third parameter goes from 0.95 to 1.0
    EXPECT_TRUE(TakeWrites().empty());
    ASSERT_EQ(emitted.size(), 1U);
    EXPECT_EQ(emitted[0].first, 13);
    EXPECT_EQ(emitted[0].second, 1.0F);
}

TEST_F(LinkedDispatcherTest, AnIndexOutsideTheFamilyTouchesNoParameter)
{
    LogCapture log;
    auto dispatcher = Build("");
    Status(*dispatcher, 7, 3);
    Status(*dispatcher, 1, 1);
    MoveSource(*dispatcher, 0.9F);
    EXPECT_TRUE(TakeWrites().empty());
    EXPECT_EQ(log.Count("gui error", "Cannot find index 7 on the parameter controller list (size:3)"), 1U);
}

TEST_F(LinkedDispatcherTest, AFollowerMovedByHandKeepsItsNewDistance)
{
    auto dispatcher = Build("keep_diff=\"1\"");
    Status(*dispatcher, 0, 3);
    Status(*dispatcher, 1, 1);
    mContext.parameters.params[12].value = 0.10F;
    dispatcher->OnParamChanged(12);
    MoveSource(*dispatcher, 0.60F);
    EXPECT_EQ(TakeWrites(), (Texts{"Gain2S = 0.2"}));
}

class LinkedCreation : public LinkedDispatcherTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(LinkedCreation, RefusesTheDescription)
{
    mDocument = ParseFixture(GetParam().xml);
    EXPECT_EQ(ThrownMessage([&] { LinkedComponentParamDispatcher::Create(mDocument->Root(), "Links", mContext); }),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, LinkedCreation,
    testing::Values(
        DescriptionError{"NoPrefix", R"(<linkedcompparamdispatcher params_count="3"/>)",
                  "[LINKED COMPONENT PARAM DISPATCHER] Missing attribute param_prefix"},
        DescriptionError{"NoCount", R"(<linkedcompparamdispatcher param_prefix="Gain"/>)",
                  "[LINKED COMPONENT PARAM DISPATCHER] Missing attribute params_count"},
        DescriptionError{"NameResolvesToNothing", R"(<linkedcompparamdispatcher param_prefix="Gain" param_suffix="S" params_count="4"/>)",
                  "[LINKED COMPONENT PARAM DISPATCHER] Parameter Gain4S not found for Links"},
        DescriptionError{"NoParameter", R"(<linkedcompparamdispatcher param_prefix="Gain" params_count="0"/>)",
                  "Init failed, no param id defined for component"}),
    DescriptionErrorName);

class FilePathFormatterTest : public testing::Test
{
protected:
    std::unique_ptr<FilePathFormatter> Build(const std::string& xml)
    {
        mDocument = ParseFixture(xml);
        auto formatter = FilePathFormatter::Create(mDocument->Root(), "Paths", mContext);
        for (const char* name : {"FilePath", "FileNameWithExt", "FileName", "ParentFolderName"})
            formatter->FindSignal<void(const std::string&)>(name)->connect(
                [this, name](const std::string& text) { mSent.push_back(std::string(name) + "=" + text); });
        return formatter;
    }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
    Texts mSent;
};

TEST_F(FilePathFormatterTest, UnboundFormatsWhatItsSlotReceives)
{
    Quorvel::test::TempFolder folder;
    const std::string root = std::filesystem::canonical(folder.Path()).string();
    folder.WriteText("notes/song.txt", "x");
    auto formatter = Build(R"(<file-path-formatter empty-path-file-name="-" empty-path-parent-folder-name="${TARGET}"/>)");
    EXPECT_FALSE(formatter->IsBound());
    (*formatter->FindSlot<void(const std::string&)>("FormatFilePath"))(root + "/notes/song.txt");
    (*formatter->FindSlot<void(const std::string&)>("FormatFilePath"))(root + "/notes/none.txt");
    EXPECT_EQ(mSent, (Texts{"FilePath=" + root + "/notes/song.txt", "FileNameWithExt=song.txt", "FileName=song",
                            "ParentFolderName=notes", "FilePath=", "FileNameWithExt=-", "FileName=-",
                            "ParentFolderName=B"}));
}

TEST_F(FilePathFormatterTest, BoundFormatsTheParameterDataOnChangesAndAfterLoading)
{
    const std::string path = "/no/such/folder/take.wav";
    mContext.AddDataParam(20, "Sample", std::vector<std::uint8_t>(path.begin(), path.end()));
    auto formatter = Build(R"(<file-path-formatter param="Sample" check-if-path-exists="0"/>)");
    EXPECT_TRUE(formatter->IsBound());
    EXPECT_EQ(formatter->FindSlot<void(const std::string&)>("FormatFilePath"), nullptr);
    formatter->onAllGUILoaded();
    EXPECT_EQ(mSent, (Texts{"FilePath=" + path, "FileNameWithExt=take.wav", "FileName=take", "ParentFolderName=folder"}));
    mSent.clear();
    mContext.parameters.params[20].data.clear();
    formatter->OnParamChanged(20);
    EXPECT_EQ(mSent, (Texts{"FilePath=", "FileNameWithExt=", "FileName=", "ParentFolderName="}));
}

TEST_F(FilePathFormatterTest, BadCheckFlagIsRefused)
{
    EXPECT_EQ(ThrownMessage([&] { Build(R"(<file-path-formatter check-if-path-exists="maybe"/>)"); }),
              "Invalid argument for attribute check-if-path-exists in node file-path-formatter: required one of 0, "
              "false, 1, true instead of : maybe");
}

TEST_F(FilePathFormatterTest, ParameterWithAPlainValueIsRefused)
{
    mContext.AddParam(21, "Volume", 0.5F);
    EXPECT_EQ(ThrownMessage([&] { Build(R"(<file-path-formatter param="Volume"/>)"); }),
              "[FilePathFormatter] Parameter Volume is not a data.");
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
