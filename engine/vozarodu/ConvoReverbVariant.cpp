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
    // Its pre-delay lines hold no more than its knob reaches.
    reverb.SetLongestPreDelay(200.0f);
    reverb.SetParamsChanged(true);
}

int ConvoReverbVariant::WetKnobOf(unsigned index)
{
    for (unsigned type = 0; type < kWrapperOffsets.size(); ++type)
        if (index == WetIndex(type))
            return static_cast<int>(type);
    return -1;
}

void ConvoReverbVariant::WriteMix(unsigned type)
{
    Base::SetParameterNormalized(MixIndex(type), mWet[type].Current());
}

bool ConvoReverbVariant::SetParameterNormalized(unsigned index, float value)
{
    // The knob is kept here: the reverb's own blend stays at 1 (reverb only).
    if (const int type = WetKnobOf(index); type >= 0)
    {
        mWetKnob[static_cast<unsigned>(type)] = SlotWetGlide::Clamp(value);
        return true;
    }
    return Base::SetParameterNormalized(index, value);
}

float ConvoReverbVariant::GetParameterNormalized(unsigned index)
{
    if (const int type = WetKnobOf(index); type >= 0)
        return mWetKnob[static_cast<unsigned>(type)];
    return Base::GetParameterNormalized(index);
}

void ConvoReverbVariant::Init(unsigned maxBlockSize, float sampleRate)
{
    // The wrappers take their mix before they are prepared, so each starts at its knob.
    LandWetGlides();
    Base::Init(maxBlockSize, sampleRate);
}

void ConvoReverbVariant::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    Base::SetSampleRate(maxBlockSize, sampleRate);
    for (SlotWetGlide& wet : mWet)
        wet.SetSampleRate(maxBlockSize, sampleRate);
}

void ConvoReverbVariant::Reset(bool hard)
{
    LandWetGlides();
    Base::Reset(hard);
}

void ConvoReverbVariant::LandWetGlides()
{
    // A glide under way, or a knob turned since the last block, lands at once; a settled knob
    // leaves the mix as it is (a direct write of it included).
    for (unsigned type = 0; type < mWet.size(); ++type)
        if (mWet[type].Target() != static_cast<double>(mWetKnob[type]) || mWet[type].IsMoving())
        {
            mWet[type].JumpTo(mWetKnob[type]);
            WriteMix(type);
        }
}

bool ConvoReverbVariant::UpdateParameters(const dsp::ModuleProcessContext& context)
{
    for (unsigned type = 0; type < mWet.size(); ++type)
    {
        SlotWetGlide& wet = mWet[type];
        wet.SetTarget(mWetKnob[type]);
        if (!wet.IsMoving())
            continue;
        // Right after Init or a reset the slot starts at the knob instead of gliding to it.
        if (IsFirstBlock())
            wet.JumpTo(mWetKnob[type]);
        else
            wet.Step();
        WriteMix(type);
    }
    return Base::UpdateParameters(context);
}

bool ConvoReverbVariant::SetParameterValue(unsigned index, float plainValue)
{
    if (const int type = WetKnobOf(index); type >= 0)
        return SetParameterNormalized(index, plainValue); // identity mapping over 0..1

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
