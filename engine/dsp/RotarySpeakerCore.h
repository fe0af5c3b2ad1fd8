#pragma once

#include "engine/dsp/CombReflection.h"
#include "engine/dsp/CookbookBiquad.h"
#include "engine/dsp/RotorSimulator.h"

#include <array>
#include <cstdint>

namespace Quorvel::dsp
{
// The signal engine of the rotary-speaker effect: a mono signal voiced by a cabinet model, split
// into a treble horn and a bass drum that turn at their own speeds, mixed to stereo, plus the
// noise click of the speed switch. The owner sets parameters by index (see SetParameter).
//
// Set-up (construction, SetSampleRate) allocates; SetParameter and Process do not, and take no
// lock. Process needs SetSampleRate first.
class RotarySpeakerCore
{
public:
    enum Parameter : unsigned
    {
        kActive = 0,
        kSpeedSwitch = 1,
        kClickAmount = 2,
        kBrake = 3,
        kCabinetModel = 4,
        kHornSlowSpeed = 5,
        kDrumSlowSpeed = 6,
        kHornFastSpeed = 7,
        kDrumFastSpeed = 8,
        kHornAcceleration = 9,
        kDrumAcceleration = 10,
        kBalance = 11,
        kStereoSpread = 12,
        kEffectAmount = 13,
        kDrumMode = 14,
        kCustomFirst = 15, // custom cabinet values 15 .. 30
        kCustomLast = 30,
    };
    static constexpr int kCustomCabinetModel = 3;

    RotarySpeakerCore() { Init(); }

    // Back to the initial state: cabinet model 0, brake on, sample rate 44100.
    void Init();
    void SetSampleRate(unsigned maxBlockSize, float sampleRate);
    void SetParameter(unsigned index, float value);
    void ApplyCabinetModel();
    // Silences the rotors' delay lines, the voicing filters, the reflections and the click,
    // keeping every setting and the rotor speeds (an owner's Reset).
    void ClearAudio() { ClearAudioState(); }
    // `input` (mono) is filtered in place; both outputs are written for all frameCount frames.
    // Blocks longer than the maximum block size run in pieces.
    void Process(unsigned frameCount, float* input, float* outLeft, float* outRight);

    float HornSpeed() const { return mHorn.speed; }
    float DrumSpeed() const { return mDrum.speed; }
    float HornWetAmount() const { return mHorn.wet; }
    float DrumWetAmount() const { return mDrum.wet; }
    float Balance() const { return mBalance; }

private:
    void ProcessBlock(unsigned n, float* input, float* outLeft, float* outRight);
    void UpdateRotorTargets();
    void UpdateWetTargets();
    void ClearAudioState();
    float Custom(unsigned index) const { return mCustom[index - kCustomFirst]; }
    float OutputGain() const;
    bool ReflectionsOn() const;

    int mActive = 0;
    float mSampleRate = 44100.0f;
    int mDrumMode = 0;
    float mBalance = 0.5f;
    float mBalanceTarget = 0.5f;
    float mBalanceStep = 640.0f / 44100.0f;
    int mSpeedSwitch = 0;
    float mClickAmount = 0.0f;
    float mHornSlow = 0.78f;
    float mDrumSlow = 0.65f;
    float mHornFast = 8.16f;
    float mDrumFast = 6.8f;
    int mBrake = 1;
    int mCabinetModel = 0;
    float mEffectAmount = 0.6f;
    int mTickCounter = 0;

    RotorSimulator mHorn;
    RotorSimulator mDrum;
    CookbookBiquad mB1;
    CookbookBiquad mB2;
    CookbookBiquad mB3;
    CombReflection mC1;
    CombReflection mC2;

    bool mFirstBlock = true;
    bool mClickArmed = false;
    std::uint32_t mNoiseU = 4023233419u;
    std::uint32_t mNoiseV = 1732584193u;
    float mClickC0 = 0.0f, mClickC1 = 0.0f, mClickC2 = 0.0f;
    float mClickS1 = 0.0f, mClickS2 = 0.0f;
    float mClickDecay = 0.0f;
    float mClickEnvelope = 0.0f;
    std::array<float, kCustomLast - kCustomFirst + 1> mCustom{};
};
} // namespace Quorvel::dsp
