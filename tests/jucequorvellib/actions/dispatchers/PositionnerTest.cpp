#include "jucequorvellib/src/actions/Positionner.h"

#include "jucequorvellib/actions/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

class PositionnerTest : public testing::Test
{
protected:
    PositionnerTest()
    {
        for (const char* name : {"Frame", "Knob", "Label"}) {
            mWidgets.push_back(std::make_unique<SmartComponent>(name));
            mContext.widgets[name] = mWidgets.back().get();
        }
        W("Frame").setBounds(0, 0, 400, 200);
        W("Frame").addAndMakeVisible(W("Knob"));
        W("Frame").addAndMakeVisible(W("Label"));
        W("Knob").setBounds(10, 20, 100, 40);
        W("Label").setBounds(50, 60, 30, 10);
        mContext.AddParam(50, "Layout", 0.0F, 2);
        mContext.AddParam(51, "Three", 0.0F, 3);
    }

    SmartComponent& W(const std::string& name) { return *mContext.widgets.at(name); }
    std::unique_ptr<Positionner> Build(const std::string& attributes)
    {
        mDocument = ParseFixture("<positionner parent=\"Frame\"" + attributes + R"(>
            <layout name="wide"><component name="Knob" center-x="PW/2" y="PH - 40"/><component name="Label" x="5" hide="1"/></layout>
            <layout name="narrow"><component name="Knob" x="0"/></layout>
            <layouts><item name="wide"/><item name="narrow"/></layouts></positionner>)");
        return Positionner::Create(mDocument->Root(), "Pos", mContext, mContext);
    }
    static void UseLayout(Positionner& positionner, int index)
    {
        SignalInfo slot;
        ASSERT_TRUE(positionner.GetSlot("UseLayout", slot));
        std::any_cast<std::function<void(int)>>(slot.value)(index);
    }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
    std::vector<std::unique_ptr<SmartComponent>> mWidgets;
};

TEST_F(PositionnerTest, CentredComponentKeepsItsLeftEdgeFractionWhenTheParentGrows)
{
    auto positionner = Build("");
    UseLayout(*positionner, 0);
    EXPECT_EQ(W("Knob").getBounds(), juce::Rectangle<int>(150, 160, 100, 40));
    EXPECT_FALSE(W("Label").GetRequestedVisible());
    W("Frame").setSize(800, 200);
    UseLayout(*positionner, 0);
    EXPECT_EQ(W("Knob").getX(), 300);
}

TEST_F(PositionnerTest, OutOfRangeIndicesChangeNothingAndUnmentionedComponentsStay)
{
    auto positionner = Build("");
    UseLayout(*positionner, -1);
    UseLayout(*positionner, 2);
    EXPECT_EQ(W("Knob").getBounds(), juce::Rectangle<int>(10, 20, 100, 40));
    UseLayout(*positionner, 1);
    EXPECT_EQ(W("Knob").getBounds(), juce::Rectangle<int>(0, 20, 100, 40));
    EXPECT_EQ(W("Label").getBounds(), juce::Rectangle<int>(50, 60, 30, 10));
}

TEST_F(PositionnerTest, AParentWithoutSizeLeavesTheComponentsWhereTheyAre)
{
    W("Frame").setSize(0, 0);
    auto positionner = Build("");
    W("Frame").setSize(400, 200);
    UseLayout(*positionner, 0);
    EXPECT_EQ(W("Knob").getBounds(), juce::Rectangle<int>(10, 20, 100, 40));
}

TEST_F(PositionnerTest, ControlledFollowsTheParameterAndTheParentSize)
{
    auto positionner = Build(" param=\"Layout\"");
    SignalInfo slot;
    EXPECT_FALSE(positionner->GetSlot("UseLayout", slot));
    positionner->onAllGUILoaded();
    EXPECT_EQ(W("Knob").getX(), 150);
    mContext.parameters.params[50].value = 1.0F;
    dynamic_cast<PositionnerControlled&>(*positionner).OnParamChanged(50);
    EXPECT_EQ(W("Knob").getX(), 0);
}

TEST_F(PositionnerTest, ControlledNeedsOneLayoutPerItem)
{
    EXPECT_EQ(ThrownMessage([&] { Build(" param=\"Three\""); }), "[Positionner] Pos : expected 3 layouts children");
}

class PositionnerCreation : public PositionnerTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(PositionnerCreation, RefusesTheDescription)
{
    mDocument = ParseFixture(GetParam().xml);
    EXPECT_EQ(ThrownMessage([&] { Positionner::Create(mDocument->Root(), "Pos", mContext, mContext); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, PositionnerCreation,
    testing::Values(
        DescriptionError{"NoParent", "<positionner/>", "Attribute (parent) required not defined"},
        DescriptionError{"ParentNotFound", R"(<positionner parent="Nope"/>)", "Pos: Component Nope not found."},
        DescriptionError{"DuplicateLayout", R"(<positionner parent="Frame"><layout name="a"/><layout name="a"/></positionner>)",
                         "[Positionner] Pos - layout a already found"},
        DescriptionError{"DuplicateComponent", R"(<positionner parent="Frame"><layout name="a"><component name="Knob"/><component name="Knob"/></layout></positionner>)",
                         "[Positionner] Pos - layout a - component Knob already found"},
        DescriptionError{"ComponentNotFound", R"(<positionner parent="Frame"><layout name="a"><component name="Dial"/></layout></positionner>)",
                         "Component Dial not found for Positionner Pos"},
        DescriptionError{"NoLayoutsList", R"(<positionner parent="Frame"><layout name="a"/></positionner>)",
                         "Node (layouts) required not defined "},
        DescriptionError{"UnknownLayoutName", R"(<positionner parent="Frame"><layout name="a"/><layouts><item name="b"/></layouts></positionner>)",
                         "[Positionner] Pos - layout b not found"},
        DescriptionError{"NotDiscrete", R"(<positionner parent="Frame" param="Knobby"><layouts/></positionner>)",
                         "Param id not found Knobby"}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
