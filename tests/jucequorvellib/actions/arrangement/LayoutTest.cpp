#include "ArrangementFixture.h"

#include "jucequorvellib/src/actions/Layout.h"
#include "jucequorvellib/src/actions/TabbedGroup.h"

namespace Quorvel::JuceQuorvelLib::test {
namespace {

class LayoutTest : public ArrangementTest
{
protected:
    LayoutTest()
    {
        mBox = Add("box", 100, 400);
        mA = AddChild(*mBox, "a", {0, 0, 100, 100});
        mB = AddChild(*mBox, "b", {0, 100, 100, 100});
        mC = AddChild(*mBox, "c", {0, 200, 100, 200});
        mContext.root = mBox;
    }

    std::unique_ptr<Layout> Build(const std::string& attributes, const std::string& items = R"(
            <smartcomponent title="a"/><smartcomponent title="b"/><smartcomponent title="c"/>)")
    {
        auto layout = Layout::Create(Parse("<layout component=\"box\" " + attributes + ">" + items + "</layout>").Root(),
                                     "lay", mContext, mContext);
        layout->onAllGUILoaded();
        return layout;
    }

    static std::string Column(std::initializer_list<const SmartComponent*> items)
    {
        std::string text;
        for (const SmartComponent* item : items)
            text += std::to_string(item->getY()) + "+" + std::to_string(item->getHeight()) + " ";
        return text;
    }

