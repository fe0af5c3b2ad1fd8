#include "jucequorvellib/src/actions/RelativePositionner.h"

#include "jucequorvellib/actions/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

class RelativePositionnerTest : public testing::Test
{
protected:
    RelativePositionnerTest()
    {
        for (const char* name : {"Panel", "Ref", "Other", "Switch"}) {
            mWidgets.push_back(std::make_unique<SmartComponent>(name));
            mContext.widgets[name] = mWidgets.back().get();
            mParent.addAndMakeVisible(mWidgets.back().get());
        }
        W("Panel").setBounds(5, 6, 40, 20);
        W("Ref").setBounds(100, 200, 60, 30);
        W("Other").setBounds(300, 10, 80, 50);
    }

    SmartComponent& W(const std::string& name) { return *mContext.widgets.at(name); }
    std::unique_ptr<RelativePositionner> Build(const std::string& xml)
    {
        mDocument = ParseFixture(xml);
        return RelativePositionner::Create(mDocument->Root(), "Rel", mContext, mContext);
    }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
    juce::Component mParent;
    std::vector<std::unique_ptr<SmartComponent>> mWidgets;
};

TEST_F(RelativePositionnerTest, AdaptSizeOnTopTakesTheReferenceXAndWidth)
{
    auto positionner = Build(R"(<relative-positionner comp="Panel" reference_comp="Ref" direction="top" adapt_size="1"/>)");
    positionner->onAllGUILoaded();
    EXPECT_EQ(W("Panel").getBounds(), juce::Rectangle<int>(100, 180, 60, 20));
    W("Ref").setBounds(120, 300, 70, 30); // the reference moves: the panel follows
    EXPECT_EQ(W("Panel").getBounds(), juce::Rectangle<int>(120, 280, 70, 20));
}

TEST_F(RelativePositionnerTest, ConditionsAreTriedInOrderAndTheNodeAttributesIgnored)
{
    auto positionner = Build(R"(<relative-positionner comp="Panel" reference_comp="Other" direction="left">
        <condition reference_comp="Ref" direction="right" if_comp="Switch"/>
        <condition reference_comp="Ref" direction="bottom" offset="-0.5"/>
        <condition reference_comp="Other" direction="top"/></relative-positionner>)");
    W("Switch").setVisible(false);
    (*positionner->FindSlot<void()>("reposition"))();
    EXPECT_EQ(W("Panel").getBounds(), juce::Rectangle<int>(5, 220, 40, 20));
    W("Switch").setVisible(true); // its layout change runs a pass
    EXPECT_EQ(W("Panel").getBounds(), juce::Rectangle<int>(160, 220, 40, 20));
}

TEST_F(RelativePositionnerTest, HidingTheReferenceHidesTheComponentWithoutMovingIt)
{
    auto positionner = Build(R"(<relative-positionner comp="Panel" reference_comp="Ref" direction="right"/>)");
    W("Ref").setVisible(false);
    EXPECT_FALSE(W("Panel").GetRequestedVisible());
    EXPECT_EQ(W("Panel").getBounds(), juce::Rectangle<int>(5, 6, 40, 20));
}

TEST_F(RelativePositionnerTest, AConditionWithoutReferenceIsSkipped)
{
    auto positionner = Build(R"(<relative-positionner comp="Panel">
        <condition if_comp="Switch"/><condition reference_comp="Ref" direction="left"/></relative-positionner>)");
    (*positionner->FindSlot<void()>("reposition"))();
    EXPECT_EQ(W("Panel").getBounds(), juce::Rectangle<int>(60, 6, 40, 20));
}

TEST_F(RelativePositionnerTest, AfterADestroyedReferenceNothingMoves)
{
    auto positionner = Build(R"(<relative-positionner comp="Panel"><condition reference_comp="Other" direction="top"/>
        <condition reference_comp="Ref" direction="left"/></relative-positionner>)");
    mWidgets[2].reset(); // "Other"
    (*positionner->FindSlot<void()>("reposition"))();
    EXPECT_EQ(W("Panel").getBounds(), juce::Rectangle<int>(5, 6, 40, 20));
}

class RelativePositionnerCreation : public RelativePositionnerTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(RelativePositionnerCreation, RefusesTheDescription)
{
    EXPECT_EQ(ThrownMessage([&] { Build(GetParam().xml); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, RelativePositionnerCreation,
    testing::Values(
        DescriptionError{"NoComp", "<relative-positionner/>", "Attribute (comp) required not defined"},
        DescriptionError{"CompNotFound", R"(<relative-positionner comp="Nope"/>)", "Component Nope not found for Positionner Rel"},
        DescriptionError{"ReferenceNotFound", R"(<relative-positionner comp="Panel" reference_comp="Nope"/>)",
                      "Component Nope not found for Positionner Rel"},
        DescriptionError{"CapitalDirection", R"(<relative-positionner comp="Panel" reference_comp="Ref" direction="Top"/>)",
                      "Direction Top unknown for Positionner Rel"},
        DescriptionError{"BadBoolean", R"(<relative-positionner comp="Panel" reference_comp="Ref" adapt_size="yes"/>)",
                      "Invalid argument for attribute adapt_size in node Rel: required one of 0, false, 1, true instead of : yes"},
        DescriptionError{"OffsetWithoutReference", R"(<relative-positionner comp="Panel"><condition offset="abc"/></relative-positionner>)",
                      "reference_comp is mandatory for repositionner Rel"}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
