#include "ArrangementFixture.h"

#include "jucequorvellib/src/actions/ComponentFlasher.h"
#include "jucequorvellib/src/graphics/AttributesMap.h"

namespace Quorvel::JuceQuorvelLib::test {
namespace {

constexpr const char* kAttribute = "bg-disable-color";
const juce::Colour kBlack(0xff000000);
const juce::Colour kWhite(0xffffffff);

class ComponentFlasherTest : public ArrangementTest
{
protected:
    ComponentFlasherTest()
    {
        for (const char* name : {"w1", "w2"})
            SetColour(*Add(name), kBlack);
    }

    static void SetColour(SmartComponent& component, juce::Colour colour)
    {
        component.GetAttributesMap().GetEntry(kAttribute).setter(component, AttributeValue(colour));
    }
    juce::Colour ColourOf(const std::string& name) const
    {
        const SmartComponent& component = *mContext.widgets.at(name);
        return component.GetAttributesMap().GetEntry(kAttribute).getter(component).ToColour();
    }

    std::unique_ptr<ComponentFlasher> Build(const std::string& attributes, const std::string& children = "")
    {
        return ComponentFlasher::Create(Parse("<component-flasher " + attributes + ">" + children +
                                              R"(<smartcomponent title="w1" flash-type="bg-disable-color"/></component-flasher>)")
                                            .Root(),
                                        "flash", mContext, mContext);
    }

    static std::string Name(juce::Colour c)
    {
        return c == kBlack ? "base" : c == kWhite ? "full" : std::to_string(c.getRed());
    }
    static std::string Mixed(float proportion) { return Name(kBlack.interpolatedWith(kWhite, proportion)); }

    // The colour of w1 after each of `ticks` ticks: "base", "full" or the red byte of the mix.
    std::vector<std::string> Ticks(ComponentFlasher& flasher, int ticks)
    {
        std::vector<std::string> seen;
        for (int i = 0; i < ticks; ++i) {
            flasher.timerCallback();
            seen.push_back(Name(ColourOf("w1")));
        }
        return seen;
    }
};

TEST_F(ComponentFlasherTest, FadesInHoldsAndFadesOutInStepsOfTheRefreshRate)
{
    auto flasher = Build(R"(fade-in="200" hold="100" fade-out="1000")");
    EXPECT_EQ(flasher->sequence.fadeInSteps, 4U);
    EXPECT_EQ(flasher->sequence.holdSteps, 2U);
    EXPECT_EQ(flasher->sequence.fadeOutSteps, 20U);
    CallSlot<void()>(*flasher, "FlashComponents");
    EXPECT_EQ(ColourOf("w1"), kBlack);
    EXPECT_EQ(flasher->getTimerInterval(), 50);
    const auto seen = Ticks(*flasher, 27);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 7),
              (std::vector<std::string>{Mixed(0.25F), Mixed(0.5F), Mixed(0.75F), "full", "full", "full", Mixed(0.95F)}));
    EXPECT_EQ(seen[25], "base");
    EXPECT_NE(seen[24], "base");
    EXPECT_FALSE(flasher->isTimerRunning());
}

TEST_F(ComponentFlasherTest, WithoutTimingAttributesTheFullMixFadesOutInTwentyTicks)
{
    auto flasher = Build("");
    CallSlot<void(int)>(*flasher, "FlashComponentsInt", 42);
    EXPECT_EQ(ColourOf("w1"), kWhite);
    const auto seen = Ticks(*flasher, 20);
    EXPECT_EQ(seen.back(), "base");
    EXPECT_TRUE(flasher->isTimerRunning());
    flasher->timerCallback();
    EXPECT_FALSE(flasher->isTimerRunning());
}

TEST_F(ComponentFlasherTest, AFlashColourWithAlphaFlashesOpaqueAtThatStrength)
{
    auto flasher = Build(R"(flash-color="#80FFFFFF" fade-out="10")");
    EXPECT_EQ(flasher->sequence.fadeOutSteps, 1U);
    CallSlot<void()>(*flasher, "FlashComponents");
    EXPECT_EQ(ColourOf("w1"), kBlack.interpolatedWith(kWhite, 128 * 0.003921569F));
}

TEST_F(ComponentFlasherTest, FinishFlashRestoresAndAComponentChangedByOthersLeavesTheFlash)
{
    auto flasher = Build("");
    flasher->AddComponent(mContext.widgets.at("w2"), kAttribute, juce::Colour(0x00ffffffu));
    CallSlot<void()>(*flasher, "FlashComponents");
    const juce::Colour red(0xffff0000);
    SetColour(*mContext.widgets.at("w2"), red);
    Ticks(*flasher, 3);
    EXPECT_EQ(ColourOf("w2"), red);
    CallSlot<void()>(*flasher, "FinishFlash");
    EXPECT_EQ(ColourOf("w1"), kBlack);
    EXPECT_FALSE(flasher->isTimerRunning());
}

TEST_F(ComponentFlasherTest, ADestroyedComponentLeavesTheFlasher)
{
    auto flasher = Build("");
    CallSlot<void()>(*flasher, "FlashComponents");
    std::erase_if(mOwned, [this](const auto& owned) { return owned.get() == mContext.widgets.at("w1"); });
    EXPECT_TRUE(flasher->GetEntries().empty());
    flasher->timerCallback();
}

class ComponentFlasherCreationTest : public ComponentFlasherTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(ComponentFlasherCreationTest, RefusesTheDescription)
{
    EXPECT_EQ(ThrownMessage([&] {
                  ComponentFlasher::Create(Parse(GetParam().xml).Root(), "flash", mContext, mContext);
              }),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ComponentFlasherCreationTest,
    testing::Values(
        DescriptionError{"UnknownComponent",
                         R"(<component-flasher><smartcomponent title="nope" flash-type="x"/></component-flasher>)",
                         "[ComponentFlasher] Unknown component nope"},
        DescriptionError{"MissingFlashType", R"(<component-flasher><smartcomponent title="w1"/></component-flasher>)",
                         "Attribute (flash-type) required not defined"},
        DescriptionError{"UnknownAttribute",
                         R"(<component-flasher><smartcomponent title="w1" flash-type="nope"/></component-flasher>)",
                         "[ComponentFlasher] Unknown flash-type in component-flasher flash: nope"},
        DescriptionError{"NotAColour",
                         R"(<component-flasher><smartcomponent title="w1" flash-type="is-resizing"/></component-flasher>)",
                         "[ComponentFlasher] Attribute is-resizing for SmartComponent w1 is not a color or is read only"},
        DescriptionError{"RefreshRateZero", R"(<component-flasher refresh-rate="0"/>)",
                         "[ComponentFlasher] flash : refresh-rate must lie between 1 and 1000"},
        DescriptionError{"NegativeDuration", R"(<component-flasher hold="-5"/>)",
                         "[ComponentFlasher] flash : hold must not be negative"}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
