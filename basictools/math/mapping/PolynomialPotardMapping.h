#pragma once

#include "basictools/math/mapping/IPotardMapping.h"

namespace Quorvel::MappingTools {

// y = x^p. The power must be a finite number above 0 (CException otherwise): 0 or a negative
// power has no inverse over [0, 1] and yields infinities and non-numbers.
class PolynomialPotardMapping final : public IPotardMapping
{
public:
    explicit PolynomialPotardMapping(float power);

    float NormalizedToValue(float x) const override;
    float ValueToNormalized(float y) const override;
    float GetOrder() const override { return mPower; }
    void NormalizedToValueBlock(float* values, unsigned count) const override;

private:
    float mPower;
};

// y = 1 - (1 - x)^p: the polynomial curve mirrored through the middle.
class InvPolynomialPotardMapping : public IPotardMapping
{
public:
    explicit InvPolynomialPotardMapping(float power);

    float NormalizedToValue(float x) const override;
    float ValueToNormalized(float y) const override;
    float GetOrder() const override { return mPower; }
    void NormalizedToValueBlock(float* values, unsigned count) const override;

protected:
    float mPower;
};

// The power curve applied on each side of the middle, point-symmetric around (0.5, 0.5).
class BipolarPolynomialPotardMapping final : public IPotardMapping
{
public:
    explicit BipolarPolynomialPotardMapping(float power);

    float NormalizedToValue(float x) const override;
    float ValueToNormalized(float y) const override;
    float GetOrder() const override { return mPower; }
    void NormalizedToValueBlock(float* values, unsigned count) const override;

private:
    float mPower;
};

// An S-curve through (m, m): a power curve below the centre, its mirror above it.
// The centre must lie strictly between 0 and 1 (CException otherwise).
class BipolarVariableCenterInvPowPotardMapping final : public InvPolynomialPotardMapping
{
public:
    BipolarVariableCenterInvPowPotardMapping(float power, float center);

    float NormalizedToValue(float x) const override;
    float ValueToNormalized(float y) const override;
    float GetCenter() const override { return mCenter; }
    void NormalizedToValueBlock(float* values, unsigned count) const override;

private:
    float mCenter;
};

} // namespace Quorvel::MappingTools
