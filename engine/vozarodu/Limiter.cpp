#include "engine/vozarodu/Limiter.h"

#include "basictools/math/mapping/AnyPotardMapping.h"
#include "engine/vozarodu/ParamRemap.h"

#include <cmath>

namespace Quorvel::VozarOduEngine {

namespace {
using Mapping = MappingTools::PotardMappingAlternative;
using C = dsp::Compressor;
} // namespace

Limiter::Limiter(std::string name) : Base(std::move(name), {}, "Compressor")
{
    ConfigureCompressor();
}

Limiter::~Limiter() = default;

void Limiter::ConfigureCompressor()
{
    LimiterCompressor& c = GetCompressor();
    RemapParameter(c.Record(C::kRelease), Mapping::kExponential, 10.0f, 1500.0f, 2.84f);
    RemapParameter(c.Record(C::kInputGain), Mapping::kLinear, -20.0f, 50.0f);
    RemapParameter(c.Record(C::kOutputGain), Mapping::kLinear, -30.0f, 0.0f);
    c.SetParameterValue(C::kThreshold, 0.0f);
    RemapParameter(c.Record(C::kRatio), Mapping::kLinear, 1.0f, 100.0f);
    c.SetParameterNormalized(C::kRatio, 1.0f);
    RemapParameter(c.Record(C::kAttack), Mapping::kLinear, 1.5f, 6.0f);
    c.SetParameterValue(C::kAttack, 1.5f);
    // The remapped records hold new values that the compressor has not yet applied.
    c.SetParamsChanged(true);
}

void Limiter::ClampModuleType()
{
    // One alternative: any other type value (a stray plain value, a NaN) selects it rather than
    // leaving the slot silent.
    dsp::ModuleParam& type = GetAdditionalParam(kModuleType);
    if (type.GetPlainValue() != 0.0f)
        type.SetPlainValue(0.0f);
}

bool Limiter::UpdateParameters(const dsp::ModuleProcessContext& context)
{
    ClampModuleType();
    return Base::UpdateParameters(context);
}

bool Limiter::Process(const dsp::ModuleProcessContext& context)
{
    MonoInputContext<8> mono;
    return Base::Process(mono.Resolve(context));
}

} // namespace Quorvel::VozarOduEngine
