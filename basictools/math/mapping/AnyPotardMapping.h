#pragma once

#include "basictools/math/mapping/ExponentialPotardMapping.h"
#include "basictools/math/mapping/HarmonicMapping.h"
#include "basictools/math/mapping/IPotardMapping.h"
#include "basictools/math/mapping/InversePotardMapping.h"
#include "basictools/math/mapping/LinearPotardMapping.h"
#include "basictools/math/mapping/PiecewiseLinearPotardMapping.h"
#include "basictools/math/mapping/PolynomialPotardMapping.h"
#include "basictools/math/mapping/SemiToneToFreqMapping.h"
#include "basictools/math/mapping/TimeTableMappings.h"
#include "basictools/math/mapping/VuMeterMapping.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>

namespace Quorvel::MappingTools {

// Which kind a holder holds. The numbers are the mapping type ids of CreatePotardMapping, so a
// kind named here can be passed wherever a type id is expected (ModuleParam::WithMapping, the
// description files). Type 8 (the "PotA" taper) is an exponential kind and is held as
// kExponential; kExternal has no type id.
struct PotardMappingAlternative
{
    enum : std::int32_t {
        kLinear = 1,
        kPolynomial = 2,
        kInvPolynomial = 3,
        kExponential = 4,
        kBipolarExp = 5,
        kBipolarPolynomial = 6,
        kBipolarVariableCenterInvPow = 7,
        kEnveloppeTime = 9,
        kMixerTime = 10,
        kVuMeter = 11,
        kHarmonic = 12,
        kReverse = 13,
        kPiecewiseLinear = 14,
        kInverse = 15,
        kSemiToneToFreq = 16,
        kExternal = 17 // not owned: its creator keeps it alive while any holder refers to it
    };
};

namespace Detail {

// The alternative of a kind that holders store inline; 0 for any other type.
template <typename Kind>
constexpr std::int32_t AlternativeOf()
{
    if constexpr (std::is_same_v<Kind, LinearPotardMapping>)
        return PotardMappingAlternative::kLinear;
    else if constexpr (std::is_same_v<Kind, ReversePotardMapping>)
        return PotardMappingAlternative::kReverse;
    else if constexpr (std::is_same_v<Kind, PolynomialPotardMapping>)
        return PotardMappingAlternative::kPolynomial;
    else if constexpr (std::is_same_v<Kind, InvPolynomialPotardMapping>)
        return PotardMappingAlternative::kInvPolynomial;
    else if constexpr (std::is_same_v<Kind, ExponentialPotardMapping>)
        return PotardMappingAlternative::kExponential;
    else if constexpr (std::is_same_v<Kind, BipolarExpPotardMapping>)
        return PotardMappingAlternative::kBipolarExp;
    else if constexpr (std::is_same_v<Kind, BipolarPolynomialPotardMapping>)
        return PotardMappingAlternative::kBipolarPolynomial;
    else if constexpr (std::is_same_v<Kind, BipolarVariableCenterInvPowPotardMapping>)
        return PotardMappingAlternative::kBipolarVariableCenterInvPow;
    else if constexpr (std::is_same_v<Kind, EnveloppeTimeMapping>)
        return PotardMappingAlternative::kEnveloppeTime;
    else if constexpr (std::is_same_v<Kind, MixerTimeMapping>)
        return PotardMappingAlternative::kMixerTime;
    else if constexpr (std::is_same_v<Kind, VuMeterMapping>)
        return PotardMappingAlternative::kVuMeter;
    else if constexpr (std::is_same_v<Kind, HarmonicMapping>)
        return PotardMappingAlternative::kHarmonic;
    else if constexpr (std::is_same_v<Kind, PiecewiseLinearPotardMapping>)
        return PotardMappingAlternative::kPiecewiseLinear;
    else if constexpr (std::is_same_v<Kind, InversePotardMapping>)
        return PotardMappingAlternative::kInverse;
    else if constexpr (std::is_same_v<Kind, SemiToneToFreqMapping>)
        return PotardMappingAlternative::kSemiToneToFreq;
    else
        return 0;
}

} // namespace Detail

// The value type every parameter holds: one mapping kind stored inline (or a reference to an
// external mapping such as a table), the real range, two display precisions and two flags.
// Copying and mapping never allocate, so parameters can be copied and mapped on any thread.
class AnyPotardMapping
{
public:
    using Alternative = PotardMappingAlternative;

