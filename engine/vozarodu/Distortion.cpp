#include "engine/vozarodu/Distortion.h"

#include "basictools/math/mapping/AnyPotardMapping.h"
#include "engine/vozarodu/ParamRemap.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::VozarOduEngine {

namespace {
using Mapping = MappingTools::PotardMappingAlternative;
} // namespace

Distortion::Distortion(std::string name)
    : Base(std::move(name), {}, "BitCrusher", dsp::MemberArgs(), dsp::MemberArgs(), dsp::MemberArgs(), "KelvorDisto",
           "TapeDisto")
{
    ConfigureModels();
}

Distortion::~Distortion() = default;

void Distortion::ConfigureModels()
{
    auto& crusher = Member<kBitCrusher>();
    // Normalized 0 is the cleanest setting: 16 bits, no rate reduction.
    RemapParameter(crusher.GetParam(dsp::BitCrusher::kBitdepth), Mapping::kReverse, 1.5f, 16.0f);
    RemapParameter(crusher.GetParam(dsp::BitCrusher::kDownsample), Mapping::kExponential, 1.0f, 80.0f, 3.0f);
    crusher.SetParameterValue(dsp::BitCrusher::kInGainCompensated, 12.0f);
    crusher.SetParamsChanged(true);

    auto& overdrive = Member<kTS808>();
    overdrive.SetParameterValue(dsp::TubeScreamer808::kInGainCompensated, -10.0f);

    auto& folder = Member<kWavefolder>();
    RemapParameter(folder.GetParam(dsp::Wavefolder::kDrive), Mapping::kLinear, 0.0f, 36.0f);
    RemapParameter(folder.GetParam(dsp::Wavefolder::kOutputGain), Mapping::kLinear, -24.0f, 3.0f);
    folder.SetParameterNormalized(dsp::Wavefolder::kStereo, 1.0f);
    folder.SetParamsChanged(true);

    auto& shaper = Member<kWaveshaper>();
    RemapParameter(shaper.GetParam(dsp::Waveshaper::kDrive), Mapping::kLinear, 0.0f, 36.0f);
    RemapParameter(shaper.GetParam(dsp::Waveshaper::kOutGain), Mapping::kLinear, -24.0f, 3.0f);
    shaper.SetParameterNormalized(dsp::Waveshaper::kStereo, 1.0f);
    shaper.SetParamsChanged(true);

    Member<kKelvorDisto>().GetMember().SetParameterValue(dsp::KelvorDisto::kAutoComp, 1.0f);
}

void Distortion::ClampModuleType()
{
    // A type value outside the six models (a stray plain value, a NaN) selects the nearest one
    // rather than leaving the pedal silent.
    dsp::ModuleParam& type = GetAdditionalParam(kModuleType);
    const float v = type.GetPlainValue();
    const float last = static_cast<float>(kModelCount - 1);
    float clamped = std::isnan(v) ? 0.0f : std::clamp(std::round(v), 0.0f, last);
    if (clamped != v)
        type.SetPlainValue(clamped);
}

bool Distortion::UpdateParameters(const dsp::ModuleProcessContext& context)
{
    ClampModuleType();
    Base::UpdateParameters(context);
    return true;
}

bool Distortion::Process(const dsp::ModuleProcessContext& context)
{
    MonoInputContext<10> mono;
    return Base::Process(mono.Resolve(context));
}

} // namespace Quorvel::VozarOduEngine
