#pragma once

#include "engine/convolution/ConvoReverbWrapper.h"
#include "engine/modules/ModuleVariant.h"
#include "engine/vozarodu/SlotWetGlide.h"

#include <array>
#include <string>

namespace Quorvel::VozarOduEngine {

// The rack's last effect: a convolution reverb over one of two built-in impulse banks. Type 0
// "LegacyReverb" (12 impulses), type 1 "Reverb" (13 impulses with decay data, so its "Decay"
// reshapes their tails). Each keeps its own selection and engine, so switching back to a type
// loads nothing.
//
// Each type's "Wet" is the slot's wet knob for that type, as a pedal's "Wet" is: it glides
// (50 ms, one step per block) into the type's "DryWet_Internal", the equal-power blend of the
// dry input with the reverb, while the convolution inside stays fully wet (its own blend at 1),
// so the knob is heard once and reads back what it was set to. Both start dry; a direct write
// of "DryWet_Internal" holds until the knob moves again.
//
// Flat parameters: 0-55 "LegacyReverb", 56-111 "Reverb" (each: 0-9 the reverb, 10-27 "InputLPF",
// 28-45 "InputHPF", 46-55 the wrapper's own, 55 "Impulse"), then "ModuleType", "Bypass",
// "CopyOnBypass", "CrossfadeOnBypass", "FadeOnModuleChange". Inputs: 0, 1 audio, 2-4 the
// wrappers' modulation inputs.
class ConvoReverbVariant
    : public engine::ModuleVariant<5, 2, engine::ConvoReverbWrapper<true>, engine::ConvoReverbWrapper<true>>
{
    using Base = engine::ModuleVariant<5, 2, engine::ConvoReverbWrapper<true>, engine::ConvoReverbWrapper<true>>;

public:
    using Wrapper = engine::ConvoReverbWrapper<true>;
    static constexpr unsigned kWrapperParams = Wrapper::NumParams;
    static_assert(kWrapperParams == 56);
    static constexpr unsigned kLegacyOffset = 0;
    static constexpr unsigned kReverbOffset = kWrapperParams;
    static constexpr unsigned kModuleType = Base::kFirstControl + Base::kModuleType;
    static constexpr unsigned kBypass = Base::kFirstControl + Base::kBypass;
    static constexpr unsigned kCopyOnBypass = Base::kFirstControl + Base::kCopyOnBypass;
    static constexpr unsigned kCrossfadeOnBypass = Base::kFirstControl + Base::kCrossfadeOnBypass;
    static constexpr unsigned kFadeOnModuleChange = Base::kFirstControl + Base::kFadeOnModuleChange;
    static constexpr unsigned NumParams = Base::NumParams;
    static_assert(NumParams == 117);

    static constexpr std::array<unsigned, 2> kWrapperOffsets = {kLegacyOffset, kReverbOffset};
    // Flat index of the wet knob and of the mix it drives, for type 0 or 1.
    static constexpr unsigned WetIndex(unsigned type) { return kWrapperOffsets[type] + dsp::ConvolutionReverb::kWet; }
    static constexpr unsigned MixIndex(unsigned type) { return kWrapperOffsets[type] + Wrapper::kDryWet; }

    explicit ConvoReverbVariant(std::string name = "ConvoReverbVariant");

    // Selectors outside their range name the nearest type or impulse, so a stray value never
    // silences the slot or reads back as something it does not play. The wet knobs are kept by
    // the slot (values beyond 0..1 land on its ends).
    bool SetParameterValue(unsigned index, float plainValue) override;
    bool SetParameterNormalized(unsigned index, float value) override;
    float GetParameterNormalized(unsigned index) override;

    void Init(unsigned maxBlockSize, float sampleRate) override;
    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const dsp::ModuleProcessContext& context) override;

    Wrapper& Legacy() { return Member<0>(); }
    Wrapper& Modern() { return Member<1>(); }

private:
    // The type whose wet knob `index` is, or -1.
    static int WetKnobOf(unsigned index);
    void WriteMix(unsigned type);
    void LandWetGlides();

    std::array<float, 2> mWetKnob{0.0f, 0.0f};
    std::array<SlotWetGlide, 2> mWet;
};

} // namespace Quorvel::VozarOduEngine