    SmartComponent* mBox;
    SmartComponent* mA;
    SmartComponent* mB;
    SmartComponent* mC;
};

TEST_F(LayoutTest, ShrinkingTheContainerSharesItsLengthInProportion)
{
    auto layout = Build("");
    EXPECT_EQ(Column({mA, mB, mC}), "0+100 100+100 200+200 ");
    mBox->setSize(100, 200);
    EXPECT_EQ(Column({mA, mB, mC}), "0+50 50+50 100+100 ");
    EXPECT_EQ(mBox->getHeight(), 200);
    EXPECT_EQ(mA->getWidth(), 100);
}

TEST_F(LayoutTest, AHiddenItemLetsTheNextOneMoveUpAndTheContainerShrink)
{
    auto layout = Build("");
    mB->setVisible(false);
    EXPECT_EQ(mC->getY(), 100);
    EXPECT_EQ(mBox->getHeight(), 300);
    mB->setVisible(true);
    EXPECT_EQ(Column({mA, mB, mC}), "0+100 100+100 200+200 ");
    EXPECT_EQ(mBox->getHeight(), 400);
}

TEST_F(LayoutTest, AGrownItemPushesTheOthersAndGrowsTheContainer)
{
    auto layout = Build("");
    mA->setSize(100, 140);
    EXPECT_EQ(Column({mA, mB, mC}), "0+140 140+100 240+200 ");
    EXPECT_EQ(mBox->getHeight(), 440);
}

TEST_F(LayoutTest, WithAFixedHeightTheOtherItemsGiveWay)
{
    auto layout = Build(R"(fixed-height="true")");
    EXPECT_EQ(layout->GetFixedHeight(), 400);
    mA->setSize(100, 200);
    EXPECT_EQ(Column({mA, mB, mC}), "0+200 200+67 267+133 ");
    EXPECT_EQ(mBox->getHeight(), 400);

    // Resizing the container moves the fixed height instead of sizing the container back.
    mBox->setSize(100, 300);
    EXPECT_EQ(layout->GetFixedHeight(), 300);
    EXPECT_EQ(mBox->getHeight(), 300);
}

TEST_F(LayoutTest, FixedItemsKeepTheirDeclaredLengthTimesTheirScale)
{
    auto layout = Build("", R"(<smartcomponent title="a" fixed-length="true"/><smartcomponent title="b"/>
                                <smartcomponent title="c"/>)");
    mBox->setSize(100, 250);
    EXPECT_EQ(Column({mA, mB, mC}), "0+100 100+50 150+100 ");
}

TEST_F(LayoutTest, AKeepRatioItemStretchedAcrossKeepsItsAspect)
{
    mA->setSize(100, 50);
    mBox->setSize(200, 400);
    auto layout = Build("", R"(<smartcomponent title="a" keep-ratio="1"/><smartcomponent title="b"/>)");
    layout->LayoutItems(true);
    EXPECT_EQ(mA->getHeight(), 100);
    EXPECT_EQ(mA->getWidth(), 200);
    EXPECT_EQ(mB->getY(), 100);
}

TEST_F(LayoutTest, AHorizontalLayoutRowsItsItems)
{
    mBox->setSize(400, 50);
    mA->setBounds(0, 0, 100, 50);
    mB->setBounds(0, 0, 300, 50);
    auto layout = Build(R"(horizontal="1")", R"(<smartcomponent title="a"/><smartcomponent title="b"/>)");
    mBox->setSize(200, 50);
    EXPECT_EQ(mA->getBounds(), juce::Rectangle<int>(0, 0, 50, 50));
    EXPECT_EQ(mB->getBounds(), juce::Rectangle<int>(50, 0, 150, 50));
}

TEST_F(LayoutTest, ResizeEndRestacksAndIgnoresAnIndexOutsideTheItems)
{
    auto layout = Build(R"(listen-comps="false")");
    mA->setSize(100, 10);
    EXPECT_EQ(mB->getY(), 100);
    CallSlot<void(int)>(*layout, "resize-end", 7);
    EXPECT_EQ(mB->getY(), 100);
    EXPECT_EQ(mLog.Count("gui", "no item 7 to restack"), 1U);
    CallSlot<void(int)>(*layout, "resize-end", 2);
    EXPECT_EQ(Column({mA, mB, mC}), "0+10 10+100 110+200 ");
}

TEST_F(LayoutTest, FollowsTheTabbedGroupsPageChanges)
{
    auto* button = Add<ButtonBase>("tab");
    (void)button;
    auto group = MakeTabbedGroup<TabbedGroup>(R"(<tabbed_group><controller component="a"/><controller component="b"/><controller component="c"/></tabbed_group>)", "tabs");
    mContext.actions["tabs"] = group.get();
    auto layout = Build(R"(tabbed-group="tabs")");
    CallSlot<void(int)>(*group, "SetActive", 2);
    // Only the third page shows: the restack puts it first and fits the container to it.
    EXPECT_EQ(mC->getY(), 0);
    EXPECT_EQ(mBox->getHeight(), 200);
}

TEST_F(LayoutTest, TheContainersDestructionLeavesALayoutThatDoesNothing)
{
    auto layout = Build("");
    std::erase_if(mOwned, [this](const auto& owned) { return owned.get() == mBox; });
    EXPECT_EQ(layout->GetContainer(), nullptr);
    EXPECT_TRUE(layout->GetItems().empty());
    CallSlot<void()>(*layout, "resizelayout");
    CallSlot<void(int)>(*layout, "resize-end", 0);
}

TEST_F(LayoutTest, IgnoreIfHostedGivesALayoutWithoutItems)
{
    mContext.mHosted = true;
    auto layout = Build(R"(ignore-if-hosted="1")");
    EXPECT_EQ(layout->GetContainer(), nullptr);
    EXPECT_TRUE(layout->GetItems().empty());
    // The container still places its children itself.
    EXPECT_EQ(mC->GetResizeMode(), 1);
}

class LayoutCreationTest : public LayoutTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(LayoutCreationTest, RefusesTheDescription)
{
    EXPECT_EQ(ThrownMessage([&] {
                  Layout::Create(Parse(GetParam().xml).Root(), "lay", mContext, mContext);
              }),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, LayoutCreationTest,
    testing::Values(
        DescriptionError{"UnknownContainer", R"(<layout component="nope"/>)",
                         "The layout component nope has not been found."},
        DescriptionError{"UnknownTabbedGroup", R"(<layout tabbed-group="nope"/>)",
                         "The layout component nope has not been found."},
        DescriptionError{"ItemWithoutTitle", R"(<layout><smartcomponent/></layout>)",
                         "Attribute (title) required not defined"},
        DescriptionError{"ItemNotADirectChild", R"(<layout><smartcomponent title="box"/></layout>)",
                         "The layout child component box has not been found. Must be a DIRECT child of layout "
                         "component box"},
        DescriptionError{"FixedWidthInAColumn", R"(<layout><smartcomponent title="a" fixed-width="1"/></layout>)",
                         "Can't have items with fixed-width in a vertical layout. Prefer to use fixed-length instead "
                         "of fixed-width or fixed-height."},
        DescriptionError{"FixedHeightInARow",
                         R"(<layout horizontal="1"><smartcomponent title="a" fixed-height="1"/></layout>)",
                         "Can't have items with fixed-height in an horizontal layout. Prefer to use fixed-length "
                         "instead of fixed-width or fixed-height."},
        DescriptionError{"MinWidthInAColumn", R"(<layout><smartcomponent title="a" min-width="3"/></layout>)",
                         "Can't have items with min-width in a vertical layout. Prefer to use min-length instead of "
                         "min-width or min-height."},
        DescriptionError{"MinHeightInARow",
                         R"(<layout horizontal="1"><smartcomponent title="a" min-height="3"/></layout>)",
                         "Can't have items with min-height in an horizontal layout. Prefer to use min-length instead "
                         "of min-width or min-height."},
        DescriptionError{"KeepRatioAndFixed",
                         R"(<layout><smartcomponent title="a" keep-ratio="1" fixed-length="1"/></layout>)",
                         "Layout item  a: can't have both \"keep-ratio\" and (\"fixed-length\" or \"min-length\")"},
        DescriptionError{"UnknownNode", R"(<layout><item title="a"/></layout>)", "[LAYOUT] Unknown node item"},
        DescriptionError{"ConstantInPlainListen", R"(<layout listen-comps="${N}"/>)",
                         "Invalid argument for attribute listen-comps in node layout: required one of 0, false, 1, "
                         "true instead of : ${N}"}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
