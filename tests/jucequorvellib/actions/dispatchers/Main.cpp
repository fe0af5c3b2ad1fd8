#include "jucequorvellib/LookAndFeel/GuiTestSupport.h"

#include <gtest/gtest.h>

// gtest_main runs the tests; this registers the GUI runtime around all of them.
static const testing::Environment* const kJuceEnvironment =
    testing::AddGlobalTestEnvironment(new Quorvel::test::JuceEnvironment);
