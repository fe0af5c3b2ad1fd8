#include "support/TestDisplayEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// JUCE's GUI runtime around all tests, on the display set up before it (none without one).
class JuceGuiEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        if (Quorvel::test::EnsureTestDisplay())
            mGui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { mGui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mGui;
};

const testing::Environment* const kDisplayEnvironment =
    testing::AddGlobalTestEnvironment(new Quorvel::test::TestDisplayEnvironment);
const testing::Environment* const kGuiEnvironment = testing::AddGlobalTestEnvironment(new JuceGuiEnvironment);

} // namespace
