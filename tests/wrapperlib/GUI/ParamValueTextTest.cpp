#include "wrapperlib/src/GUI/ParamValueText.h"

#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace Quorvel::WrapperLib;

struct UnitCase
{
    const char* name;
    const char* unit;
    const char* plain; // null: no plain-text callback
    const char* text;
};

class FormatValueTextTest : public testing::TestWithParam<UnitCase>
{
};

TEST_P(FormatValueTextTest, FormatsThePlainValueWithItsUnit)
{
    ParamDescriptor descriptor;
    descriptor.mUnit = GetParam().unit;
    std::function<std::string()> plain;
    if (GetParam().plain != nullptr)
        plain = [text = std::string(GetParam().plain)] { return text; };
    EXPECT_EQ(FormatValueText(descriptor, 0.5f, plain), GetParam().text);
}

const UnitCase kUnitCases[] = {
    {"MillisecondsAboveASecond", "ms-s", "1500", "1.50 s"},
    {"MillisecondsBelowASecond", "ms-s", "250", "250 ms"},
    {"SecondsBelowASecond", "s-ms", "0.05", "50 ms"},
    {"SecondsAboveASecond", "s-ms", "2.5", "2.50 s"},
    {"SecondsWithPrecisions", "s-ms-prec-1-2", "0.0123", "12.30 ms"},
    {"SecondsWithSecondPrecisionOnly", "s-ms-prec-3", "1.5", "1.500 s"},
    {"Hertz", "Hz-kHz", "440", "440.0 Hz"},
    {"Kilohertz", "Hz-kHz", "2500", "2.50 kHz"},
    {"HertzWithPrecisions", "Hz-kHz-prec-0-1", "2500", "2.5 kHz"},
    {"HertzWithPrecisionsBelow", "Hz-kHz-prec-0-1", "99.6", "100 Hz"},
    // A precision character that is no digit keeps the default.
    {"PrecisionNotADigit", "Hz-kHz-prec-x-y", "2500", "2.50 kHz"},
    {"OtherUnit", "dB", "-6.0", "-6.0 dB"},
    {"NoUnit", "", "0.42", "0.42"},
    {"NoCallback", "dB", nullptr, ""},
};

INSTANTIATE_TEST_SUITE_P(Units, FormatValueTextTest, testing::ValuesIn(kUnitCases),
                         [](const testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

TEST(FormatValueText, ListParametersShowTheirItem)
{
    ParamItemList items{{"Off", "Low", "Mid", "High"}, {0, 1, 2, 3}};
    ParamDescriptor descriptor;
    descriptor.mIsList = true;
    descriptor.mItemList = &items;
    EXPECT_EQ(FormatValueText(descriptor, 0.25f, {}), "Low");
    descriptor.mUnit = "dB";
    EXPECT_EQ(FormatValueText(descriptor, 1.0f, {}), "High dB");
}

struct IndexCase
{
    const char* name;
    int count;
    float value;
    int index;
};

class ItemIndexTest : public testing::TestWithParam<IndexCase>
{
};

TEST_P(ItemIndexTest, SelectsTheItem)
{
    EXPECT_EQ(GetItemIndex(GetParam().count, GetParam().value), GetParam().index);
}

const IndexCase kIndexCases[] = {
    {"Top", 4, 1.0f, 3},
    {"NearTop", 4, 0.999f, 3},
    {"Quarter", 4, 0.25f, 1},
    {"Zero", 4, 0.0f, 0},
    {"BelowZero", 4, -0.5f, 0},
    {"AboveOne", 4, 7.0f, 3},
    {"NoItems", 0, 0.7f, 0},
    {"NotANumber", 4, std::numeric_limits<float>::quiet_NaN(), 0},
    {"Infinite", 4, std::numeric_limits<float>::infinity(), 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ItemIndexTest, testing::ValuesIn(kIndexCases),
                         [](const testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

TEST(GetPlainValue, SteppedGivesTheIndexOthersTheMappedValue)
{
    ParamItemList items{{"a", "b", "c"}, {0, 1, 2}};
    ParamDescriptor list;
    list.mIsList = true;
    list.mItemList = &items;
    EXPECT_EQ(GetPlainValue(list, 0.9f), 2.0f);

    ParamDescriptor ranged;
    ranged.mMapping.SetRange(20.0f, 120.0f);
    EXPECT_FLOAT_EQ(GetPlainValue(ranged, 0.5f), 70.0f);
    EXPECT_FLOAT_EQ(GetPlainValue(ranged, 3.0f), 120.0f);
    ranged.mMapping.SetReversed(true);
    EXPECT_FLOAT_EQ(GetPlainValue(ranged, 0.25f), 95.0f);
}

} // namespace
