#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/dsp/UnitModule.h"
#include "engine/modules/effects/SpaceEchoWow.h"
#include "engine/modules/effects/TapeLoop.h"
#include "engine/modules/effects/TapeToneStack.h"

#include <array>
#include <cstdint>
#include <string>

namespace Quorvel::dsp {

// Tape-loop echo: the input is recorded on a moving loop and played back by one head (or three,
// at one, two and three times the first head's delay). A new repeat time changes the loop's speed
// with a motor's inertia, so the repeats glide in pitch (rising 10 s, falling 5 s). Playback is
// disturbed by wow and flutter (capstan and pinch-roller harmonics plus slow random drift),
// saturated by the head, filtered by the tape and the playback amplifier, fed back onto the tape
// ("Intensity") and coloured by a bass and treble network. The output is the echo alone.
//
// Inputs 0, 1 and outputs 0, 1 (channel 1 optional; a mono input is echoed into both outputs).
// The delay follows the context's tempo when "MidiSync" is on.
class SpaceEcho_internalcopy : public UnitModule
{
public:
    enum Param : unsigned
    {
        kSingleHead,
        kInputVolume,
        kModeSelector,
        kRepeatRate,
        kIntensity,
        kBass,
        kTreble,
        kEchoVolume,
        kHfBoost,
        kHiss,
        kWownFlutter,
        kMidiSync,
        kRepeatRateSynced,
        kParamCount
    };
    static constexpr unsigned NumParams = kParamCount;
    static constexpr unsigned kMaxChannels = 2;
    static constexpr unsigned kMaxHeads = 3;
    // The loop holds the farthest head's longest delay (16 s), the wow and flutter's largest
    // offset on top of it (under 0.15 s at any rate) and the interpolation's reach.
    static constexpr float kTapeSeconds = 16.25f;
    // The module's own synced note values (whole notes) until an owner installs another table.
    static constexpr std::array<float, 10> kOwnSyncTable = {0.03125f, 0.041666668f, 0.0625f, 0.083333336f, 0.125f,
                                                           0.16666667f, 0.25f,      0.33333334f, 0.5f,  1.0f};

    explicit SpaceEcho_internalcopy(std::string name = "SpaceEcho");

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    // Installs a table of note values (whole notes) for "RepeatRateSynced", which becomes stepped
    // over its entries. The table is not copied: it must outlive the module (the rack's table is
    // static data). Construction time only.
    void SetSyncTable(const float* noteValues, unsigned count);
    unsigned GetSyncTableSize() const { return mSyncCount; }

    // The delay the echo heads for now, in samples (the target of the motor's glide).
    double TargetDelaySamples(float tempo);
    // The first head's delay in samples as the glide has reached it.
    float HeadDelaySamples(unsigned channel) const { return mChannels[channel].headDelay; }
    unsigned HeadCount() const { return mHeadCount; }
    // Seeds the wow and flutter's random drift and the next Reset's oscillator phases (normally
    // from the clock), so two runs can be compared sample for sample. 0 keeps the current seed.
    void SeedNoise(uint32_t seed)
    {
        if (seed != 0)
            mNoise = seed;
    }
    const TapeToneStack& ToneStack(unsigned channel) const { return mChannels[channel].tone; }
    // Whether a channel's wow and flutter went back to storing every sample (calls shorter than
    // the block size given to SetSampleRate) instead of replaying its blocks.
    bool StoresEverySample(unsigned channel) const { return mChannels[channel].wow.StoresSamples(); }

private:
    using Biquad = SpaceEchoBiquad;
    using BiquadState = SpaceEchoBiquadState;
    static constexpr unsigned kCapstanHarmonics = 11;
    static constexpr unsigned kPinchHarmonics = 9;

    struct Channel
    {
        TapeLoop tape;
        SpaceEchoWow wow; // the head displacement, written now and read back one head later
        SmootherLPF rising;
        SmootherLPF falling;
        float headDelay = 0.0f; // the first head's delay; the others sit at two and three times it
        float capstanPhase[kCapstanHarmonics] = {};
        float pinchPhase[kPinchHarmonics] = {};
        float lastModulation = 0.0f;
        float headOffset = 0.0f;
        BiquadState tapeLowPass[4];
        BiquadState playbackLowPass;
        BiquadState highPass;
        float couplingX1 = 0.0f;
        float couplingY1 = 0.0f;
        TapeToneStack tone;
    };

    static Biquad LowPass(float cutoff, float halfInverseQ, float sampleRate);
    float ClampCorner(float hz) const;
    uint32_t NextNoise() { return SpaceEchoWow::NextNoise(mNoise); }
    void RandomisePhases(Channel& channel);
    float AdvanceBanks(Channel& channel, float capstanHz);
    void DesignTone();
    // Which heads a mode mixes (bit k: head k + 1), the one whose delay the wow and flutter is
    // read back at, and the mix's scale.
    struct HeadMix
    {
        unsigned used;
        unsigned offsetHead;
        float scale;
    };
    static HeadMix HeadsFor(unsigned headCount, int mode);
    void ProcessChannel(Channel& channel, const float* in, float* out, unsigned frames, double target);

    Channel mChannels[kMaxChannels];
    SmootherLPF mInputGain, mIntensity, mEchoVolume, mDepth;
    Biquad mTapeLowPass, mPlaybackLowPass, mHighPass, mDriftLowPass;
    float mCouplingB = 0.0f, mCouplingA1 = 0.0f;
    uint32_t mNoise = 1;

    const float* mSyncTable = kOwnSyncTable.data();
    unsigned mSyncCount = static_cast<unsigned>(kOwnSyncTable.size());
    float mTempo = 100.0f;
    int mMode = 0;
    bool mSynced = true;
    unsigned mHeadCount = kMaxHeads;
    float mSampleRate = 48000.0f;
    float mSamplesPerMs = 48.0f;
    float mRateFactor = 1.0f;
    unsigned mMaxBlock = 0;
    int32_t mLineSize = 0;
    float mCapstanHz = 0.0f;
    float mPinchHz = 0.0f;

    AlignedFloatVector mWork; // input gain, intensity, volume and depth ramps, the heads' output
    SpaceEchoWow::DepthState mDepthBefore{};
    float* mInputGainRamp = nullptr;
    float* mIntensityRamp = nullptr;
    float* mVolumeRamp = nullptr;
    float* mDepthRamp = nullptr;
    float* mHeadOutput = nullptr;
};

} // namespace Quorvel::dsp
