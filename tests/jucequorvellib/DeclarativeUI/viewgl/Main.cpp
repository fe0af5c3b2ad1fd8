#include "support/X11TestWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A display first (JUCE reads $DISPLAY when its GUI starts), with the window-manager atoms a bare
// Xvfb lacks, then JUCE's GUI runtime around all tests.
class DisplayEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        if (!Quorvel::test::EnsureTestDisplay())
            return;
        mAtoms = std::make_unique<Quorvel::test::X11TestWindow>(1, 1);
        mGui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override
    {
        mGui.reset();
        mAtoms.reset();
    }

private:
    std::unique_ptr<Quorvel::test::X11TestWindow> mAtoms;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mGui;
};

const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new DisplayEnvironment);

} // namespace
