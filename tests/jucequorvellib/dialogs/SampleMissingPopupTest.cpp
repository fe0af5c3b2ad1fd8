// The popup that lists missing samples: rows follow the managers' reports, the height and fonts
// follow the rows and the width, a row's button locates its sample through a posted request.
#include "PopupTestSupport.h"
#include "support/ExceptionText.h"
#include "support/TempFolder.h"

#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/dialogs/SampleMissingPopup.h"
#include "jucequorvellib/src/widgets/ButtonBase.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::test {
namespace {

using namespace JuceQuorvelLib;

// A manager of a few samples; a new path answers the status `mAnswer`.
class FakeSamplesManager final : public ISamplesManager
{
public:
    explicit FakeSamplesManager(std::vector<std::int32_t> indices) : mIndices(std::move(indices)) {}
    std::vector<std::int32_t> GetSampleIndices() const override { return mIndices; }
    std::vector<std::string> GetAcceptedExtensions() const override { return {".wav", ".aif"}; }
    std::int32_t SetSamplePath(const std::string& path, std::int32_t sampleIndex, bool apply) override
    {
        mSetPaths.emplace_back(sampleIndex, path);
        if (mReportsItself)
            NotifySampleStatus(sampleIndex, mAnswer, path);
        return apply ? mAnswer : kSuccess;
    }
    void Report(std::int32_t index, std::int32_t status, const std::string& path)
    {
        NotifySampleStatus(index, status, path);
    }

    std::vector<std::int32_t> mIndices;
    std::int32_t mAnswer = kSuccess;
    bool mReportsItself = false;
    std::vector<std::pair<std::int32_t, std::string>> mSetPaths;
};

enum class OkKind
{
    Button,
    ButtonBase,
    None,
};

// A 400-pixel wide popup with a 60-pixel top and bottom (120 pixels without rows, 100 per row),
// added to `editor`, with the parts asked for.
SampleMissingPopup& AssembleSampleMissing(SmartComponent& editor, bool top = true, bool bottom = true,
                                          OkKind ok = OkKind::Button)
{
    auto* popup = new SampleMissingPopup(SampleMissingPopup::kTitle);
    popup->setSize(400, 200);
    if (top)
        AddPart(*popup, std::make_unique<SmartComponent>(SampleMissingPopup::kTopName), {0, 0, 400, 60});
    if (bottom)
        AddPart(*popup, std::make_unique<SmartComponent>(SampleMissingPopup::kBottomName), {0, 140, 400, 60});
    const juce::Rectangle<int> okBounds{150, 150, 100, 40};
    if (ok == OkKind::Button)
        AddPart(*popup, std::make_unique<IButton>(SampleMissingPopup::kOkButtonName), okBounds);
    else if (ok == OkKind::ButtonBase)
        AddPart(*popup, std::make_unique<ButtonBase>(SampleMissingPopup::kOkButtonName), okBounds);
    else
        AddPart(*popup, std::make_unique<SmartComponent>(SampleMissingPopup::kOkButtonName), okBounds);
    editor.addChildComponent(*popup);
    editor.AddNamedChild(std::unique_ptr<SmartComponent>(popup));
    return *popup;
}

struct SampleMissingFixture : ::testing::Test
{
    SampleMissingFixture()
    {
        editor.setSize(1000, 1000);
        popup = &AssembleSampleMissing(editor);
        ok = dynamic_cast<IButton*>(popup->FindChild(SampleMissingPopup::kOkButtonName));
        popup->SetTextFont(juce::Font(20.0f).withPointHeight(20.0f));
        popup->SetButtonFont(juce::Font(10.0f).withPointHeight(10.0f));
        popup->UpdateAfterChildrenLoading();
        popup->AddSamplesManager(&manager);
        popup->SetFileChooser([this](const std::string& title, const std::string& oldPath, const std::string& patterns,
                                     std::function<void(std::optional<std::string>)> done) {
            asked.push_back(title + "|" + oldPath + "|" + patterns);
            done(answer);
        });
    }

