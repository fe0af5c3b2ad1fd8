#include "basictools/CException.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "support/ParamNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

using Quorvel::CException;
using Quorvel::MappingTools::AnyPotardMapping;
using Quorvel::MappingTools::CreatePotardMapping;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One mapping type id with valid parameters, and what it gives at 0, at a middle point and at 1
// over the range [0, 1] (absolute kinds give their real values).
struct KindCase
{
    unsigned typeId;
    float order;
    float center;
    float atZero;
    float middle; // the normalized input of `atMiddle`
    float atMiddle;
    float atOne;
    float roundTripUpTo; // normalized values above it do not come back (a flat top)
};

void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << "type " << c.typeId << " (" << c.order << ", " << c.center << ")";
}

class PotardMappingKinds : public ::testing::TestWithParam<KindCase>
{
protected:
    AnyPotardMapping Holder() const
    {
        const auto& c = GetParam();
        return CreatePotardMapping(c.typeId, -1, 0.0f, 1.0f, c.order, c.center);
    }
};

// Close to a few units in the last place, or an absolute 1e-6 near 0.
void ExpectClose(float actual, float expected)
{
    EXPECT_NEAR(actual, expected, 1e-6f + 2e-6f * std::fabs(expected));
}

TEST_P(PotardMappingKinds, EndPointsAndMiddle)
{
    const auto& c = GetParam();
    const AnyPotardMapping holder = Holder();
    ExpectClose(holder.ToPlainValue(0.0f), c.atZero);
    ExpectClose(holder.ToPlainValue(c.middle), c.atMiddle);
    ExpectClose(holder.ToPlainValue(1.0f), c.atOne);
}

TEST_P(PotardMappingKinds, InverseBringsNormalizedValuesBack)
{
    const auto& c = GetParam();
    const AnyPotardMapping holder = Holder();
    for (int i = 0; i <= 40; ++i) {
        const float x = float(i) / 40.0f;
        if (x > c.roundTripUpTo)
            break;
        EXPECT_NEAR(holder.ToNormalizedValue(holder.ToPlainValue(x)), x, 2e-5f) << "x = " << x;
    }
}

TEST_P(PotardMappingKinds, MonotonicAndFinite)
{
    const AnyPotardMapping holder = Holder();
    const float first = holder.ToPlainValue(0.0f);
    const float last = holder.ToPlainValue(1.0f);
    const float direction = last > first ? 1.0f : -1.0f;
    float previous = first;
    for (int i = 1; i <= 200; ++i) {
        const float y = holder.ToPlainValue(float(i) / 200.0f);
        ASSERT_TRUE(std::isfinite(y)) << "x = " << float(i) / 200.0f;
        EXPECT_GE(direction * (y - previous), 0.0f) << "x = " << float(i) / 200.0f;
        previous = y;
    }
}

// y(0.5) of the exponential with k = 2 is 1 / (e + 1).
constexpr float kExpMiddle = 0.26894142f;

INSTANTIATE_TEST_SUITE_P(
    AllTypeIds, PotardMappingKinds,
    ::testing::Values(KindCase{0, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f},
                      KindCase{1, 1.0f, 0.5f, 0.0f, 0.3f, 0.3f, 1.0f, 1.0f},
                      KindCase{2, 2.0f, 0.5f, 0.0f, 0.5f, 0.25f, 1.0f, 1.0f},
                      KindCase{3, 2.0f, 0.5f, 0.0f, 0.5f, 0.75f, 1.0f, 1.0f},
                      KindCase{4, 2.0f, 0.0f, 0.0f, 0.5f, kExpMiddle, 1.0f, 1.0f},
                      KindCase{5, 3.0f, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f},
                      KindCase{6, 3.0f, 0.0f, 0.0f, 0.75f, 0.5625f, 1.0f, 1.0f},
                      KindCase{7, 2.0f, 0.3f, 0.0f, 0.15f, 0.075f, 1.0f, 1.0f},
                      KindCase{8, 7.0f, 9.0f, 0.0f, 0.5f, 0.09843421f, 1.0f, 1.0f},
                      KindCase{9, 0.0f, 0.0f, 0.0f, 0.05f, 0.00027507564f, 1.0f, 1.0f},
                      KindCase{10, 0.0f, 0.0f, 0.0f, 1.0f / 9.0f, 0.0014065391f, 1.0f, 1.0f},
                      KindCase{11, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f / 3.0f, 1.0f, 0.95f},
                      KindCase{12, 4.0f, 0.0f, 0.25f, 0.5f, 1.0f, 4.0f, 1.0f},
                      KindCase{13, 0.0f, 0.0f, 1.0f, 0.25f, 0.75f, 0.0f, 1.0f},
                      KindCase{14, 0.5f, 0.0f, 0.0f, 0.75f, 0.5f, 1.0f, 1.0f},
                      KindCase{15, 1.0f, 2.0f, 1.0f, 0.5f, 1.0f / 3.0f, 0.0f, 1.0f},
                      KindCase{16, 20.0f, 121.0f, 20.0f, 0.5f, 640.0f, 20480.0f, 1.0f}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("type", p.typeId, "order", p.order); });