    // Linear over [0, 1], automatic precisions, not reversed.
    AnyPotardMapping() noexcept;
    // Holds a copy of one of the inline kinds, over [0, 1].
    template <typename Kind>
        requires(Detail::AlternativeOf<Kind>() != 0)
    explicit AnyPotardMapping(const Kind& mapping) noexcept;
    // Refers to an external mapping; its first and last values become the range.
    explicit AnyPotardMapping(const IPotardMappingCustom& external) noexcept;
    // A temporary would be gone before the holder's first use.
    explicit AnyPotardMapping(const IPotardMappingCustom&& external) = delete;

    AnyPotardMapping(const AnyPotardMapping& other) noexcept;
    AnyPotardMapping(AnyPotardMapping&& other) noexcept;
    AnyPotardMapping& operator=(const AnyPotardMapping& other) noexcept;
    AnyPotardMapping& operator=(AnyPotardMapping&& other) noexcept;
    ~AnyPotardMapping();

    const IPotardMapping& GetMapping() const { return *mActive; }
    std::int32_t GetAlternative() const { return mAlternative; }

    float GetMinimum() const { return mMinimum; }
    float GetMaximum() const { return mMaximum; }
    void SetRange(float minimum, float maximum)
    {
        mMinimum = minimum;
        mMaximum = maximum;
    }
    // Decimals for display; -1 = chosen from the value's magnitude.
    int GetPrecision() const { return mPrecision; }
    int GetDetailPrecision() const { return mDetailPrecision; }
    void SetPrecisions(int precision, int detailPrecision)
    {
        mPrecision = precision;
        mDetailPrecision = detailPrecision;
    }
    bool IsAbsolute() const { return mAbsolute; }
    bool IsReversed() const { return mReversed; }
    void SetReversed(bool reversed) { mReversed = reversed; }

    // Normalized value (clamped to [0, 1], mirrored when reversed) to real value.
    float ToPlainValue(float normalized) const;
    // Real value (clamped into the range unless absolute) to normalized value in [0, 1].
    float ToNormalizedValue(float plain) const;
    // ToPlainValue over a block, `destination` may equal `source`; allocates nothing.
    void ToPlainValueBlock(float* destination, const float* source, unsigned count) const;

private:
    void AssignAlternative(const AnyPotardMapping& source) noexcept;
    void DestroyHeld() noexcept;
    void CopyAssign(const AnyPotardMapping& other) noexcept;
    void MoveAssign(AnyPotardMapping&& other) noexcept;
    template <typename Kind>
    void Emplace(const Kind& mapping) noexcept;

    static constexpr std::size_t kStorageSize =
        std::max({sizeof(LinearPotardMapping), sizeof(ReversePotardMapping), sizeof(PolynomialPotardMapping),
                  sizeof(InvPolynomialPotardMapping), sizeof(ExponentialPotardMapping),
                  sizeof(BipolarExpPotardMapping), sizeof(BipolarPolynomialPotardMapping),
                  sizeof(BipolarVariableCenterInvPowPotardMapping), sizeof(EnveloppeTimeMapping),
                  sizeof(MixerTimeMapping), sizeof(VuMeterMapping), sizeof(HarmonicMapping),
                  sizeof(PiecewiseLinearPotardMapping), sizeof(InversePotardMapping),
                  sizeof(SemiToneToFreqMapping), sizeof(const IPotardMapping*)});

    const IPotardMapping* mActive;
    std::int32_t mAlternative;
    alignas(void*) unsigned char mStorage[kStorageSize];
    float mMinimum = 0.0f;
    float mMaximum = 1.0f;
    int mPrecision = -1;
    int mDetailPrecision = -1;
    bool mAbsolute = false;
    bool mReversed = false;
};

template <typename Kind>
void AnyPotardMapping::Emplace(const Kind& mapping) noexcept
{
    static_assert(Detail::AlternativeOf<Kind>() != 0, "not a mapping kind that a holder stores inline");
    static_assert(std::is_nothrow_copy_constructible_v<Kind>);
    DestroyHeld();
    mActive = ::new (static_cast<void*>(mStorage)) Kind(mapping);
    mAlternative = Detail::AlternativeOf<Kind>();
    mAbsolute = mActive->IsAbsolute();
}

template <typename Kind>
    requires(Detail::AlternativeOf<Kind>() != 0)
AnyPotardMapping::AnyPotardMapping(const Kind& mapping) noexcept
    : AnyPotardMapping()
{
    Emplace(mapping);
}

} // namespace Quorvel::MappingTools
