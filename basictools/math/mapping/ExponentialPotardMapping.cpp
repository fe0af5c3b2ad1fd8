#include "basictools/math/mapping/ExponentialPotardMapping.h"

#include "basictools/CException.h"
#include "basictools/math/mapping/MappingLanes.h"

#include <cmath>

namespace Quorvel::MappingTools {

namespace {

float ScaleOf(float coefficient)
{
    const float scale = 1.0f / (std::exp(coefficient) - 1.0f);
    if (!(std::isfinite(coefficient) && std::isfinite(scale) && scale != 0.0f))
        QUORVEL_THROW("Exponential Mapping coefficient must be a non-zero number below 88");
    return scale;
}

} // namespace

ExponentialPotardMapping::ExponentialPotardMapping(float coefficient)
    : mCoefficient(coefficient)
    , mScale(ScaleOf(coefficient))
{
}

ExponentialPotardMapping::ExponentialPotardMapping(float coefficient, float scale)
    : mCoefficient(coefficient)
    , mScale(scale)
{
}

float ExponentialPotardMapping::NormalizedToValue(float x) const
{
    return (std::exp(mCoefficient * x) - 1.0f) * mScale;
}

float ExponentialPotardMapping::ValueToNormalized(float y) const
{
    return std::log(y / mScale + 1.0f) / mCoefficient;
}

void ExponentialPotardMapping::NormalizedToValueBlock(float* values, unsigned count) const
{
    const float k = mCoefficient;
    const float c = mScale;
    Lanes::ForEachGroupOf4(values, count, [k, c](Lanes::Float4 x) { return (Lanes::Exp(x * k) - 1.0f) * c; });
}

BipolarExpPotardMapping::BipolarExpPotardMapping(float coefficient)
    : ExponentialPotardMapping(coefficient)
{
}

float BipolarExpPotardMapping::NormalizedToValue(float x) const
{
    const float halfScale = 0.5f * mScale;
    if (x > 0.5f)
        return halfScale * (std::exp(mCoefficient * (2.0f * x - 1.0f)) - 1.0f) + 0.5f;
    return halfScale * (1.0f - std::exp(mCoefficient * (1.0f - 2.0f * x))) + 0.5f;
}

float BipolarExpPotardMapping::ValueToNormalized(float y) const
{
    if (y > 0.5f)
        return std::log((2.0f * y - 1.0f) / mScale + 1.0f) * 0.5f / mCoefficient + 0.5f;
    return 0.5f - std::log((1.0f - 2.0f * y) / mScale + 1.0f) * 0.5f / mCoefficient;
}

void BipolarExpPotardMapping::NormalizedToValueBlock(float* values, unsigned count) const
{
    const float k = mCoefficient;
    const float halfScale = 0.5f * mScale;
    Lanes::ForEachGroupOf4(values, count, [k, halfScale](Lanes::Float4 x) {
        const auto upper = x > 0.5f;
        // One exponential serves both halves: its argument is k |2x - 1|.
        const Lanes::Float4 e = Lanes::Exp(Lanes::Abs(2.0f * x - 1.0f) * k) - 1.0f;
        return halfScale * Lanes::Select(upper, e, -e) + 0.5f;
    });
}

} // namespace Quorvel::MappingTools
