#include "basictools/math/mapping/PotardMappingUtils.h"

#include "basictools/CException.h"

namespace Quorvel::MappingTools {

namespace {

// The fixed "PotA" curve: k and c = 1 / (e^k - 1) as once computed in single precision.
constexpr float kPotACoefficient = 4.4294891357421875f;
constexpr float kPotAScale = 0.012064392678439617f;

template <typename Kind>
AnyPotardMapping Holding(const Kind& mapping)
{
    return AnyPotardMapping(mapping);
}

AnyPotardMapping CreateHolder(unsigned typeId, float order, float center)
{
    switch (typeId) {
    case 0:
    case 1:
        return AnyPotardMapping();
    case 2:
        return Holding(PolynomialPotardMapping(order));
    case 3:
        return Holding(InvPolynomialPotardMapping(order));
    case 4:
        return Holding(ExponentialPotardMapping(order));
    case 5:
        return Holding(BipolarExpPotardMapping(order));
    case 6:
        return Holding(BipolarPolynomialPotardMapping(order));
    case 7:
        return Holding(BipolarVariableCenterInvPowPotardMapping(order, center));
    case 8:
        return Holding(ExponentialPotardMapping(kPotACoefficient, kPotAScale));
    case 9:
        return Holding(EnveloppeTimeMapping());
    case 10:
        return Holding(MixerTimeMapping());
    case 11:
        return Holding(VuMeterMapping());
    case 12:
        return Holding(HarmonicMapping(order));
    case 13:
        return Holding(ReversePotardMapping());
    case 14:
        return Holding(PiecewiseLinearPotardMapping(order));
    case 15:
        return Holding(InversePotardMapping(order, center));
    case 16:
        return Holding(SemiToneToFreqMapping(order, center));
    default:
        QUORVEL_THROW("Potard Mapping not found.");
    }
}

} // namespace

AnyPotardMapping CreatePotardMapping(unsigned typeId, int precision, float minimum, float maximum, float order,
                                     float center)
{
    AnyPotardMapping holder = CreateHolder(typeId, order, center);
    if (typeId == 0)
        holder.SetRange(0.0f, 1.0f);
    else
        holder.SetRange(minimum, maximum);
    holder.SetPrecisions(precision, precision);
    holder.SetReversed(false);
    return holder;
}

} // namespace Quorvel::MappingTools
