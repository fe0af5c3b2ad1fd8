#include "ViewTestSupport.h"

// gtest_main runs the tests; this registers JUCE's GUI runtime around all of them.
static const testing::Environment* const kJuceEnvironment =
    testing::AddGlobalTestEnvironment(new Quorvel::WrapperLib::guitest::JuceGuiEnvironment);
