#pragma once

#include "basictools/Resources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <string>

namespace Quorvel::test {

// JUCE's GUI runtime for the whole test program: painting into images, fonts through fontconfig,
// no display needed.
class JuceEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        mGui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        // The working copy's resources, where the build puts the shipped fonts.
        std::string resources = HARLOWE_SOURCE_ROOT;
        resources += "/data/resources/";
        Resources::Instance()->AddNewResourcesPath(resources);
    }
    void TearDown() override { mGui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mGui;
};

inline juce::Colour PixelAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y);
}

} // namespace Quorvel::test