TEST(PotardMappingShapes, BipolarKindsArePointSymmetricAroundTheMiddle)
{
    for (const unsigned typeId : {5u, 6u}) {
        const AnyPotardMapping holder = CreatePotardMapping(typeId, -1, 0.0f, 1.0f, 2.5f, 0.0f);
        for (int i = 0; i <= 20; ++i) {
            const float x = float(i) / 20.0f;
            EXPECT_NEAR(holder.ToPlainValue(x) + holder.ToPlainValue(1.0f - x), 1.0f, 1e-6f)
                << "type " << typeId << ", x = " << x;
        }
    }
}

// The raw mappings outside [0, 1] and on their table knots (holders clamp before mapping).
TEST(PotardMappingShapes, TablesSaturateOutsideTheUnitInterval)
{
    const auto envelope = CreatePotardMapping(9, -1, 0.0f, 1.0f, 0.0f, 0.0f);
    const auto mixer = CreatePotardMapping(10, -1, 0.0f, 1.0f, 0.0f, 0.0f);
    for (const auto* holder : {&envelope, &mixer}) {
        const auto& mapping = holder->GetMapping();
        EXPECT_EQ(mapping.NormalizedToValue(1.5f), 1.0f);
        EXPECT_EQ(mapping.NormalizedToValue(-0.1f), 0.0f);
        EXPECT_EQ(mapping.NormalizedToValue(kNaN), 0.0f);
        EXPECT_EQ(mapping.ValueToNormalized(2.0f), 1.0f);
        EXPECT_EQ(mapping.ValueToNormalized(-0.5f), 0.0f);
    }
    // Every knot of the 21-point table maps back to its step.
    for (int i = 0; i <= 20; ++i) {
        const float knot = envelope.GetMapping().NormalizedToValue(float(i) * 0.05f);
        EXPECT_NEAR(envelope.GetMapping().ValueToNormalized(knot), float(i) * 0.05f, 1e-6f) << "knot " << i;
    }
}

TEST(PotardMappingShapes, VuMeterScaleAndItsInverse)
{
    const auto holder = CreatePotardMapping(11, -1, 0.0f, 1.0f, 0.0f, 0.0f);
    const auto& meter = holder.GetMapping();
    // Value (0 = full level, 1 = 60 dB down) to meter position.
    const struct
    {
        float value;
        float position;
    } points[] = {{0.0f, 0.0f},  {1.0f / 3.0f, 0.5f}, {0.5f, 0.7f},   {2.0f / 3.0f, 0.85f},
                  {5.0f / 6.0f, 0.925f}, {1.0f, 0.95f}, {7.0f / 6.0f, 1.0f}, {2.0f, 1.0f}};
    for (const auto& p : points) {
        EXPECT_NEAR(meter.ValueToNormalized(p.value), p.position, 1e-5f) << "value " << p.value;
        // The forward direction undoes it wherever the range reaches (values up to 1).
        if (p.value <= 1.0f) {
            EXPECT_NEAR(meter.NormalizedToValue(p.position), p.value, 1e-5f) << "position " << p.position;
        }
    }
    EXPECT_EQ(meter.NormalizedToValue(1.0f), 1.0f);
    EXPECT_EQ(meter.NormalizedToValue(0.0f), 0.0f);
}

struct RefusedCase
{
    unsigned typeId;
    float order;
    float center;
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << "type " << c.typeId << " (" << c.order << ", " << c.center << ")";
}

class PotardMappingRefused : public ::testing::TestWithParam<RefusedCase>
{
};

// Parameters that would make a curve infinite or a non-number are refused at creation.
TEST_P(PotardMappingRefused, ThrowsWithItsMessage)
{
    const auto& c = GetParam();
    try {
        CreatePotardMapping(c.typeId, -1, 0.0f, 1.0f, c.order, c.center);
        FAIL() << "accepted";
    } catch (const CException& e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith(std::string(c.message) + "("));
    }
}

constexpr const char* kPower = "Mapping power must be a finite number above 0";
constexpr const char* kCenter = "Mapping center must lie strictly between 0 and 1";
constexpr const char* kExp = "Exponential Mapping coefficient must be a non-zero number below 88";
constexpr const char* kHarmonic = "Harmonic Mapping maximum ratio must be a finite number above 1";
constexpr const char* kBreak = "PiecewiseLinear Mapping break value must lie strictly between 0 and 1";
constexpr const char* kCross = "Inverse Mapping range should not cross 0 value";
constexpr const char* kOrder = "Max value must be bigger than min value";
constexpr const char* kBase = "SemiToneToFreq Mapping base frequency must be a finite number above 0";
constexpr const char* kNotes = "SemiToneToFreq Mapping note count must be finite and other than 1";

