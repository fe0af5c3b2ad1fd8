#include "jucequorvellib/LookAndFeel/GuiTestSupport.h"
#include "support/X11TestWindow.h"

#include <gtest/gtest.h>

namespace {

// The display must exist before JUCE starts: JUCE reads the displays once, at start-up.
class DisplayEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        if (!Quorvel::test::EnsureTestDisplay())
            return;
        // A bare Xvfb lacks the window-manager atoms JUCE's windows ask for: a test window
        // interns them for the server's life.
        Quorvel::test::X11TestWindow atoms(1, 1);
    }
};

const testing::Environment* const kDisplayEnvironment = testing::AddGlobalTestEnvironment(new DisplayEnvironment);
const testing::Environment* const kJuceEnvironment =
    testing::AddGlobalTestEnvironment(new Quorvel::test::JuceEnvironment);

} // namespace
