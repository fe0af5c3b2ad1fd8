#include "wrapperlib/src/Params/VstParam.h"

#include "basictools/LogCapture.h"
#include "basictools/math/mapping/AnyPotardMapping.h"
#include "wrapperlib/src/Params/ParamListenerRegistry.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Quorvel::WrapperLib {
namespace {

using Steinberg::Vst::String128;
using Steinberg::Vst::TChar;

std::u16string Text(const TChar* text)
{
    std::u16string out;
    for (std::size_t i = 0; i < 128 && text[i] != 0; ++i)
        out.push_back(static_cast<char16_t>(text[i]));
    return out;
}

std::basic_string<TChar> Wide(const std::u16string& text)
{
    return {text.begin(), text.end()};
}

// Counts the SDK change messages.
class CountingVstParam : public VstParam
{
public:
    using VstParam::VstParam;
    void changed(Steinberg::int32) override { ++mChanges; }
    int mChanges = 0;
};

MappingTools::AnyPotardMapping Range(float minimum, float maximum)
{
    MappingTools::AnyPotardMapping mapping;
    mapping.SetRange(minimum, maximum);
    return mapping;
}

class VstParamTest : public testing::Test
{
protected:
    VstParamTest() { mItems.mItems = {"Sine", "Saw", "Square", "Noise", "Off"}; }

    CountingVstParam MakeList(const ParamItemList* items) const
    {
        return CountingVstParam(7, true, "Wave", "", 1, 0.0f, items, 0, {}, nullptr);
    }

    ParamItemList mItems;
};

TEST_F(VstParamTest, InfoRecordFromTheDescriptor)
{
    const std::string longName(200, 'n');
    const VstParam p(2000003, false, longName, "s-ms", 0x10001, 0.25f, &mItems, 12, {}, nullptr);
    const auto& info = p.getInfo();
    EXPECT_EQ(info.id, 2000003u);
    EXPECT_EQ(Text(info.title), std::u16string(127, u'n'));
    EXPECT_EQ(Text(info.shortTitle), Text(info.title));
    EXPECT_EQ(Text(info.units), u"s");
    EXPECT_EQ(p.GetUnits(), "s-ms") << "the plug-in side keeps the full units text";
    EXPECT_EQ(info.stepCount, 4);
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, 0.25);
    EXPECT_EQ(info.unitId, 12);
    EXPECT_EQ(info.flags, 0x10001);
    EXPECT_EQ(p.getPrecision(), 4);
    EXPECT_DOUBLE_EQ(p.getNormalized(), 0.25);
    EXPECT_TRUE(p.GetValue().EqualsFloat(0.25f));
}

TEST_F(VstParamTest, HostUnits)
{
    const std::pair<std::string, std::u16string> cases[] = {{"s-ms", u"s"}, {"ms-s", u"ms"}, {"s", u"s"},
                                                            {"dB", u"dB"}, {"", u""}};
    for (const auto& [units, shown] : cases) {
        const VstParam p(1, false, "p", units, 1, 0.0f, nullptr, 0, {}, nullptr);
        EXPECT_EQ(Text(p.getInfo().units), shown) << units;
    }
    ParamItemList one;
    one.mItems = {"Only"};
    EXPECT_EQ(VstParam(1, true, "p", "", 1, 0.0f, &one, 0, {}, nullptr).getInfo().stepCount, 0);
}

