#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// JUCE's GUI runtime around all tests: components and painting into images, no display (the test
// programs' headless default display keeps JUCE away from one).
class JuceEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        mGui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { mGui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mGui;
};

const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new JuceEnvironment);

} // namespace
