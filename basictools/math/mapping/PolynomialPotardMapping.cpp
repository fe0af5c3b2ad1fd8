#include "basictools/math/mapping/PolynomialPotardMapping.h"

#include "basictools/CException.h"
#include "basictools/math/mapping/MappingLanes.h"

#include <cmath>

namespace Quorvel::MappingTools {

namespace {

float CheckedPower(float power)
{
    if (!(std::isfinite(power) && power > 0.0f))
        QUORVEL_THROW("Mapping power must be a finite number above 0");
    return power;
}

// Both directions of the S-curve: the inverse is the same curve with the reciprocal power.
float SCurve(float x, float power, float center)
{
    if (x > center)
        return (1.0f - std::pow((center - x) / (1.0f - center) + 1.0f, power)) * (1.0f - center) + center;
    return std::pow(x / center, power) * center;
}

} // namespace

PolynomialPotardMapping::PolynomialPotardMapping(float power)
    : mPower(CheckedPower(power))
{
}

float PolynomialPotardMapping::NormalizedToValue(float x) const
{
    return std::pow(x, mPower);
}

float PolynomialPotardMapping::ValueToNormalized(float y) const
{
    return std::pow(y, 1.0f / mPower);
}

void PolynomialPotardMapping::NormalizedToValueBlock(float* values, unsigned count) const
{
    const float power = mPower;
    Lanes::ForEachGroupOf4(values, count, [power](Lanes::Float4 x) {
        // The logarithm of 0 is not finite: 0 keeps its exact image.
        return Lanes::Select(x == 0.0f, Lanes::Splat(0.0f), Lanes::Pow(x, power));
    });
}

InvPolynomialPotardMapping::InvPolynomialPotardMapping(float power)
    : mPower(CheckedPower(power))
{
}

float InvPolynomialPotardMapping::NormalizedToValue(float x) const
{
    return 1.0f - std::pow(1.0f - x, mPower);
}

float InvPolynomialPotardMapping::ValueToNormalized(float y) const
{
    return 1.0f - std::pow(1.0f - y, 1.0f / mPower);
}

void InvPolynomialPotardMapping::NormalizedToValueBlock(float* values, unsigned count) const
{
    const float power = mPower;
    Lanes::ForEachGroupOf4(values, count, [power](Lanes::Float4 x) {
        return Lanes::Select(x == 1.0f, Lanes::Splat(1.0f), 1.0f - Lanes::Pow(1.0f - x, power));
    });
}

BipolarPolynomialPotardMapping::BipolarPolynomialPotardMapping(float power)
    : mPower(CheckedPower(power))
{
}

float BipolarPolynomialPotardMapping::NormalizedToValue(float x) const
{
    const float d = 2.0f * x - 1.0f;
    return std::copysign(std::pow(std::fabs(d), mPower), d) * 0.5f + 0.5f;
}

void BipolarPolynomialPotardMapping::NormalizedToValueBlock(float* values, unsigned count) const
{
    const float power = mPower;
    Lanes::ForEachGroupOf4(values, count, [power](Lanes::Float4 x) {
        const Lanes::Float4 d = 2.0f * x - 1.0f;
        const Lanes::Float4 magnitude = Lanes::Abs(d);
        // The middle (d = 0) would take the logarithm of 0: it keeps its exact image.
        const Lanes::Float4 shaped = Lanes::Select(magnitude == 0.0f, magnitude, Lanes::Pow(magnitude, power));
        return Lanes::CopySign(shaped, d) * 0.5f + 0.5f;
    });
}

float BipolarPolynomialPotardMapping::ValueToNormalized(float y) const
{
    const float d = 2.0f * y - 1.0f;
    return std::copysign(std::pow(std::fabs(d), 1.0f / mPower), d) * 0.5f + 0.5f;
}

BipolarVariableCenterInvPowPotardMapping::BipolarVariableCenterInvPowPotardMapping(float power, float center)
    : InvPolynomialPotardMapping(power)
    , mCenter(center)
{
    if (!(center > 0.0f && center < 1.0f))
        QUORVEL_THROW("Mapping center must lie strictly between 0 and 1");
}

float BipolarVariableCenterInvPowPotardMapping::NormalizedToValue(float x) const
{
    return SCurve(x, mPower, mCenter);
}

float BipolarVariableCenterInvPowPotardMapping::ValueToNormalized(float y) const
{
    return SCurve(y, 1.0f / mPower, mCenter);
}

void BipolarVariableCenterInvPowPotardMapping::NormalizedToValueBlock(float* values, unsigned count) const
{
    const float power = mPower;
    const float center = mCenter;
    Lanes::ForEachGroupOf4(values, count, [power, center](Lanes::Float4 x) {
        // Both pieces raise a base to the same power: one power per lane serves both.
        const auto upper = x > center;
        const Lanes::Float4 base = Lanes::Select(upper, (center - x) / (1.0f - center) + 1.0f, x / center);
        const Lanes::Float4 t = Lanes::Pow(base, power);
        const Lanes::Float4 y = Lanes::Select(upper, (1.0f - t) * (1.0f - center) + center, t * center);
        // Both ends would take the logarithm of 0: they keep their exact images.
        return Lanes::Select((x == 0.0f) | (x == 1.0f), x, y);
    });
}

} // namespace Quorvel::MappingTools
