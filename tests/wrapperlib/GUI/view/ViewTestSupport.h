#pragma once

#include "basictools/Resources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Quorvel::WrapperLib::guitest {

// JUCE's GUI runtime for the view tests: components, timers driven by the dispatch loop,
// painting into images; no display (the test programs' headless default display keeps JUCE
// away from one).
class JuceGuiEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        mGui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        Resources::Instance()->AddNewResourcesPath(std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/");
    }
    void TearDown() override { mGui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mGui;
};

// How many distinct colours an image shows, up to `limit`.
inline int CountColours(const juce::Image& image, int limit = 8)
{
    std::vector<juce::uint32> seen;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
        {
            const juce::uint32 argb = image.getPixelAt(x, y).getARGB();
            if (std::find(seen.begin(), seen.end(), argb) == seen.end())
            {
                seen.push_back(argb);
                if (static_cast<int>(seen.size()) >= limit)
                    return limit;
            }
        }
    return static_cast<int>(seen.size());
}

} // namespace Quorvel::WrapperLib::guitest
