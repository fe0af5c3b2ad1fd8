#include "jucequorvellib/src/Utils/AColour.h"
#include "jucequorvellib/src/Utils/KitColourNames.h"

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <random>

namespace {

using namespace Quorvel::JuceQuorvelLib;

// The headless colour syntax must answer exactly as the kit does.
TEST(KitColours, EveryNameMatchesTheKit)
{
    const auto names = KitColourNames();
    EXPECT_GT(names.size(), 140u);
    for (const std::string_view name : names) {
        const juce::String kitName{std::string(name)};
        EXPECT_EQ(FindKitColourForName(name), juce::Colours::findColourForName(kitName, {}).getARGB()) << name;
        EXPECT_EQ(FindKitColourForName(" " + std::string(name) + "\t"),
                  juce::Colours::findColourForName(" " + kitName.toUpperCase() + "\t", {}).getARGB());
    }
    EXPECT_EQ(FindKitColourForName("nosuchcolour"), std::nullopt);
}

TEST(KitColours, InterpolationMatchesTheKit)
{
    std::mt19937 random(5);
    for (int i = 0; i < 2000; ++i) {
        const Argb a = static_cast<Argb>(random());
        const Argb b = static_cast<Argb>(random());
        const float amount = static_cast<float>(random() % 1001) / 1000.0f;
        EXPECT_EQ(AColour::Interpolate(a, b, amount), juce::Colour(a).interpolatedWith(juce::Colour(b), amount).getARGB())
            << std::hex << a << " " << b << " " << amount;
    }
}

} // namespace
