#include "jucequorvellib/src/graphics/ComponentShape.h"
#include "jucequorvellib/src/graphics/FilledDrawable.h"

#include "DrawableTestSupport.h"

#include <gtest/gtest.h>

namespace Quorvel::JuceQuorvelLib {
namespace {

using test::Shared;
using test::XmlElement;

TEST(DrawableGeometry, MissingWidthSpansTheRestOfTheArea)
{
    FilledDrawable d;
    d.SetBounds({0.f, 0.f, 100.f, 50.f});
    XmlElement element("<c x='10' y='5'/>");
    d.InitBoundsFromXML(element.Node(), nullptr, Shared(), "");
    EXPECT_EQ(d.GetDrawingRectangle(), juce::Rectangle<float>(10.f, 5.f, 90.f, 45.f));
    // Relative: a bigger area scales the rectangle.
    d.SetBounds({0.f, 0.f, 200.f, 100.f});
    EXPECT_EQ(d.GetDrawingRectangle(), juce::Rectangle<float>(20.f, 10.f, 180.f, 90.f));
}

TEST(DrawableGeometry, RectangleStaysPendingUntilAnAreaArrives)
{
    FilledDrawable d;
    XmlElement element("<c x='10' w='0'/>");
    d.InitBoundsFromXML(element.Node(), nullptr, Shared(), "");
    EXPECT_EQ(d.GetDrawingRectangle(), juce::Rectangle<float>(10.f, 0.f, 0.f, 0.f));
    d.SetBounds({0.f, 0.f, 80.f, 40.f});
    // A width of 0 meant as wide as the area.
    EXPECT_EQ(d.GetDrawingRectangle(), juce::Rectangle<float>(10.f, 0.f, 80.f, 40.f));
}

TEST(DrawableGeometry, ChildInheritsAreaAndDefaultsToAllOfIt)
{
    FilledDrawable parent, child;
    child.SetParent(&parent);
    parent.SetBounds({5.f, 5.f, 30.f, 20.f});
    EXPECT_EQ(child.GetDrawingRectangle(), juce::Rectangle<float>(0.f, 0.f, 30.f, 20.f));
    FilledDrawable orphan;
    EXPECT_TRUE(orphan.GetDrawingRectangle().isEmpty());
}

struct ShapeCase
{
    const char* name;
    ComponentShape shape;
    bool set;
};

class ComponentShapeIsSetTest : public testing::TestWithParam<ShapeCase>
{
};

TEST_P(ComponentShapeIsSetTest, AgainstTheDefaultOutline)
{
    EXPECT_EQ(ComponentShape::IsSet(GetParam().shape), GetParam().set);
}

INSTANTIATE_TEST_SUITE_P(
    Outlines, ComponentShapeIsSetTest,
    testing::Values(ShapeCase{"Default", ComponentShape(), false},
                    ShapeCase{"ZeroRectangle", ComponentShape::MakeRectangle({}), false},
                    ShapeCase{"FlatRectangle", ComponentShape::MakeRectangle({0.f, 0.f, 1.f, 0.f}), true},
                    ShapeCase{"ZeroEllipse", ComponentShape::MakeEllipse({}), true},
                    ShapeCase{"EmptyPath", ComponentShape::MakePath({}, {}), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComponentShapeToPath, NegativeRectangleIsSwappedAndStartsBottomLeft)
{
    const juce::Path path = ComponentShape::ToPath(ComponentShape::MakeRectangle({10.f, 10.f, -4.f, 6.f}));
    EXPECT_EQ(path.getBounds(), juce::Rectangle<float>(6.f, 10.f, 4.f, 6.f));
    juce::Path::Iterator it(path);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.elementType, juce::Path::Iterator::startNewSubPath);
    EXPECT_FLOAT_EQ(it.x1, 6.f);
    EXPECT_FLOAT_EQ(it.y1, 16.f);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib
