#include "engine/vozarodu/PedalEqualizer.h"

#include <string>

namespace Quorvel::VozarOduEngine {

namespace {

using Eq = dsp::ParamEq<3>;

// A re-ranged record starts at normalized 0, that is the low end of its new range.
void Reconfigure(Eq& eq, unsigned index, unsigned mappingType, float low, float high, float curve = 1.0f)
{
    dsp::ModuleParam& record = eq.GetParam(index);
    const std::string name = record.GetName();
    record = dsp::ModuleParam::WithMapping(name, mappingType, false, low, high, curve, 0.5f);
}

constexpr unsigned kLinear = 1;
constexpr unsigned kExponential = 4;

} // namespace

void ConfigurePedalEqualizer(Eq& eq)
{
    eq.SetParameterValue(Eq::ModeIndex(0), static_cast<float>(Eq::kLowShelf));
    eq.SetParameterValue(Eq::ModeIndex(1), static_cast<float>(Eq::kBell));
    eq.SetParameterValue(Eq::ModeIndex(2), static_cast<float>(Eq::kHighShelf));
    Reconfigure(eq, Eq::CutoffIndex(0), kExponential, 50.0f, 500.0f, 6.0f);
    Reconfigure(eq, Eq::GainIndex(0), kLinear, -15.0f, 15.0f);
    Reconfigure(eq, Eq::QIndex(0), kLinear, 0.1f, 2.0f);
    Reconfigure(eq, Eq::CutoffIndex(2), kExponential, 1000.0f, 10000.0f, 6.0f);
    Reconfigure(eq, Eq::GainIndex(2), kLinear, -15.0f, 15.0f);
    Reconfigure(eq, Eq::QIndex(2), kLinear, 0.1f, 2.0f);
    eq.SetParameterNormalized(Eq::kStereo, 1.0f);
    Reconfigure(eq, Eq::CutoffIndex(1), kExponential, 40.0f, 20000.0f, 6.0f);
    Reconfigure(eq, Eq::GainIndex(1), kLinear, -15.0f, 15.0f);
    Reconfigure(eq, Eq::QIndex(1), kExponential, 0.1f, 15.0f, 5.0f);
    for (unsigned b = 0; b < 3; ++b)
        eq.SetParameterNormalized(Eq::OnIndex(b), 1.0f);

    eq.SetParameterValue(Eq::QIndex(0), 0.31953f);
    eq.SetParameterValue(Eq::CutoffIndex(1), 3000.0f);
    eq.SetParameterNormalized(Eq::GainIndex(1), 0.5f);
    eq.SetParameterNormalized(Eq::QIndex(1), 0.5f);
    eq.SetParameterValue(Eq::CutoffIndex(2), 3000.0f);
    eq.SetParameterValue(Eq::QIndex(2), 0.31953f);
    eq.SetParameterNormalized(Eq::GainIndex(2), 0.5f);
    // Every reconfigured record counts as changed for the next update.
    eq.SetParamsChanged(true);
}

} // namespace Quorvel::VozarOduEngine
