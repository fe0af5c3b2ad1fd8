#pragma once

#include "engine/convolution/ConvoReverbWrapper.h"
#include "engine/modules/ModuleVariant.h"

#include <string>

namespace Quorvel::VozarOduEngine {

// The rack's last effect: a convolution reverb over one of two built-in impulse banks. Type 0
// "LegacyReverb" (12 impulses), type 1 "Reverb" (13 impulses with decay data, so its "Decay"
// reshapes their tails). Each keeps its own selection and engine, so switching back to a type
// loads nothing.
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

    explicit ConvoReverbVariant(std::string name = "ConvoReverbVariant");

    // Selectors outside their range name the nearest type or impulse, so a stray value never
    // silences the slot or reads back as something it does not play.
    bool SetParameterValue(unsigned index, float plainValue) override;

    Wrapper& Legacy() { return Member<0>(); }
    Wrapper& Modern() { return Member<1>(); }
};

} // namespace Quorvel::VozarOduEngine