INSTANTIATE_TEST_SUITE_P(
    Parameters, PotardMappingRefused,
    ::testing::Values(RefusedCase{17, 1.0f, 0.5f, "Potard Mapping not found."},
                      RefusedCase{1000, 1.0f, 0.5f, "Potard Mapping not found."},
                      RefusedCase{2, 0.0f, 0.5f, kPower}, RefusedCase{2, -1.0f, 0.5f, kPower},
                      RefusedCase{3, kNaN, 0.5f, kPower}, RefusedCase{6, kInf, 0.5f, kPower},
                      RefusedCase{7, 0.0f, 0.5f, kPower}, RefusedCase{7, 2.0f, 0.0f, kCenter},
                      RefusedCase{7, 2.0f, 1.0f, kCenter}, RefusedCase{7, 2.0f, kNaN, kCenter},
                      RefusedCase{4, 0.0f, 0.0f, kExp}, RefusedCase{4, 100.0f, 0.0f, kExp},
                      RefusedCase{5, 0.0f, 0.0f, kExp}, RefusedCase{5, kNaN, 0.0f, kExp},
                      RefusedCase{12, 1.0f, 0.0f, kHarmonic}, RefusedCase{12, 0.5f, 0.0f, kHarmonic},
                      RefusedCase{14, 0.0f, 0.0f, kBreak}, RefusedCase{14, 1.0f, 0.0f, kBreak},
                      RefusedCase{15, -1.0f, 1.0f, kCross}, RefusedCase{15, 0.0f, 1.0f, kCross},
                      RefusedCase{15, kNaN, 1.0f, kCross}, RefusedCase{15, 2.0f, 1.0f, kOrder},
                      RefusedCase{15, -1.0f, -2.0f, kOrder},
                      RefusedCase{15, 1.0f, kInf, "Inverse Mapping range must be finite"},
                      RefusedCase{16, 0.0f, 121.0f, kBase}, RefusedCase{16, -20.0f, 121.0f, kBase},
                      RefusedCase{16, 20.0f, 1.0f, kNotes}, RefusedCase{16, 20.0f, 5000.0f, kNotes}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("type", p.typeId, "order", p.order, "center", p.center); });

TEST(PotardMappingHolder, AppliesTheRangeUnlessAbsolute)
{
    const auto poly = CreatePotardMapping(2, 3, 10.0f, 20.0f, 2.0f, 0.5f);
    EXPECT_FLOAT_EQ(poly.ToPlainValue(0.5f), 12.5f);
    EXPECT_FLOAT_EQ(poly.ToNormalizedValue(12.5f), 0.5f);
    EXPECT_EQ(poly.GetPrecision(), 3);
    EXPECT_EQ(poly.GetDetailPrecision(), 3);

    const auto pitch = CreatePotardMapping(16, -1, 100.0f, 200.0f, 20.0f, 121.0f);
    EXPECT_FLOAT_EQ(pitch.ToPlainValue(1.0f), 20480.0f);
    EXPECT_NEAR(pitch.ToNormalizedValue(640.0f), 0.5f, 1e-6f);

    const auto unit = CreatePotardMapping(0, -1, 20.0f, 20000.0f, 0.0f, 0.0f);
    EXPECT_EQ(unit.GetMinimum(), 0.0f);
    EXPECT_EQ(unit.GetMaximum(), 1.0f);
    EXPECT_FLOAT_EQ(unit.ToPlainValue(0.25f), 0.25f);
}

TEST(PotardMappingHolder, ClampsInputsAndMirrorsWhenReversed)
{
    auto holder = CreatePotardMapping(1, -1, 0.0f, 10.0f, 1.0f, 0.5f);
    EXPECT_EQ(holder.ToPlainValue(1.5f), 10.0f);
    EXPECT_EQ(holder.ToPlainValue(-1.0f), 0.0f);
    EXPECT_EQ(holder.ToPlainValue(kNaN), 0.0f);
    EXPECT_EQ(holder.ToNormalizedValue(25.0f), 1.0f);
    EXPECT_EQ(holder.ToNormalizedValue(-5.0f), 0.0f);
    EXPECT_EQ(holder.ToNormalizedValue(kNaN), 0.0f);

    holder.SetReversed(true);
    EXPECT_EQ(holder.ToPlainValue(0.0f), 10.0f);
    EXPECT_FLOAT_EQ(holder.ToPlainValue(0.25f), 7.5f);
    EXPECT_FLOAT_EQ(holder.ToNormalizedValue(7.5f), 0.25f);

    // An empty range has one value: its normalized form is 0.
    const auto empty = CreatePotardMapping(1, -1, 5.0f, 5.0f, 1.0f, 0.5f);
    EXPECT_EQ(empty.ToNormalizedValue(5.0f), 0.0f);
    EXPECT_EQ(empty.ToPlainValue(0.7f), 5.0f);

    // A falling range clamps between its smaller and its larger end.
    const auto falling = CreatePotardMapping(1, -1, 10.0f, 0.0f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(falling.ToPlainValue(0.25f), 7.5f);
    EXPECT_FLOAT_EQ(falling.ToNormalizedValue(7.5f), 0.25f);
    EXPECT_EQ(falling.ToNormalizedValue(-3.0f), 1.0f);
}

} // namespace