TEST_F(VstParamTest, SetNormalizedClampsAndReportsChanges)
{
    CountingVstParam p(1, false, "p", "", 1, 0.0f, nullptr, 0, {}, nullptr);
    p.mChanges = 0;
    EXPECT_TRUE(p.setNormalized(1.5));
    EXPECT_EQ(p.getNormalized(), 1.0);
    EXPECT_FALSE(p.setNormalized(1.0)) << "same value: no change";
    EXPECT_TRUE(p.setNormalized(-0.2));
    EXPECT_EQ(p.getNormalized(), 0.0);
    p.setNormalized(0.5);
    EXPECT_TRUE(p.setNormalized(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(p.getNormalized(), 0.0);
    EXPECT_EQ(p.mChanges, 4);

    p.SetNormalizedFromHost(0.3);
    EXPECT_TRUE(p.GetValue().EqualsFloat(0.3f));
    const std::uint8_t bytes[40] = {};
    p.GetValue().StoreBytes(bytes, sizeof(bytes));
    p.SetNormalizedFromHost(0.6);
    EXPECT_TRUE(p.GetValue().EqualsFloat(0.6f)) << "a data value is replaced by the float";
}

TEST_F(VstParamTest, ListConversions)
{
    const CountingVstParam p = MakeList(&mItems);
    EXPECT_EQ(p.toPlain(0.2), 1.0);
    EXPECT_EQ(p.toPlain(0.99), 4.0);
    EXPECT_EQ(p.toPlain(1.0), 4.0);
    EXPECT_EQ(p.toPlain(0.0), 0.0);
    EXPECT_EQ(p.toNormalized(3.0), 0.75);

    Steinberg::Vst::ParamValue out = -1;
    EXPECT_TRUE(p.fromString(Wide(u"Square").c_str(), out));
    EXPECT_EQ(out, 0.5);
    EXPECT_TRUE(p.fromString(Wide(u"3").c_str(), out));
    EXPECT_EQ(out, 0.75);
    EXPECT_FALSE(p.fromString(Wide(u"7").c_str(), out));
    EXPECT_TRUE(p.fromString(Wide(u"Triangle").c_str(), out));
    EXPECT_EQ(out, 0.0);
    EXPECT_FALSE(p.fromString(Wide(u"").c_str(), out));
    EXPECT_FALSE(p.fromString(nullptr, out));

    String128 text;
    p.toString(0.5, text);
    EXPECT_EQ(Text(text), u"Square");
    p.toString(1.0, text);
    EXPECT_EQ(Text(text), u"Off");

    ParamItemList one;
    one.mItems = {"Only"};
    const CountingVstParam single = MakeList(&one);
    for (double v : {0.0, 0.5, 1.0}) {
        EXPECT_EQ(single.toPlain(v), 0.0);
        EXPECT_EQ(single.toNormalized(v * 10), 0.0);
    }
    const CountingVstParam empty = MakeList(nullptr);
    EXPECT_EQ(empty.toPlain(0.7), 0.0);
    EXPECT_EQ(empty.toNormalized(3.0), 0.0);
    empty.toString(0.7, text); // no item to show: an empty text, not a crash
    EXPECT_EQ(Text(text), u"");
}

struct StringCase
{
    float plain;
    std::u16string text;
};

class VstParamText : public testing::TestWithParam<StringCase>
{
};

INSTANTIATE_TEST_SUITE_P(Magnitudes, VstParamText,
                         testing::Values(StringCase{150.0f, u"150"}, StringCase{12.345f, u"12.3"},
                                         StringCase{1.5f, u"1.50"}, StringCase{0.25f, u"0.250"},
                                         StringCase{-20.0f, u"-20.0"}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.plain); });

TEST_P(VstParamText, DecimalsByMagnitude)
{
    // Absolute range -200..200, so the plain value is the normalized value stretched.
    const VstParam p(1, false, "p", "Hz", 1, 0.0f, nullptr, 0, Range(-200.0f, 200.0f), nullptr);
    const double normalized = p.toNormalized(GetParam().plain);
    String128 text;
    p.toString(normalized, text);
    EXPECT_EQ(Text(text), GetParam().text);

    Steinberg::Vst::ParamValue back = -1;
    ASSERT_TRUE(p.fromString(Wide(u"about " + GetParam().text + u" Hz").c_str(), back));
    EXPECT_NEAR(p.toPlain(back), GetParam().plain, 0.06);
}

TEST_F(VstParamTest, MappedConversions)
{
    VstParam p(1, false, "p", "", 1, 0.0f, nullptr, 0, Range(100.0f, 200.0f), nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(p.toPlain(0.25)), 125.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(p.toNormalized(175.0)), 0.75f);
    EXPECT_EQ(p.toNormalized(50.0), 0.0) << "clamped into the range";
    EXPECT_EQ(p.toNormalized(500.0), 1.0);
    Steinberg::Vst::ParamValue out = 0;
    EXPECT_FALSE(p.fromString(Wide(u"no number").c_str(), out));

    auto reversed = Range(200.0f, 100.0f); // minimum above maximum
    const VstParam r(1, false, "p", "", 1, 0.0f, nullptr, 0, reversed, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(r.toNormalized(125.0)), 0.75f);
    EXPECT_FLOAT_EQ(static_cast<float>(r.toNormalized(90.0)), 1.0f);

    reversed = Range(0.0f, 10.0f);
    reversed.SetReversed(true);
    const VstParam flipped(1, false, "p", "", 1, 0.0f, nullptr, 0, reversed, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(flipped.toPlain(0.2)), 8.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(flipped.toNormalized(8.0)), 0.2f);

    const VstParam flat(1, false, "p", "", 1, 0.0f, nullptr, 0, Range(3.0f, 3.0f), nullptr);
    EXPECT_EQ(flat.toNormalized(3.0), 0.0);
}

TEST_F(VstParamTest, SetNameAndApplyValue)
{
    CountingVstParam p(1, false, "p", "", 1, 0.0f, nullptr, 0, {}, nullptr);
    p.SetName("");
    EXPECT_EQ(p.GetName(), "Undefined");
    EXPECT_EQ(Text(p.getInfo().title), u"Undefined");
    p.SetName("Drive");
    EXPECT_EQ(Text(p.getInfo().shortTitle), u"Drive");

    p.mChanges = 0;
    p.SetValue(ParamValue(1.7f), 0, NotifyMode::kDeferred);
    EXPECT_FLOAT_EQ(static_cast<float>(p.getNormalized()), 1.7f) << "sources 0 and 1 store as they are";
    EXPECT_EQ(p.mChanges, 0);
    p.SetValue(ParamValue(1.7f), 2, NotifyMode::kDeferred);
    EXPECT_EQ(p.getNormalized(), 1.0);
    EXPECT_EQ(p.mChanges, 1);

    test::LogCapture log;
    const std::uint8_t bytes[3] = {1, 2, 3};
    p.SetValue(ParamValue(bytes, 3), 2, NotifyMode::kDeferred);
    EXPECT_EQ(p.getNormalized(), 0.0);
    EXPECT_EQ(log.Matching("GetFloat called on a ParamValue containing data.").size(), 1u);
}

TEST_F(VstParamTest, CopiesCarryTheSdkRecordWithAFreshReferenceCount)
{
    VstParam p(5, false, "Tone", "dB", 1, 0.4f, nullptr, 3, Range(-12.0f, 12.0f), nullptr);
    p.addRef();
    p.addRef();
    const std::uint8_t bytes[32] = {9};
    p.GetValue().StoreBytes(bytes, sizeof(bytes));
    VstParam copy(p);
    EXPECT_EQ(copy.getRefCount(), 1);
    EXPECT_EQ(Text(copy.getInfo().title), u"Tone");
    EXPECT_EQ(copy.getNormalized(), p.getNormalized());
    EXPECT_EQ(copy.GetUnits(), "dB");
    EXPECT_TRUE(copy.GetValue().Equals(p.GetValue()));
    EXPECT_NE(copy.GetValue().GetData(), p.GetValue().GetData()) << "the data is the copy's own";
    EXPECT_FLOAT_EQ(static_cast<float>(copy.toPlain(1.0)), 12.0f) << "the mapping came along";
    p.release();
    p.release();

    InternalParam internal(kInternalParamBit | 4, "Hidden", false, nullptr, "", 0.5f, nullptr);
    internal.GetValue().StoreBytes(bytes, sizeof(bytes));
    InternalParam internalCopy(internal);
    EXPECT_TRUE(internalCopy.GetValue().Equals(internal.GetValue()));
    EXPECT_EQ(internalCopy.GetName(), "Hidden");
    EXPECT_EQ(internalCopy.GetId(), kInternalParamBit | 4);
}

} // namespace
} // namespace Quorvel::WrapperLib
