#pragma once

#include "engine/dsp/AlignedAllocator.h"
#include "engine/dsp/SmootherSRL.h"
#include "engine/modules/ModuleVariant.h"
#include "engine/modules/amp/FenderTwin.h"
#include "engine/modules/effects/LeslieSpeaker.h"
#include "engine/vozarodu/PassThrough.h"

#include <string>

namespace Quorvel::VozarOduEngine {

// The valve combo as a container member: containers index its records by NumParams.
class AmplifierTwin final : public dsp::FenderTwin
{
public:
    static constexpr unsigned NumParams = kParamCount;
    using dsp::FenderTwin::FenderTwin;
};

// The rack's amplifier slot: nothing (type 0), the valve combo with its cabinet (1) or the
// rotary speaker (2). Over the plain variant it adds
// - "FenderTwin_CompensatedDrive", one knob that raises the combo's input "Volume"
//   (exponentially, 0.01 to 0.5) while it lowers its "MasterVolume" (2.0 to 0.1), so the drive
//   grows without the level jumping;
// - "TargetModuleType", the type the user asks for: the running model fades to silence over
//   25 ms, the switch happens at the next block boundary, and the new model fades in over 25 ms.
//   Right after Init (or a reset by the owner) the request applies at once, without a fade.
//   A write of "ModuleType" itself is a selection too: it switches at once, as in any variant,
//   and the request follows it, so the first block after Init (which applies the request) and
//   a later fade keep the type the host chose instead of going back to the older request.
//
// Flat parameters: 0 "Dummy", 1-11 the combo, 12-43 the rotary speaker, 44 "ModuleType",
// 45 "Bypass", 46 "CopyOnBypass", 47 "CrossfadeOnBypass", 48 "FadeOnModuleChange",
// 49 "FenderTwin_CompensatedDrive", 50 "TargetModuleType". Inputs 0, 1; outputs 0, 1. A mono
// feed (input 1 absent) is played as channel 0 on both sides.
class Amplifier final : public engine::ModuleVariant<2, 2, PassThrough, AmplifierTwin, dsp::LeslieSpeaker>
{
    using Base = engine::ModuleVariant<2, 2, PassThrough, AmplifierTwin, dsp::LeslieSpeaker>;

public:
    enum Type : unsigned
    {
        kTypePassThrough,
        kTypeFenderTwin,
        kTypeLeslieSpeaker,
        kTypeCount
    };
    static constexpr unsigned kPassThroughOffset = Base::MemberOffset<0>();
    static constexpr unsigned kTwinOffset = Base::MemberOffset<1>();
    static constexpr unsigned kLeslieOffset = Base::MemberOffset<2>();
    static constexpr unsigned kModuleType = Base::kFirstControl + Base::kModuleType;
    static constexpr unsigned kBypass = Base::kFirstControl + Base::kBypass;
    static constexpr unsigned kCopyOnBypass = Base::kFirstControl + Base::kCopyOnBypass;
    static constexpr unsigned kCrossfadeOnBypass = Base::kFirstControl + Base::kCrossfadeOnBypass;
    static constexpr unsigned kFadeOnModuleChange = Base::kFirstControl + Base::kFadeOnModuleChange;
    static constexpr unsigned kCompensatedDrive = Base::NumParams;
    static constexpr unsigned kTargetModuleType = Base::NumParams + 1;
    static constexpr unsigned NumParams = Base::NumParams + 2;
    static_assert(kTwinOffset == 1 && kLeslieOffset == 12 && kModuleType == 44 && NumParams == 51);

    explicit Amplifier(std::string name = "Amplifier");
    ~Amplifier() override;

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const dsp::ModuleProcessContext& context) override;
    bool Process(const dsp::ModuleProcessContext& context) override;

    // The type selectors take only the three types: a value outside them (negative, too large,
    // not a number) names the nearest one instead of silencing the slot.
    bool SetParameterNormalized(unsigned index, float value) override;
    bool SetParameterValue(unsigned index, float plainValue) override;

    // The gain of the type-change fade (1 at rest).
    float GetTypeFadeGain() const { return mTypeFade.mCurrent; }
    float GetTypeFadeTarget() const { return mTypeFade.mTarget; }

    PassThrough& GetPassThrough() { return Member<0>(); }
    AmplifierTwin& GetFenderTwin() { return Member<1>(); }
    dsp::LeslieSpeaker& GetLeslieSpeaker() { return Member<2>(); }

private:
    void ApplyTargetType();
    void FollowModuleType();

    dsp::SmootherSRL mTypeFade;
    simd::aligned_vector<float> mFadeRamp;
    float* mFadeRampData = nullptr;
};

} // namespace Quorvel::VozarOduEngine