    std::vector<std::string> RowPaths() const
    {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < popup->GetMissingSamples().size(); ++i)
            paths.push_back(popup->GetRowTextBox(i)->GetText());
        return paths;
    }

    SmartComponent editor{"Editor"};
    SampleMissingPopup* popup = nullptr;
    IButton* ok = nullptr;
    FakeSamplesManager manager{{1, 2, 3}};
    std::vector<std::string> asked;
    std::optional<std::string> answer;
};

struct StatusCase
{
    const char* name;
    std::int32_t status;
    bool missing;
};

class SampleStatuses : public SampleMissingFixture, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(SampleStatuses, AddARowOrTakeItAway)
{
    const StatusCase& c = GetParam();
    manager.Report(1, ISamplesManager::kFileNotFound, "/lib/one.wav");
    ASSERT_TRUE(popup->isVisible());
    manager.Report(2, c.status, "/lib/two.wav");
    EXPECT_EQ(popup->GetMissingSamples().size(), c.missing ? 2u : 1u);

    manager.Report(1, c.status, "/lib/one-again.wav");
    if (c.missing)
    {
        EXPECT_EQ(RowPaths(), (std::vector<std::string>{"/lib/one-again.wav", "/lib/two.wav"}));
        EXPECT_TRUE(popup->isVisible());
    }
    else
    {
        EXPECT_TRUE(popup->GetMissingSamples().empty());
        EXPECT_FALSE(popup->isVisible()) << "the last row gone closes the popup";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reports, SampleStatuses,
    ::testing::Values(StatusCase{"Success", 0, false}, StatusCase{"InvalidFilenameFormat", 7, false},
                      StatusCase{"EmptySample", 9, false}, StatusCase{"InternalError", 1, true},
                      StatusCase{"FileNotFound", 6, true}, StatusCase{"PathTooLong", 10, true},
                      StatusCase{"UnknownCode", 42, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SampleMissingFixture, TheHeightFollowsTheRowsAndRowsAndFontsScaleWithTheWidth)
{
    EXPECT_EQ(popup->getHeight(), 120);
    for (std::int32_t index : {1, 2, 3})
        manager.Report(index, ISamplesManager::kFileNotFound, "/lib/" + std::to_string(index) + ".wav");
    EXPECT_EQ(popup->getHeight(), 420);
    manager.Report(2, ISamplesManager::kFileNotFound, "/other/2.wav");
    EXPECT_EQ(popup->getHeight(), 420) << "an updated row is no new row";
    // Rows start below the top part: margin 11, gap 10, 80 pixels high; the box takes 4/5.
    EXPECT_EQ(popup->GetRowTextBox(1)->getBounds(), juce::Rectangle<int>(11, 170, 320, 80));
    EXPECT_EQ(popup->GetRowButton(1)->getBounds(), juce::Rectangle<int>(342, 170, 47, 80));
    EXPECT_EQ(popup->GetRowButton(0)->GetText(), "Locate");

    popup->setSize(800, popup->getHeight());
    EXPECT_EQ(popup->getHeight(), 840);
    EXPECT_EQ(popup->GetRowTextBox(0)->getHeight(), 160);
    EXPECT_NEAR(popup->GetTextFont().getHeightInPoints(), 40.0f, 0.01f);
    EXPECT_NEAR(popup->GetButtonFont().getHeightInPoints(), 20.0f, 0.01f);
    EXPECT_EQ(popup->FindChild(SampleMissingPopup::kTopName)->getHeight(), 120) << "the top part scales too";
}

TEST_F(SampleMissingFixture, OkClosesAndKeepsTheRowsUntilTheNextReportOpensAgain)
{
    manager.Report(1, ISamplesManager::kFileNotFound, "/lib/one.wav");
    Click(*ok);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(popup->GetMissingSamples().size(), 1u);
    manager.Report(2, ISamplesManager::kFileNotFound, "/lib/two.wav");
    EXPECT_TRUE(popup->isVisible());
    // Escape is not read from the element: it stays off.
    EXPECT_FALSE(popup->HasFlag(ATopLevelComponent::kCloseOnEscape));
}

TEST_F(SampleMissingFixture, LocatingRelocatesEveryRowOfThePathThroughAPostedRequest)
{
    manager.Report(1, ISamplesManager::kFileNotFound, "/lib/shared.wav");
    manager.Report(2, ISamplesManager::kFileNotFound, "/lib/shared.wav");
    manager.Report(3, ISamplesManager::kFileNotFound, "/lib/other.wav");
    answer = "/new/found.wav";
    Click(*popup->GetRowButton(1));
    EXPECT_TRUE(asked.empty()) << "never inside the click";
    PumpMessages(50);
    EXPECT_EQ(asked, std::vector<std::string>{"Locate Sample shared.wav|/lib/shared.wav|*.wav;*.aif"});
    EXPECT_EQ(manager.mSetPaths,
              (std::vector<std::pair<std::int32_t, std::string>>{{1, "/new/found.wav"}, {2, "/new/found.wav"}}));
    EXPECT_EQ(RowPaths(), std::vector<std::string>{"/lib/other.wav"}) << "found: the manager's answer removed them";
    EXPECT_TRUE(popup->isVisible());
}

TEST_F(SampleMissingFixture, ARefusedOrCancelledLocationLeavesTheRow)
{
    manager.Report(1, ISamplesManager::kFileNotFound, "/lib/one.wav");
    Click(*popup->GetRowButton(0));
    PumpMessages(50);
    EXPECT_TRUE(manager.mSetPaths.empty()) << "cancelled";

    manager.mAnswer = ISamplesManager::kFileNotFound;
    manager.mReportsItself = true;
    answer = "/new/bad.wav";
    Click(*popup->GetRowButton(0));
    PumpMessages(50);
    EXPECT_EQ(manager.mSetPaths.size(), 1u);
    EXPECT_EQ(RowPaths(), std::vector<std::string>{"/new/bad.wav"});
    EXPECT_TRUE(popup->isVisible());
}

TEST_F(SampleMissingFixture, CopyOnLocateCopiesTheFileNextToTheOldPath)
{
    TempFolder folder{"harlowe_sample_missing_"};
    folder.WriteText("picked/take.wav", "RIFF");
    const std::string oldPath = (folder.Path() / "library" / "gone.wav").string();
    popup->SetCopyOnLocate(true);
    manager.Report(1, ISamplesManager::kFileNotFound, oldPath);
    EXPECT_EQ(popup->GetRowButton(0)->GetText(), "Reimport");
    answer = (folder.Path() / "picked" / "take.wav").string();
    Click(*popup->GetRowButton(0));
    PumpMessages(50);
    const std::string copy = (folder.Path() / "library" / "take.wav").string();
    ASSERT_EQ(manager.mSetPaths.size(), 1u);
    EXPECT_EQ(manager.mSetPaths[0].second, copy);
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_TRUE(std::filesystem::exists(*answer)) << "copied, not moved";
}

TEST_F(SampleMissingFixture, ManagersThatGoTakeTheirRowsAndThePopupLeavesManagersItOutlives)
{
    FakeSamplesManager other{{7}};
    {
        auto replaced = std::make_unique<FakeSamplesManager>(std::vector<std::int32_t>{5, 6});
        popup->AddSamplesManager(replaced.get());
        popup->AddSamplesManager(replaced.get());
        EXPECT_EQ(popup->GetManagerCount(), 2u);
        replaced->Report(5, ISamplesManager::kFileNotFound, "/lib/5.wav");
        manager.Report(1, ISamplesManager::kFileNotFound, "/lib/1.wav");
        popup->SamplesManagerReplaced(replaced.get(), &other);
        EXPECT_EQ(RowPaths(), std::vector<std::string>{"/lib/1.wav"});
        EXPECT_EQ(popup->GetManagerCount(), 2u);
        EXPECT_TRUE(replaced->GetListeners().empty()) << "the replaced manager reports no more";
        EXPECT_EQ(other.GetListeners().size(), 1u);
    }
    manager.Report(2, ISamplesManager::kFileNotFound, "/lib/2.wav");
    {
        FakeSamplesManager temporary{{2}};
        // Its destructor tells the popup, which drops the rows of its indices.
        popup->AddSamplesManager(&temporary);
    }
    EXPECT_EQ(RowPaths(), std::vector<std::string>{"/lib/1.wav"});
    EXPECT_TRUE(popup->isVisible()) << "a manager's end neither opens nor closes";

    editor.DeleteChild(popup);
    EXPECT_TRUE(manager.GetListeners().empty());
    EXPECT_TRUE(other.GetListeners().empty());
}

TEST(SampleMissingPopupSetUp, AnOkButtonOutsideTheButtonFamilyDoesNotClose)
{
    SmartComponent editor("Editor");
    SampleMissingPopup& popup = AssembleSampleMissing(editor, true, true, OkKind::ButtonBase);
    popup.UpdateAfterChildrenLoading();
    popup.OpenComponent();
    Click(*popup.FindChild(SampleMissingPopup::kOkButtonName));
    EXPECT_TRUE(popup.isVisible());
}

struct SetUpErrorCase
{
    const char* name;
    bool top;
    bool bottom;
    OkKind ok;
    const char* message;
};

class SampleMissingSetUpErrors : public ::testing::TestWithParam<SetUpErrorCase>
{
};

TEST_P(SampleMissingSetUpErrors, StopTheSetUp)
{
    const SetUpErrorCase& c = GetParam();
    SmartComponent editor("Editor");
    SampleMissingPopup& popup = AssembleSampleMissing(editor, c.top, c.bottom, c.ok);
    EXPECT_EQ(ThrownMessage([&] { popup.UpdateAfterChildrenLoading(); }), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, SampleMissingSetUpErrors,
    ::testing::Values(
        SetUpErrorCase{"NoTop", false, true, OkKind::Button,
                       "Missing mandatory Top and/or Bottom part in SampleMissingPopup"},
        SetUpErrorCase{"NoBottom", true, false, OkKind::Button,
                       "Missing mandatory Top and/or Bottom part in SampleMissingPopup"},
        SetUpErrorCase{"OkIsNoButton", true, true, OkKind::None, "Missing mandatory Ok Button in SampleMissingPopup"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SampleMissingPopupCreation, ReadsTheRowAttributesAndRequiresItsTitle)
{
    DeclarativeUI::SShared context;
    std::string text = "<sample-missing-popup sample-text-color=\"#FF102030\" sample-bg-color=\"#FF405060\" "
                       "copy-no-relocate=\"1\" close-on-escape=\"1\"/>";
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    const auto* node = document.first_node();
    EXPECT_EQ(ThrownMessage([&] { SampleMissingPopup::Create(node, "SamplesPopup", context); }),
              "sample-missing-popup must have title=\"SampleMissingPopup\".");
    auto created = SampleMissingPopup::Create(node, SampleMissingPopup::kTitle, context);
    auto& popup = dynamic_cast<SampleMissingPopup&>(*created);
    EXPECT_TRUE(popup.IsCopyOnLocate());
    EXPECT_FALSE(popup.HasFlag(ATopLevelComponent::kCloseOnEscape)) << "the top-level flags are not read";
    EXPECT_TRUE(popup.HasFlag(ATopLevelComponent::kDarkeningParent));
    EXPECT_TRUE(popup.HasFlag(ATopLevelComponent::kCenterOnOpening));
}

} // namespace
} // namespace Quorvel::test
