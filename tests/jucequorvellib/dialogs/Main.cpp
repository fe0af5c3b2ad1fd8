#include "jucequorvellib/LookAndFeel/GuiTestSupport.h"
#include "support/X11TestWindow.h"

#include <gtest/gtest.h>

namespace {

// The dialogs' windows need a display; JUCE opens its display connection and looks its
// window-manager atoms up once, at its first use, so the test display and those atoms (a test
// window interns them) come before any component. Tests without windows run either way.
class TestDisplayEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        if (Quorvel::test::EnsureTestDisplay())
            mWindow = std::make_unique<Quorvel::test::X11TestWindow>(8, 8);
    }
    void TearDown() override { mWindow.reset(); }

private:
    std::unique_ptr<Quorvel::test::X11TestWindow> mWindow;
};

} // namespace

// gtest_main runs the tests; these register the display and the GUI runtime around all of them.
static const testing::Environment* const kDisplayEnvironment =
    testing::AddGlobalTestEnvironment(new TestDisplayEnvironment);
static const testing::Environment* const kJuceEnvironment =
    testing::AddGlobalTestEnvironment(new Quorvel::test::JuceEnvironment);
