#pragma once

#include "engine/dsp/AlignedAllocator.h"
#include "engine/dsp/EnvFollower.h"
#include "engine/dsp/ModuleContainer.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/dsp/SmootherSRL.h"
#include "engine/vozarodu/Amplifier.h"
#include "engine/vozarodu/ConvoReverbVariant.h"
#include "engine/vozarodu/Pedal.h"

#include <array>
#include <cstdint>

namespace Quorvel::VozarOduEngine {

// The effects rack behind the instrument's voice chain, run once per engine block as the last
// module of the processor. Fixed chain: input gain, input meters, four pedal slots (Pedal1 to
// Pedal4), the amplifier slot, the convolution reverb slot, output gain, output meters; a 50 ms
// crossfade with the dry input bypasses the whole rack. The signal moves between the slots
// through two pairs of work channels, so no slot copies its input.
//
// Flat parameters (2047): Pedal1 0-455, Pedal2 456-911, Pedal3 912-1367, Pedal4 1368-1823,
// Amplifier 1824-1874, ConvoReverbVariant 1875-1991, the four meters' envelope followers
// 1992-2039 (12 each: input left, input right, output left, output right), then the rack's own:
// 2040 "InputGain" (-20..20 dB), 2041 "OutputGain" (-64..12 dB), 2042-2045 the meters
// "InputVuLeft", "InputVuRight", "OutputVuLeft", "OutputVuRight" (-60..0 dB, written by the rack
// every processed block), 2046 "Bypass". Names are "VozarOdu_" + the path, for example
// "VozarOdu_Pedal1_ModuleType".
//
// Channels: input count equal to output count, 2 (or 1: a mono signal runs the chain as
// channel 0 on both sides and comes out on channel 0). Output buffers may be the input buffers.
// Blocks longer than Init announced are processed in pieces of the announced length.
class VozarOdu final
    : public dsp::ModuleContainer<Pedal, Pedal, Pedal, Pedal, Amplifier, ConvoReverbVariant, dsp::EnvFollower,
                                  dsp::EnvFollower, dsp::EnvFollower, dsp::EnvFollower>
{
    using Base = dsp::ModuleContainer<Pedal, Pedal, Pedal, Pedal, Amplifier, ConvoReverbVariant, dsp::EnvFollower,
                                      dsp::EnvFollower, dsp::EnvFollower, dsp::EnvFollower>;

public:
    // Container positions of the children.
    enum Child : std::size_t
    {
        kPedal1,
        kPedal2,
        kPedal3,
        kPedal4,
        kAmplifier,
        kReverb,
        kFollowerInputLeft,
        kFollowerInputRight,
        kFollowerOutputLeft,
        kFollowerOutputRight,
        kChildCount
    };
    static constexpr unsigned kPedalCount = 4;

    // Flat indices of the rack's own parameters.
    static constexpr unsigned kInputGain = kMemberParamCount;
    static constexpr unsigned kOutputGain = kInputGain + 1;
    static constexpr unsigned kInputVuLeft = kInputGain + 2;
    static constexpr unsigned kInputVuRight = kInputGain + 3;
    static constexpr unsigned kOutputVuLeft = kInputGain + 4;
    static constexpr unsigned kOutputVuRight = kInputGain + 5;
    static constexpr unsigned kBypass = kInputGain + 6;
    static constexpr unsigned NumParams = kBypass + 1;
    static_assert(kMemberParamCount == 2040 && NumParams == 2047);

    static constexpr float kMeterFloorDb = -60.0f;
    static constexpr float kGainSmoothingSeconds = 0.05f;
    static constexpr float kBypassFadeSeconds = 0.05f;
    // Silence skipping: once the input and the chain's output have stayed at or below this
    // level (-120 dBFS) for the hold time (plus the longest echo gap of the pedals' types), the
    // rack stops running its slots and outputs silence until the input rises above it, a
    // parameter changes or the rack is reset. The slots keep their states while asleep, so
    // waking continues them where they stopped.
    static constexpr float kSilenceLevel = 1e-6f;
    static constexpr float kSilenceHoldSeconds = 1.0f;

    VozarOdu();
    ~VozarOdu() override;

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    // A parameter write other than the rack's own meters wakes a sleeping rack.
    bool SetParameterNormalized(unsigned index, float value) override;
    bool SetParameterValue(unsigned index, float plainValue) override;
    bool UpdateParameters(const dsp::ModuleProcessContext& context) override;
    bool Process(const dsp::ModuleProcessContext& context) override;

    // Flat index of the first parameter of child `position`.
    static constexpr unsigned FirstIndexOf(std::size_t position) { return kFirstIndices[position]; }

    Pedal& GetPedal(unsigned slot);
    Amplifier& GetAmplifier() { return Member<kAmplifier>(); }
    ConvoReverbVariant& GetReverb() { return Member<kReverb>(); }
    // The share of the processed signal in the output (1 active, 0 bypassed).
    float GetBypassMix() const { return mBypassMix.mCurrent; }
    float GetBypassMixTarget() const { return mBypassMix.mTarget; }
    // Silence skipping is on by default; off, every block runs every slot.
    void SetSilenceSkipping(bool on) { mSkipSilence = on; }
    // Whether the last block was skipped as silence.
    bool IsAsleep() const { return mAsleep; }

private:
    static constexpr std::array<unsigned, kChildCount> kFirstIndices = {
        MemberOffset<0>(), MemberOffset<1>(), MemberOffset<2>(), MemberOffset<3>(), MemberOffset<4>(),
        MemberOffset<5>(), MemberOffset<6>(), MemberOffset<7>(), MemberOffset<8>(), MemberOffset<9>()};

    float OwnPlainValue(unsigned index) { return GetAdditionalParam(index - kMemberParamCount).GetPlainValue(); }
    bool OwnChanged(unsigned index) const { return IsAdditionalParamChanged(index - kMemberParamCount); }
    void RearmSlots();
    void Wake() { mQuietFrames = 0; }
    static bool IsMeter(unsigned index) { return index >= kInputVuLeft && index <= kOutputVuRight; }
    // Frames of silence after which the rack may sleep: the hold plus the longest gap the
    // pedals' types can leave between an echo and the next one.
    std::size_t SleepAfterFrames() const;
    // Whether a reverb still has an impulse to take over (it needs blocks to do so).
    bool ReverbsBusy();
    bool Sleep(const float* const* chain, float* const* out, unsigned outputChannels, unsigned frames);
    void ProcessPiece(const dsp::ModuleProcessContext& context, unsigned offset, unsigned frames);
    void RunSlot(dsp::Module& slot, const dsp::ModuleProcessContext& context, const float* const* inputs,
                 unsigned inputCount, float* const* outputs, unsigned frames);
    void Meter(dsp::EnvFollower& follower, const dsp::ModuleProcessContext& context, const float* channel,
               unsigned frames, unsigned meterIndex);
    float* Channel(unsigned index) { return mWorkData + static_cast<std::size_t>(index) * mChannelStride; }

    simd::aligned_vector<float> mWork; // A left, A right, B left, B right, gain; each after a marker
    float* mWorkData = nullptr;
    std::size_t mChannelStride = 0;
    unsigned mMaxFrames = 0;
    float mSampleRate = 44100.0f;
    std::size_t mQuietFrames = 0;
    bool mSkipSilence = true;
    bool mAsleep = false;

    dsp::SmootherLPF mInputGain;
    dsp::SmootherLPF mOutputGain;
    dsp::SmootherSRL mBypassMix;

    // Input lists of the children's contexts: fixed, only the audio entries change per block.
    std::array<const float*, Pedal::kInputCount> mPedalInputs{};
    std::array<const float*, 5> mReverbInputs{};
    std::array<const float*, 2> mAmplifierInputs{};
};

} // namespace Quorvel::VozarOduEngine
