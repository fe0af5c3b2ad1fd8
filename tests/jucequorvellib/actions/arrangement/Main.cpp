#include "jucequorvellib/LookAndFeel/GuiTestSupport.h"
#include "support/X11TestWindow.h"

#include <gtest/gtest.h>

// The display comes first: JUCE's window system binds to the display it finds on first use, and
// the keyboard-focus tests need a real one (an Xvfb of our own when there is none).
static const bool kDisplay = Quorvel::test::EnsureTestDisplay();

// gtest_main runs the tests; this registers the GUI runtime around all of them.
static const testing::Environment* const kJuceEnvironment =
    testing::AddGlobalTestEnvironment(new Quorvel::test::JuceEnvironment);
