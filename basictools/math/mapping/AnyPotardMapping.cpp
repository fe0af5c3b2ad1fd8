#include "basictools/math/mapping/AnyPotardMapping.h"

#include <cstring>
#include <utility>

namespace Quorvel::MappingTools {

namespace {

// Clamps to [0, 1]; a non-number becomes 0 so that it never reaches a table index or a meter.
inline float ClampUnit(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

} // namespace

AnyPotardMapping::AnyPotardMapping() noexcept
    : mActive(::new (static_cast<void*>(mStorage)) LinearPotardMapping())
    , mAlternative(Alternative::kLinear)
{
}

AnyPotardMapping::AnyPotardMapping(const IPotardMappingCustom& external) noexcept
    : AnyPotardMapping()
{
    const IPotardMapping* pointer = &external;
    std::memcpy(mStorage, &pointer, sizeof pointer);
    mActive = pointer;
    mAlternative = Alternative::kExternal;
    mAbsolute = external.IsAbsolute();
    mMinimum = external.GetFirstValue();
    mMaximum = external.GetLastValue();
}

AnyPotardMapping::AnyPotardMapping(const AnyPotardMapping& other) noexcept
    : AnyPotardMapping()
{
    CopyAssign(other);
}

AnyPotardMapping::AnyPotardMapping(AnyPotardMapping&& other) noexcept
    : AnyPotardMapping()
{
    MoveAssign(std::move(other));
}

AnyPotardMapping& AnyPotardMapping::operator=(const AnyPotardMapping& other) noexcept
{
    CopyAssign(other);
    return *this;
}

AnyPotardMapping& AnyPotardMapping::operator=(AnyPotardMapping&& other) noexcept
{
    MoveAssign(std::move(other));
    return *this;
}

AnyPotardMapping::~AnyPotardMapping()
{
    DestroyHeld();
}

void AnyPotardMapping::DestroyHeld() noexcept
{
    // Every kind but the linear default and an external mapping is constructed in the storage.
    if (mAlternative != Alternative::kLinear && mAlternative != Alternative::kExternal)
        mActive->~IPotardMapping();
    mActive = ::new (static_cast<void*>(mStorage)) LinearPotardMapping();
    mAlternative = Alternative::kLinear;
    mAbsolute = false;
}

void AnyPotardMapping::AssignAlternative(const AnyPotardMapping& source) noexcept
{
    switch (source.mAlternative) {
    case Alternative::kReverse:
        Emplace(static_cast<const ReversePotardMapping&>(*source.mActive));
        break;
    case Alternative::kPolynomial:
        Emplace(static_cast<const PolynomialPotardMapping&>(*source.mActive));
        break;
    case Alternative::kInvPolynomial:
        Emplace(static_cast<const InvPolynomialPotardMapping&>(*source.mActive));
        break;
    case Alternative::kExponential:
        Emplace(static_cast<const ExponentialPotardMapping&>(*source.mActive));
        break;
    case Alternative::kBipolarExp:
        Emplace(static_cast<const BipolarExpPotardMapping&>(*source.mActive));
        break;
    case Alternative::kBipolarPolynomial:
        Emplace(static_cast<const BipolarPolynomialPotardMapping&>(*source.mActive));
        break;
    case Alternative::kBipolarVariableCenterInvPow:
        Emplace(static_cast<const BipolarVariableCenterInvPowPotardMapping&>(*source.mActive));
        break;
    case Alternative::kEnveloppeTime:
        Emplace(static_cast<const EnveloppeTimeMapping&>(*source.mActive));
        break;
    case Alternative::kMixerTime:
        Emplace(static_cast<const MixerTimeMapping&>(*source.mActive));
        break;
    case Alternative::kVuMeter:
        Emplace(static_cast<const VuMeterMapping&>(*source.mActive));
        break;
    case Alternative::kHarmonic:
        Emplace(static_cast<const HarmonicMapping&>(*source.mActive));
        break;
    case Alternative::kPiecewiseLinear:
        Emplace(static_cast<const PiecewiseLinearPotardMapping&>(*source.mActive));
        break;
    case Alternative::kInverse:
        Emplace(static_cast<const InversePotardMapping&>(*source.mActive));
        break;
    case Alternative::kSemiToneToFreq:
        Emplace(static_cast<const SemiToneToFreqMapping&>(*source.mActive));
        break;
    case Alternative::kExternal:
        DestroyHeld();
        std::memcpy(mStorage, &source.mActive, sizeof source.mActive);
        mActive = source.mActive;
        mAlternative = Alternative::kExternal;
        mAbsolute = mActive->IsAbsolute();
        break;
    default:
        DestroyHeld();
        break;
    }
}

void AnyPotardMapping::CopyAssign(const AnyPotardMapping& other) noexcept
{
    if (this == &other)
        return;
    AssignAlternative(other);
    mMinimum = other.mMinimum;
    mMaximum = other.mMaximum;
    mPrecision = other.mPrecision;
    mDetailPrecision = other.mDetailPrecision;
    mReversed = other.mReversed;
}

void AnyPotardMapping::MoveAssign(AnyPotardMapping&& other) noexcept
{
    if (this == &other)
        return;
    CopyAssign(other);
    // The source keeps its range, precisions and reversed flag.
    other.DestroyHeld();
}

float AnyPotardMapping::ToPlainValue(float normalized) const
{
    const float x = ClampUnit(mReversed ? 1.0f - normalized : normalized);
    const float y = mActive->NormalizedToValue(x);
    return mAbsolute ? y : mMinimum + (mMaximum - mMinimum) * y;
}

float AnyPotardMapping::ToNormalizedValue(float plain) const
{
    float shape = plain;
    if (!mAbsolute) {
        const float span = mMaximum - mMinimum;
        if (span == 0.0f) {
            shape = 0.0f;
        } else {
            const float low = std::min(mMinimum, mMaximum);
            const float high = std::max(mMinimum, mMaximum);
            shape = (std::clamp(plain, low, high) - mMinimum) / span;
        }
    }
    const float n = mActive->ValueToNormalized(shape);
    return ClampUnit(mReversed ? 1.0f - n : n);
}

void AnyPotardMapping::ToPlainValueBlock(float* destination, const float* source, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i)
        destination[i] = ClampUnit(mReversed ? 1.0f - source[i] : source[i]);
    mActive->NormalizedToValueBlock(destination, count);
    if (!mAbsolute) {
        const float span = mMaximum - mMinimum;
        for (unsigned i = 0; i < count; ++i)
            destination[i] = destination[i] * span + mMinimum;
    }
}

} // namespace Quorvel::MappingTools
