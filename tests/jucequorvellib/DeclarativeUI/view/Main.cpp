#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// JUCE's GUI runtime around all tests: components and painting into images, no display.
class JuceEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Without $DISPLAY JUCE would try ":0", which an Xvfb of a test running alongside may hold.
        ::setenv("DISPLAY", ":-1", 1);
        mGui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { mGui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mGui;
};

const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new JuceEnvironment);

} // namespace
