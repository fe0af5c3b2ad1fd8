#include "jucequorvellib/src/graphics/ComponentFXStack.h"

#include "basictools/CException.h"
#include "DrawableTestSupport.h"
#include "support/ExceptionText.h"

#include <gtest/gtest.h>

namespace Quorvel::JuceQuorvelLib {
namespace {

using Quorvel::test::ThrownMessage;
using test::Render;
using test::Shared;
using test::XmlElement;

// A component that keeps effects, as the smart component does: a rectangle outline, a border
// of 4 inside it, a render scale and a hover state of its own.
class Panel : public juce::Component, public ComponentFXOwner
{
public:
    ComponentShape GetShape() const override { return ComponentShape::MakeRectangle(getLocalBounds().toFloat()); }
    ComponentShape GetInnerShape() const override
    {
        return ComponentShape::MakeRectangle(getLocalBounds().toFloat().reduced(4.f));
    }
    float GetScale() const override { return scale; }
    bool IsHovered() const override { return hovered; }
    std::unique_ptr<ComponentFXStack>& GetFXStack() override { return stack; }

    float scale = 1.f;
    bool hovered = false;
    std::unique_ptr<ComponentFXStack> stack;
};

std::unique_ptr<ComponentFXStack> Read(Panel& panel, const std::string& xml)
{
    XmlElement element(xml);
    return ComponentFXStack::CreateFromXml(panel, element.Node(), nullptr, Shared());
}

struct OffsetCase
{
    const char* name;
    const char* text;
    bool valid;
    int x, y;
};

class ShadowOffset : public testing::TestWithParam<OffsetCase>
{
};

TEST_P(ShadowOffset, IsTwoTruncatedExpressions)
{
    const OffsetCase& c = GetParam();
    XmlElement element(std::string("<c shadow='1' shadow-offset='") + c.text + "'/>");
    ShadowEffect record;
    if (!c.valid)
    {
        EXPECT_EQ(ThrownMessage([&] { ShadowEffect::ReadFromXml(record, element.Node(), nullptr, Shared(), ""); }),
                  std::string("[ShadowEffect] wrong offset declaration, expecting \"x,y\", but using \"") + c.text +
                      "\".");
        return;
    }
    ShadowEffect::ReadFromXml(record, element.Node(), nullptr, Shared(), "");
    EXPECT_TRUE(record.enabled);
    EXPECT_EQ(record.offset, juce::Point<int>(c.x, c.y));
}

INSTANTIATE_TEST_SUITE_P(Texts, ShadowOffset,
                         testing::Values(OffsetCase{"Negative", "-2,4", true, -2, 4},
                                         OffsetCase{"Truncated", "2.9,-2.9", true, 2, -2},
                                         OffsetCase{"DoubledComma", "1,,2", true, 1, 2},
                                         OffsetCase{"Expressions", "1+2,3*2", true, 3, 6},
                                         OffsetCase{"NoComma", "5", false, 0, 0},
                                         OffsetCase{"ThreeParts", "1,2,3", false, 0, 0},
                                         OffsetCase{"TrailingComma", "5,", false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ComponentFXStack, ReadsNumberedEffectsUntilTheFirstGap)
{
    Panel panel;
    EXPECT_EQ(Read(panel, "<c fx2='drop-shadow'/>"), nullptr) << "no first effect, no stack";
    const auto stack = Read(panel, "<c fx1='inner-shadow' fx1-inner-shadow-color='#80102030' fx1-inner-shadow-radius='3' "
                                   "fx1-inner-shadow-over-children='true' fx1-use-cache='false' fx3='drop-shadow'/>");
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->GetEffects().size(), 1u);
    const auto& inner = dynamic_cast<const ComponentInnerShadow&>(*stack->GetEffects()[0]);
    EXPECT_EQ(inner.GetLayer(), 2);
    EXPECT_FALSE(inner.UsesCache());
    EXPECT_TRUE(inner.IsEnabled());
    EXPECT_TRUE(inner.mRecord.enabled) << "declared effects are on without a shadow attribute";
    EXPECT_TRUE(inner.mRecord.inner);
    EXPECT_EQ(inner.mRecord.colour, juce::Colour(0x80102030));
    EXPECT_FLOAT_EQ(inner.mRecord.radius, 3.f);

    const auto dual = Read(panel, "<c fx1='dual-inner-shadow' fx1-on='false' fx2='drop-shadow' "
                                  "fx2-drop-shadow-allow-approximation='0'/>");
    ASSERT_EQ(dual->GetEffects().size(), 2u);
    const auto& both = dynamic_cast<const ComponentDualInnerShadow&>(*dual->GetEffects()[0]);
    EXPECT_FALSE(both.IsEnabled());
    EXPECT_EQ(both.GetLayer(), 1);
    EXPECT_TRUE(both.mMainRecord.inner);
    EXPECT_FALSE(both.mEdgeRecord.inner);
    const auto& drop = dynamic_cast<const ComponentDropShadow&>(*dual->GetEffects()[1]);
    EXPECT_EQ(drop.GetLayer(), 0);
    EXPECT_FALSE(drop.mAllowApproximation);
    EXPECT_EQ(drop.mRecord.colour, juce::Colours::black);
}

TEST(ComponentFXStack, UnknownTypeNamesIt)
{
    Panel panel;
    EXPECT_EQ(ThrownMessage([&] { Read(panel, "<c fx1='glow'/>"); }), "[ComponentFXStack] Unknown fx type : glow");
}

TEST(ComponentFXStack, PaintingBoundsGrowByTheDropShadow)
{
    Panel panel;
    panel.setBounds(10, 10, 50, 30);
    panel.scale = 2.f;
    const auto stack = Read(panel, "<c fx1='drop-shadow' fx1-drop-shadow-radius='0.4' fx2='inner-shadow'/>");
    EXPECT_EQ(stack->GetPaintingBounds(panel), juce::Rectangle<int>(9, 9, 52, 32)) << "grown by round(0.4 x 2)";

    const auto offset = Read(panel, "<c fx1='drop-shadow' fx1-drop-shadow-offset='3,4' fx1-drop-shadow-color='#00000000'/>");
    EXPECT_EQ(offset->GetPaintingBounds(panel), juce::Rectangle<int>(10, 10, 56, 38))
        << "an invisible shadow still widens the bounds by its offset";
}

// Paints the panel's effects of every layer as its parent would, into an image of the parent.
juce::Image PaintEffects(Panel& panel, const ComponentFXStack& stack, int w, int h)
{
    return Render(w, h, [&](juce::Graphics& g) {
        const juce::Rectangle<int> bounds = stack.GetPaintingBounds(panel) - panel.getPosition();
        g.setOrigin(panel.getPosition());
        for (int layer = 0; layer < 3; ++layer)
            stack.DrawLayer(g, layer, bounds);
    });
}

TEST(ComponentFX, DropShadowFallsOutsideAndSmallRadiiDrawNothing)
{
    Panel panel;
    panel.setBounds(20, 20, 40, 20);
    panel.scale = 2.f;
    const auto visible = Read(panel, "<c fx1='drop-shadow' fx1-drop-shadow-radius='3'/>");
    const juce::Image image = PaintEffects(panel, *visible, 80, 60);
    EXPECT_GT(image.getPixelAt(18, 30).getAlpha(), 50);
    EXPECT_EQ(image.getPixelAt(40, 30).getAlpha(), 0) << "the component itself stays clear";

    const auto tiny = Read(panel, "<c fx1='drop-shadow' fx1-drop-shadow-radius='0.4'/>");
    const juce::Image none = PaintEffects(panel, *tiny, 80, 60);
    EXPECT_EQ(none.getPixelAt(19, 30).getAlpha(), 0) << "0.4 at scale 2 truncates to 0";
    const auto one = Read(panel, "<c fx1='drop-shadow' fx1-drop-shadow-radius='0.6'/>");
    EXPECT_GT(PaintEffects(panel, *one, 80, 60).getPixelAt(19, 30).getAlpha(), 0);
}

TEST(ComponentFX, InnerAndDualShadowsStayInside)
{
    Panel panel;
    panel.setBounds(20, 20, 40, 30);
    const auto stack = Read(panel, "<c fx1='inner-shadow' fx1-inner-shadow-radius='4' fx2='dual-inner-shadow' "
                                   "fx2-dual-inner-shadow-radius='2'/>");
    const juce::Image image = PaintEffects(panel, *stack, 80, 70);
    EXPECT_EQ(image.getPixelAt(19, 30).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(61, 30).getAlpha(), 0);
    EXPECT_GT(image.getPixelAt(20, 35).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(40, 35).getAlpha(), 0);
}

TEST(ComponentFX, CacheIsKeptUntilTheOwnerMovesOrResizes)
{
    Panel panel;
    panel.setBounds(0, 0, 30, 30);
    const auto stack = Read(panel, "<c fx1='drop-shadow' fx1-drop-shadow-radius='4'/>");
    IComponentFX& effect = *stack->GetEffects()[0];
    const auto draw = [&] { PaintEffects(panel, *stack, 50, 50); };
    draw();
    EXPECT_TRUE(effect.HasCachedImage());
    panel.setTopLeftPosition(2, 2);
    EXPECT_FALSE(effect.HasCachedImage());
    draw();
    EXPECT_TRUE(effect.HasCachedImage());
    panel.setSize(20, 20);
    EXPECT_FALSE(effect.HasCachedImage());
    draw();
    effect.SetEnabled(false);
    EXPECT_FALSE(effect.HasCachedImage());
}

TEST(ComponentFX, CachedAndDirectRenderingsAgree)
{
    Panel panel;
    panel.setBounds(10, 10, 30, 20);
    const auto cached = Read(panel, "<c fx1='drop-shadow' fx1-drop-shadow-radius='5' fx1-drop-shadow-offset='2,3'/>");
    const auto direct = Read(panel, "<c fx1='drop-shadow' fx1-drop-shadow-radius='5' fx1-drop-shadow-offset='2,3' "
                                    "fx1-use-cache='0'/>");
    const juce::Image a = PaintEffects(panel, *cached, 60, 50);
    const juce::Image b = PaintEffects(panel, *direct, 60, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_TRUE(test::Near(a.getPixelAt(x, y), b.getPixelAt(x, y), 1)) << x << "," << y;
}

TEST(ComponentFXStack, CopyAppendsToTheTargetsEffects)
{
    Panel source, target;
    const auto stack = Read(source, "<c fx1='drop-shadow' fx1-drop-shadow-radius='7' fx1-use-cache='0' "
                                    "fx2='dual-inner-shadow' fx2-dual-inner-shadow-over-children='1'/>");
    target.stack = Read(target, "<c fx1='inner-shadow'/>");
    stack->CopyTo(target);
    ASSERT_EQ(target.stack->GetEffects().size(), 3u);
    const auto& drop = dynamic_cast<const ComponentDropShadow&>(*target.stack->GetEffects()[1]);
    EXPECT_EQ(&drop.GetOwner(), &target);
    EXPECT_FLOAT_EQ(drop.mRecord.radius, 7.f);
    EXPECT_FALSE(drop.UsesCache());
    EXPECT_EQ(target.stack->GetEffects()[2]->GetLayer(), 2);

    Panel empty;
    stack->CopyTo(empty);
    ASSERT_NE(empty.stack, nullptr);
    EXPECT_EQ(empty.stack->GetEffects().size(), 2u);

    ComponentInnerShadow wrongClass(empty, 1);
    EXPECT_EQ(drop.CopyToImpl(wrongClass), nullptr);
}

TEST(StateColour, DisabledThenHoverThenNormal)
{
    juce::Component parent;
    Panel panel;
    parent.addChildComponent(panel);
    XmlElement element("<c knob-color='#FF010101' disable-knob-color='#FF030303'/>");
    StateColour colour;
    ReadStateColourAttribute(colour, "knob-color", element.Node(), nullptr, Shared(), &panel);
    EXPECT_FALSE(colour.hasHover);
    panel.hovered = true;
    EXPECT_EQ(colour.GetCurrent(), juce::Colour(0xFF010101)) << "no hover variant";
    parent.setEnabled(false);
    EXPECT_EQ(colour.GetCurrent(), juce::Colour(0xFF030303)) << "disabled through its parent";
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib
