#include "jucequorvellib/LookAndFeel/GuiTestSupport.h"
#include "support/X11TestWindow.h"

#include <gtest/gtest.h>

#include <memory>

// The display comes first: JUCE's window system binds to the display it finds on first use, and
// the keyboard-focus tests need a real one (an Xvfb of our own when there is none). A window of
// ours interns the window-manager atoms that a bare Xvfb lacks and JUCE reads when it starts.
static const bool kDisplay = Quorvel::test::EnsureTestDisplay();
static const std::unique_ptr<Quorvel::test::X11TestWindow> kAtoms =
    kDisplay ? std::make_unique<Quorvel::test::X11TestWindow>(1, 1) : nullptr;

// gtest_main runs the tests; this registers the GUI runtime around all of them.
static const testing::Environment* const kJuceEnvironment =
    testing::AddGlobalTestEnvironment(new Quorvel::test::JuceEnvironment);
