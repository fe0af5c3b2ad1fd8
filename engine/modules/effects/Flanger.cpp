#include "engine/modules/effects/Flanger.h"

#include "basictools/math/mapping/AnyPotardMapping.h"

namespace Quorvel::dsp {

namespace {
using Kind = MappingTools::PotardMappingAlternative;

std::vector<ModuleParam> OwnParameters()
{
    std::vector<ModuleParam> records;
    records.emplace_back("MinDelay");
    records.emplace_back("DepthFlanger");
    return records;
}
} // namespace

Flanger::Flanger() : ModuleContainer<Chorus>("Flanger", 5, 2, OwnParameters(), "Chorus")
{
    Chorus& chorus = GetChorus();
    struct Reshape
    {
        unsigned index;
        float low, high, value;
    };
    // The chorus captures the "Delay" and "Depth" maxima when the rate is set, so its lines
    // are sized for these wider ranges.
    for (const Reshape& r : {Reshape{Chorus::kDelay, 0.0f, 30.0f, 0.0f}, Reshape{Chorus::kDepth, 0.0f, 10.0f, 0.0f},
                             Reshape{Chorus::kDryWet, 0.0f, 1.0f, 0.0f}, Reshape{Chorus::kFeedback, -1.0f, 1.0f, -1.0f}})
    {
        const std::string name = chorus.GetParam(r.index).GetName();
        chorus.GetParam(r.index) = ModuleParam::WithMapping(name, Kind::kLinear, false, r.low, r.high, 1.0f, 0.5f);
        chorus.SetParameterValue(r.index, r.value);
    }
    chorus.GetParam(Chorus::kVoices) = ModuleParam::Stepped("Voices", 8, 1.0f, 1.0f);
    chorus.SetParamsChanged(true);
    SetParameterNormalized(Chorus::kLPFOn, 1.0f);
    SetParameterNormalized(Chorus::kHPFOn, 1.0f);
    SetParameterValue(Chorus::kVoices, 1.0f);
}

void Flanger::DeriveChorusDelay()
{
    const float depth = GetAdditionalParam(kDepthFlanger - Chorus::NumParams).GetPlainValue();
    const float minimum = GetAdditionalParam(kMinDelay - Chorus::NumParams).GetPlainValue();
    SetParameterValue(Chorus::kDepth, depth);
    SetParameterValue(Chorus::kDelay, minimum + depth);
}

void Flanger::SetSampleRate(unsigned, float)
{
}

void Flanger::Reset(bool)
{
    DeriveChorusDelay();
}

bool Flanger::UpdateParameters(const ModuleProcessContext&)
{
    if (IsAdditionalParamChanged(kMinDelay - Chorus::NumParams) ||
        IsAdditionalParamChanged(kDepthFlanger - Chorus::NumParams))
        DeriveChorusDelay();
    return true;
}

bool Flanger::Process(const ModuleProcessContext& context)
{
    RunModuleBlock(GetChorus(), context);
    return true;
}

} // namespace Quorvel::dsp
