#include "LanguageFixture.h"

#include "jucequorvellib/src/DeclarativeUI/core/SmartComponentRules.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test {
namespace {

namespace Rules = SmartRules;
using Quorvel::test::NamePiece;

// ---- Setter slot names ----------------------------------------------------------------------

struct SetterCase
{
    const char* slot;
    std::optional<std::string> attribute;
};

class SetterSlotNames : public testing::TestWithParam<SetterCase>
{
};

TEST_P(SetterSlotNames, MapCamelCaseToTheDashedAttribute)
{
    EXPECT_EQ(Rules::SetterSlotAttribute(GetParam().slot), GetParam().attribute);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetterSlotNames,
    testing::Values(SetterCase{"SetBgImageMarginX", "bg-image-margin-x"}, SetterCase{"SetURLPath", "url-path"},
                    SetterCase{"SetA", "a"}, SetterCase{"SetHoverColor", "hover-color"},
                    SetterCase{"SetIsResizing", "is-resizing"}, SetterCase{"SetX2Offset", "x2-offset"},
                    SetterCase{"Set", std::nullopt}, SetterCase{"Se", std::nullopt},
                    SetterCase{"GetWidth", std::nullopt}, SetterCase{"setWidth", std::nullopt}),
    [](const testing::TestParamInfo<SetterCase>& info) {
        return NamePiece(info.param.slot) + "_" + std::to_string(info.index);
    });

// ---- Colour texts ---------------------------------------------------------------------------

struct ColourCase
{
    const char* name;
    const char* text;
    std::uint32_t argb;
};

class ColourTexts : public testing::TestWithParam<ColourCase>
{
};

TEST_P(ColourTexts, ReadAsHexadecimalArgbOrTransparentWhite)
{
    EXPECT_EQ(Rules::ColourFromText(GetParam().text), GetParam().argb);
}

INSTANTIATE_TEST_SUITE_P(Table, ColourTexts,
                         testing::Values(ColourCase{"opaque_blue", "FF0000FF", 0xFF0000FFu},
                                         ColourCase{"prefixed_green", "0xFF00FF00", 0xFF00FF00u},
                                         ColourCase{"six_digits_have_alpha_0", "FF0000", 0x00FF0000u},
                                         ColourCase{"leading_blanks", "  80ffffff", 0x80FFFFFFu},
                                         ColourCase{"stops_at_first_non_digit", "ff00ff00zz", 0xFF00FF00u},
                                         ColourCase{"a_word", "red", 0x00FFFFFFu},
                                         ColourCase{"empty", "", 0x00FFFFFFu},
                                         ColourCase{"too_long_for_unsigned_long", "1FFFFFFFFFFFFFFFFF", 0x00FFFFFFu},
                                         ColourCase{"low_32_bits", "1FF0000FF", 0xFF0000FFu}),
                         [](const testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

// ---- Placement ------------------------------------------------------------------------------

// The component's element and the constants the builder sets for it: a parent of 200 x 100 and
// a previous sibling at x 20, width 30, y 10, height 40.
struct PlacementCase
{
    const char* name;
    const char* attributes;
    std::pair<double, double> natural;
    // x, y, w, h; or the message thrown.
    std::array<double, 4> expected;
    const char* message;
};

class Placement : public testing::TestWithParam<PlacementCase>
{
protected:
    TestContext mContext;
};

TEST_P(Placement, FollowsTheAttributesInOrder)
{
    const PlacementCase& c = GetParam();
    auto& k = mContext.mDoubleConstants;
    k["PW"] = 200;
    k["PH"] = 100;
    k["PXB"] = 20;
    k["PXE"] = 50;
    k["PYB"] = 10;
    k["PYE"] = 50;
    auto document = Parse(std::string("<c ") + c.attributes + "/>");
    if (c.message != nullptr)
    {
        EXPECT_EQ(ThrownMessage([&] { Rules::ComputePlacement(document->Root(), nullptr, mContext, "knob", c.natural); }),
                  c.message);
        return;
    }
    const Rules::Placement p = Rules::ComputePlacement(document->Root(), nullptr, mContext, "knob", c.natural);
    EXPECT_DOUBLE_EQ(p.x, c.expected[0]);
    EXPECT_DOUBLE_EQ(p.y, c.expected[1]);
    EXPECT_DOUBLE_EQ(p.w, c.expected[2]);
    EXPECT_DOUBLE_EQ(p.h, c.expected[3]);
}

constexpr std::pair<double, double> kNoImage{0, 0};
constexpr std::pair<double, double> kImage100x50{100, 50};
constexpr std::pair<double, double> kUnknownImage{-1, -1};

INSTANTIATE_TEST_SUITE_P(
    Table, Placement,
    testing::Values(
        PlacementCase{"plain", R"(x="5" y="6" w="7" h="8")", kNoImage, {5, 6, 7, 8}, nullptr},
        PlacementCase{"expressions_and_fill", R"(x="PW/4" y="10" w="FILL-10" h="FILL")", kNoImage, {50, 10, 140, 90}, nullptr},
        PlacementCase{"missing_x", R"(y="1" w="2" h="3")", kNoImage, {}, "knob: Attribute (x) required not defined"},
        PlacementCase{"centre_x_minus_one_needs_x", R"(center-x="-1" y="1" w="2" h="3")", kNoImage, {},
                      "knob: Attribute (x) required not defined"},
        PlacementCase{"offset_y_alone_takes_previous_x_and_size", R"(offset-y="5")", kNoImage, {20, 55, 30, 40}, nullptr},
        PlacementCase{"offset_x_after_previous", R"(offset-x="10" y="0" h="5")", kNoImage, {60, 0, 30, 5}, nullptr},
        PlacementCase{"x_wins_over_offset", R"(x="3" offset-x="10" y="0" h="5")", kNoImage, {3, 0, 30, 5}, nullptr},
        PlacementCase{"x_wins_over_centre", R"(x="3" center-x="100" y="0" w="4" h="5")", kNoImage, {3, 0, 4, 5}, nullptr},
        PlacementCase{"centre_x", R"(center-x="100" y="0" w="50" h="5")", kNoImage, {75, 0, 50, 5}, nullptr},
        PlacementCase{"centre_fill_is_widest_extent", R"(center-x="150" y="0" w="FILL" h="5")", kNoImage,
                      {100, 0, 100, 5}, nullptr},
        PlacementCase{"centre_y", R"(x="0" center-y="50" w="5" h="20")", kNoImage, {0, 40, 5, 20}, nullptr},
        PlacementCase{"size_from_image", R"(x="0" y="0")", kImage100x50, {0, 0, 100, 50}, nullptr},
        PlacementCase{"width_scaled_from_height", R"(x="0" y="0" w="scale" h="40")", kImage100x50, {0, 0, 80, 40}, nullptr},
        PlacementCase{"height_scaled_from_width", R"(x="0" y="0" w="60" h="scale")", kImage100x50, {0, 0, 60, 30}, nullptr},
        PlacementCase{"scale_for_both", R"(x="0" y="0" w="scale" h="scale")", kImage100x50, {},
                      "knob: can't use 'scale' for both w and h."},
        PlacementCase{"scale_without_image_size", R"(x="0" y="0" w="10" h="scale")", kUnknownImage, {},
                      "knob: 'scale' is available only when using an image to deduce the size."},
        PlacementCase{"unknown_image_size_needs_w", R"(x="0" y="0" h="4")", kUnknownImage, {},
                      "knob: Attribute (w) required not defined"},
        PlacementCase{"zero_height", R"(x="0" y="0" w="4" h="0")", kNoImage, {},
                      "Height is negative or null for component knob (h=0.000000)"},
        PlacementCase{"negative_width", R"(x="0" y="0" w="-2.5" h="3")", kNoImage, {},
                      "Width is negative or null for component knob (w=-2.500000)"}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

TEST(PlacementInParent, EndingOnTheEdgePassesAndOnePixelMoreFails)
{
    EXPECT_NO_THROW(Rules::CheckPlacementInParent({150, 0, 50, 100}, "knob", "panel", 200, 100));
    EXPECT_EQ(ThrownMessage([] { Rules::CheckPlacementInParent({151, 0, 50, 10}, "knob", "panel", 200, 100); }),
              "Horizontal Bounds Failure: knob (x:151.000000,w:50.000000,right:201.000000) Parent : panel (w:200)\n");
    EXPECT_EQ(ThrownMessage([] { Rules::CheckPlacementInParent({0, 95, 10, 6}, "knob", "panel", 200, 100); }),
              "Vertical Bounds Failure: knob (y:95.000000,h:6.000000,bot:101.000000) Parent : panel (h:100)\n");
    EXPECT_EQ(ThrownMessage([] { Rules::CheckPlacementInParent({-1, 0, 10, 6}, "knob", "panel", 200, 100); }),
              "Position X is negative for component knob (x=-1.000000)");
    EXPECT_EQ(ThrownMessage([] { Rules::CheckPlacementInParent({0, -0.5, 10, 6}, "knob", "panel", 200, 100); }),
              "Position Y is negative for component knob (y=-0.500000)");
}

// ---- Regions and positions ------------------------------------------------------------------

TEST(ExcludedRegion, CentredItemsAndFractionsOfTheSize)
{
    TestContext context;
    const auto r = Rules::ExcludedRegionRatios("c,c,10,20", 100, 40, context, "knob");
    EXPECT_FLOAT_EQ(r[0], 0.45f);
    EXPECT_FLOAT_EQ(r[1], 0.25f);
    EXPECT_FLOAT_EQ(r[2], 0.1f);
    EXPECT_FLOAT_EQ(r[3], 0.5f);
    EXPECT_EQ(ThrownMessage([&] { Rules::ExcludedRegionRatios("1,2,3", 100, 40, context, "knob"); }),
              "Excluded region must explicit x, y, w & h coordinates for component knob");
}

TEST(PaintingBoundsExtension, RatiosAndTheirBounds)
{
    TestContext context;
    const auto ratios = Rules::PaintingBoundsRatios({"10", "0", "10", "0"}, 100, 50, context, "knob");
    ASSERT_TRUE(ratios.has_value());
    EXPECT_DOUBLE_EQ((*ratios)[0], -0.1);
    EXPECT_DOUBLE_EQ((*ratios)[2], 1.2);
    EXPECT_FALSE(Rules::PaintingBoundsRatios({}, 100, 50, context, "knob").has_value());
    EXPECT_EQ(ThrownMessage([&] { Rules::PaintingBoundsRatios({"10", "0"}, 100, 50, context, "knob"); }),
              "Extended painting bounds must explicit l, t, r & b offsets for component knob");

    const auto bounds = Rules::PaintingBoundsFromRatios({10, 20, 100, 50}, {-0.1, -0.1, 1.2, 1.2});
    EXPECT_EQ(bounds, (std::array<int, 4>{0, 15, 120, 60}));
    EXPECT_EQ(Rules::PaintingBoundsFromRatios({10, 20, 100, 50}, {0, 0, 0, 1}), (std::array<int, 4>{10, 20, 100, 50}));
}

struct PopupCase
{
    const char* name;
    const char* text;
    std::pair<int, int> position;
    const char* message;
};

class PopupPosition : public testing::TestWithParam<PopupCase>
{
};

TEST_P(PopupPosition, IsTwoWholeIntegers)
{
    const PopupCase& c = GetParam();
    if (c.message == nullptr)
        EXPECT_EQ(Rules::ParsePopupPosition(c.text, "knob"), c.position);
    else
        EXPECT_EQ(ThrownMessage([&] { Rules::ParsePopupPosition(c.text, "knob"); }), c.message);
}

constexpr const char* kNotTwo = "Poupup position must be defined as a string \"x,y\" for component knob";
constexpr const char* kNotIntegers = "x and y position for popup must be integers for component knob";

INSTANTIATE_TEST_SUITE_P(Table, PopupPosition,
                         testing::Values(PopupCase{"negative_y", "12,-4", {12, -4}, nullptr},
                                         PopupCase{"plus_sign", "+3,0", {3, 0}, nullptr},
                                         PopupCase{"space_after_comma", "12, 4", {}, kNotIntegers},
                                         PopupCase{"trailing_text", "12,4px", {}, kNotIntegers},
                                         PopupCase{"empty_item", "12,", {}, kNotIntegers},
                                         PopupCase{"out_of_range", "99999999999,1", {}, kNotIntegers},
                                         PopupCase{"one_item", "12", {}, kNotTwo},
                                         PopupCase{"three_items", "1,2,3", {}, kNotTwo}),
                         [](const testing::TestParamInfo<PopupCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test
