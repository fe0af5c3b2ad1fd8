#include "jucequorvellib/src/DeclarativeUI/core/BuildMessages.h"
#include "jucequorvellib/src/DeclarativeUI/core/LogOutputSwap.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;

TEST(BuildMessages, NodeNotExistingIndentsFourBlanksPerLevel)
{
    EXPECT_EQ(NodeNotExistingMessage(0, "Knob", "Volume"), "[XML] (0) Node not existing Knob title = Volume");
    EXPECT_EQ(NodeNotExistingMessage(2, "gizmo", "G"), "[XML]         (2) Node not existing gizmo title = G");
    EXPECT_EQ(ParseFailureMessage("gui_xml/a.xml", "boom"), "[XML] Error on parse file gui_xml/a.xml : boom");
    EXPECT_TRUE(IsStrayClosingTag("expected element name"));
    EXPECT_TRUE(IsStrayClosingTag("Failed to parse file: x\nwith message: \"expected element name\"\nat location: "));
    EXPECT_FALSE(IsStrayClosingTag("expected >"));
}

TEST(BuildMessages, UsedComponentsListReplacesTheOldOne)
{
    test::TempFolder folder;
    folder.WriteText("gui/usedcomponents_main.csv", "a very long old list that must disappear entirely,");
    bool written = false;
    const std::string path =
        WriteUsedComponents((folder.Path() / "gui/main.xml").string(), {"label", "Knob", "knob"}, written);
    EXPECT_TRUE(written);
    EXPECT_EQ(path, (folder.Path() / "gui/usedcomponents_main.csv").string());
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str(), "Knob,knob,label,");
    // Only the list is left in the folder: the temporary was renamed.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path() / "gui"))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST(BuildMessages, InstrumentResourcesFollowTheDataFolder)
{
    EXPECT_EQ(InstrumentResourcesFolders("/x/data/base/res/gui_xml/gui.xml", "Piano"),
              std::make_pair(std::string("/x/data/base/Piano/resources"), std::string("/x/data/base/Piano/resources")));
    EXPECT_EQ(InstrumentResourcesFolders("/x/y/base/res/gui_xml/gui.xml", "Piano"),
              std::make_pair(std::string("/x/Piano/resources"), std::string("/x/y/base/Piano/resources")));
}

// ---- The log's output lent to a log view ----------------------------------------------------------

struct Collect : CLog::Output
{
    void Write(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

TEST(LogOutputSwap, RestoresThePreviousOutputWhenTheLenderEnds)
{
    Collect before;
    Collect view;
    CLog::Output* const original = CLog::Instance()->ExchangeOutput(&before);
    {
        LogOutputSwap swap;
        swap.Install(&view);
        EXPECT_EQ(CLog::Instance()->GetOutput(), &view);
        Collect secondView;
        swap.Install(&secondView);
        EXPECT_EQ(CLog::Instance()->GetOutput(), &secondView);
    }
    EXPECT_EQ(CLog::Instance()->GetOutput(), &before);
    CLog::Instance()->SetOutput(original);
}

TEST(LogOutputSwap, LeavesAnOutputInstalledByOthersAlone)
{
    Collect view;
    Collect other;
    CLog::Output* const original = CLog::Instance()->GetOutput();
    {
        LogOutputSwap swap;
        swap.Install(&view);
        CLog::Instance()->SetOutput(&other);
    }
    EXPECT_EQ(CLog::Instance()->GetOutput(), &other);
    CLog::Instance()->SetOutput(original);
}

} // namespace
