#include "jucequorvellib/LookAndFeel/GuiTestSupport.h"
#include "support/TestDisplayEnvironment.h"

#include <gtest/gtest.h>

// gtest_main runs the tests; these register the display, then JUCE's GUI runtime, around all of them.
static const testing::Environment* const kDisplayEnvironment =
    testing::AddGlobalTestEnvironment(new Quorvel::test::TestDisplayEnvironment);
static const testing::Environment* const kJuceEnvironment =
    testing::AddGlobalTestEnvironment(new Quorvel::test::JuceEnvironment);
