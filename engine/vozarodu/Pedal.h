#pragma once

#include "engine/modules/ModuleVariant.h"
#include "engine/modules/ParamEq.h"
#include "engine/modules/SpaceEchoWrapper.h"
#include "engine/modules/WithDryWet.h"
#include "engine/modules/effects/AnalogDelay.h"
#include "engine/modules/effects/AnalogPhaser.h"
#include "engine/modules/effects/AutoWah.h"
#include "engine/modules/effects/Chorus.h"
#include "engine/modules/effects/Compressor.h"
#include "engine/modules/effects/Delay.h"
#include "engine/modules/effects/Flanger.h"
#include "engine/modules/effects/Phaser.h"
#include "engine/modules/effects/Reverb.h"
#include "engine/modules/effects/StereoPan.h"
#include "engine/vozarodu/Distortion.h"
#include "engine/vozarodu/Limiter.h"
#include "engine/vozarodu/PassThrough.h"
#include "engine/vozarodu/SlotWetGlide.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace Quorvel::VozarOduEngine {

// An effect module as a pedal type: the slot re-ranges records that the module keeps to itself
// (a container's own records), and gives it the parameter count that containers index with
// where the module only names it kParamCount. Nothing else changes.
template <class M>
class PedalType : public M
{
    static constexpr unsigned CountOf()
    {
        if constexpr (requires { M::NumParams; })
            return M::NumParams;
        else
            return M::kParamCount;
    }

public:
    static constexpr unsigned NumParams = CountOf();

    template <class... Args>
    explicit PedalType(Args&&... args) : M(std::forward<Args>(args)...)
    {
    }

    // Own record k of a container-based module: the k-th record after its members'.
    dsp::ModuleParam& OwnRecord(unsigned k) { return this->GetAdditionalParam(k); }
};

using CryWah = engine::WithDryWet<dsp::AutoWah, 0, 2, 0>;
using AnalogPhaserWithDryWet = engine::WithDryWet<dsp::AnalogPhaser, 0, 2, 0>;

// One of the rack's four effect slots: holds one instance of each of sixteen effect types for
// its whole life and runs the one "ModuleType" selects, so a type change never allocates and
// every type keeps its settings while another one runs. Over the variant it adds:
//  - "Wet", smoothed once per block (50 ms) into "InternalWet", which is linked to the mix
//    control of every type: one knob sets the balance whatever the type;
//  - the pedal configuration of the types' ranges, curves, tempo tables and starting values;
//  - a reset of the stateful dynamics and distortion types whenever the slot is bypassed, so
//    that no old envelope or drive state pumps when the pedal comes back.
// Copy-on-bypass and crossfade-on-bypass are on; a type change switches at once unless
// "FadeOnModuleChange" is set, which dips through silence over 25 ms instead.
//
// Flat parameters: the types' in type order (0-448, see the first index of each below), then
// "ModuleType", "Bypass", "CopyOnBypass", "CrossfadeOnBypass", "FadeOnModuleChange", "Wet",
// "InternalWet" (449-455). Inputs: 0, 1 audio (a mono feed, input 1 absent, is processed as
// channel 0 on both sides), 2 the shared modulation input, 3-60 the types' further inputs in
// type order. Outputs: 0, 1; they must not be the input buffers (the dry signal is read after
// the effect has written its output).
class Pedal final
    : public engine::ModuleVariant<3, 2, PassThrough, dsp::Chorus, PedalType<dsp::Flanger>, PedalType<dsp::Compressor>,
                                   PedalType<dsp::Phaser>, PedalType<dsp::Delay>, Distortion, dsp::ParamEq<3>,
                                   PedalType<dsp::Reverb>, PedalType<dsp::StereoPan>, PedalType<dsp::AnalogDelay>,
                                   Limiter, SpaceEchoWrapper, CryWah, AnalogPhaserWithDryWet, PedalType<dsp::Reverb>>
{
    using Base =
        engine::ModuleVariant<3, 2, PassThrough, dsp::Chorus, PedalType<dsp::Flanger>, PedalType<dsp::Compressor>,
                              PedalType<dsp::Phaser>, PedalType<dsp::Delay>, Distortion, dsp::ParamEq<3>,
                              PedalType<dsp::Reverb>, PedalType<dsp::StereoPan>, PedalType<dsp::AnalogDelay>, Limiter,
                              SpaceEchoWrapper, CryWah, AnalogPhaserWithDryWet, PedalType<dsp::Reverb>>;

public:
    enum Type : unsigned
    {
        kPassThrough,
        kChorus,
        kFlanger,
        kCompressor,
        kPhaser,
        kDelay,
        kDistortion,
        kParamEq,
        kDattorro,
        kStereoPan,
        kAnalogDelay,
        kLimiter,
        kSpaceEcho,
        kCryWah,
        kAnalogPhaser,
        kReverb,
        kTypeCount
    };
    static_assert(kTypeCount == kAlternativeCount);

    // Flat indices of the slot's own parameters.
    static constexpr unsigned kModuleType = kFirstControl + Base::kModuleType;
    static constexpr unsigned kBypass = kFirstControl + Base::kBypass;
    static constexpr unsigned kCopyOnBypass = kFirstControl + Base::kCopyOnBypass;
    static constexpr unsigned kCrossfadeOnBypass = kFirstControl + Base::kCrossfadeOnBypass;
    static constexpr unsigned kFadeOnModuleChange = kFirstControl + Base::kFadeOnModuleChange;
    static constexpr unsigned kWet = kFirstControl + kControlCount;
    static constexpr unsigned kInternalWet = kWet + 1;
    static constexpr unsigned NumParams = kInternalWet + 1;
    static_assert(NumParams == 456);

    // Inputs the slot declares: three shared, then each type's further ones.
    static constexpr unsigned kInputCount = 61;
    static constexpr float kWetSmoothingSeconds = SlotWetGlide::kSeconds;
    // Flat indices that "InternalWet" sets: the mix control of every type.
    static constexpr unsigned kMixLinkCount = 20;
    static const std::array<uint32_t, kMixLinkCount>& MixLinks();

    explicit Pedal(std::string name);
    ~Pedal() override;

    // A type value that names no type (out of range, fractional, not a number) selects the
    // nearest type below it, so the slot never goes silent or reads back a type it does not run.
    bool SetParameterNormalized(unsigned index, float value) override;
    bool SetParameterValue(unsigned index, float plainValue) override;

    void Init(unsigned maxBlockSize, float sampleRate) override;
    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const dsp::ModuleProcessContext& context) override;
    bool Process(const dsp::ModuleProcessContext& context) override;

    template <Type T>
    auto& Get()
    {
        return Member<T>();
    }
    // Flat index of type T's first parameter.
    template <Type T>
    static constexpr unsigned FirstIndex()
    {
        return MemberOffset<T>();
    }
    // The longest stretch of silence a type can leave between its input (or an echo) and the
    // echo it still holds: what an owner that skips silent blocks must wait out.
    static float LongestEchoSeconds(uint64_t type);
    double GetWetTarget() const { return mWet.Target(); }
    double GetWetCurrent() const { return mWet.CurrentExact(); }

private:
    float ClampedWet();
    void Configure();
    void ConfigureChorus();
    void ConfigureCompressor();
    void ConfigureFlanger();
    void ConfigurePhaser();
    void ConfigureDelay();
    void ConfigureReverbs();
    void ConfigureStereoPan();
    void ConfigureAnalogDelay();

    SlotWetGlide mWet;
};

} // namespace Quorvel::VozarOduEngine
