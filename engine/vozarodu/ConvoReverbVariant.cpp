#include "engine/vozarodu/ConvoReverbVariant.h"

#include "engine/vozarodu/ImpulseBanks.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::VozarOduEngine {

using dsp::ConvolutionReverb;
using dsp::ModuleParam;

ConvoReverbVariant::ConvoReverbVariant(std::string name)
    : Base(std::move(name), {}, dsp::MemberArgs(std::string("LegacyReverb"), LegacyReverbImpulseBank()),
           dsp::MemberArgs(std::string("Reverb"), ReverbImpulseBank()))
{
    SetParameterNormalized(kCopyOnBypass, 1.0f);
    SetParameterNormalized(kCrossfadeOnBypass, 1.0f);

    // Only the modern bank's reverb is re-ranged; each record starts at its minimum until a
    // value arrives.
    ConvolutionReverb& reverb = Modern().Reverb();
    reverb.GetParam(ConvolutionReverb::kDecay) = ModuleParam::WithMapping("Decay", 4, false, 0.0f, 1.0f, -1.7f, 0.5f);
    reverb.GetParam(ConvolutionReverb::kStretch) =
        ModuleParam::WithMapping("Stretch", 1, false, 0.5f, 1.5f, 1.0f, 0.5f);
    reverb.SetParameterValue(ConvolutionReverb::kImpulseUpdateBehaviour, 1.0f);
    reverb.GetParam(ConvolutionReverb::kPreDelayMs) =
        ModuleParam::WithMapping("PreDelayMs", 4, false, 0.0f, 200.0f, 2.0f, 0.5f);
    reverb.SetParamsChanged(true);
}

bool ConvoReverbVariant::SetParameterValue(unsigned index, float plainValue)
{
    auto clampIndex = [](float value, std::size_t count) {
        const float last = static_cast<float>(count - 1);
        return value >= 0.0f ? std::min(std::floor(value), last) : 0.0f; // NaN too
    };
    if (index == kModuleType)
        plainValue = clampIndex(plainValue, kAlternativeCount);
    else if (index == kLegacyOffset + Wrapper::kImpulse)
        plainValue = clampIndex(plainValue, LegacyReverbImpulseBank().size());
    else if (index == kReverbOffset + Wrapper::kImpulse)
        plainValue = clampIndex(plainValue, ReverbImpulseBank().size());
    return Base::SetParameterValue(index, plainValue);
}

} // namespace Quorvel::VozarOduEngine
