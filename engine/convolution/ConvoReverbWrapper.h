#pragma once

#include "engine/convolution/ConvolutionReverb.h"
#include "engine/dsp/ModuleContainer.h"
#include "engine/dsp/MultiModeFilterPresetChromaryFilter.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::engine
{

// One impulse response compiled into the library.
struct StaticImpulse
{
    std::uint64_t sampleCount = 0;
    const float* left = nullptr;
    const float* right = nullptr;
    float sampleRate = 48000.0f;
    float gainDb = 0.0f;
    std::optional<dsp::ConvolutionReverb::IrDecayData> decay;
};

template <bool StaticImpulses>
class ConvoReverbWrapper;

// The effects rack's reverb: input gain, switchable input low-pass and high-pass, optional mono
// sum, the convolution reverb with an impulse chosen from a built-in list, output gain on the
// reverb signal and an equal-power bypass blend with the untouched input.
//
// Flat parameters: 0-9 the reverb, 10-27 "InputLPF", 28-45 "InputHPF", then the own ones below.
// Inputs: 0/1 audio, 2 "DryWet_Internal" modulation, 3 and 4 the filters' modulation inputs.
template <>
class ConvoReverbWrapper<true>
    : public dsp::ModuleContainer<dsp::ConvolutionReverb, dsp::MultiModeFilterPresetChromaryFilter,
                                  dsp::MultiModeFilterPresetChromaryFilter>
{
public:
    using Base = dsp::ModuleContainer<dsp::ConvolutionReverb, dsp::MultiModeFilterPresetChromaryFilter,
                                      dsp::MultiModeFilterPresetChromaryFilter>;
    enum Param : unsigned
    {
        kBypass = kMemberParamCount,
        kDryWet,
        kMonoize,
        kInputGain,
        kOutputGain,
        kLPFOn,
        kHPFOn,
        kLPFFreq,
        kHPFFreq,
        kImpulse,
    };
    static constexpr unsigned NumParams = kImpulse + 1;
    static constexpr unsigned kLPFOffset = dsp::ConvolutionReverb::NumParams;
    static constexpr unsigned kHPFOffset = kLPFOffset + dsp::MultiModeFilterPresetChromaryFilter::NumParams;

    // `impulses` must not be empty.
    ConvoReverbWrapper(std::string name, std::vector<StaticImpulse> impulses);
    // The reverb's resource worker may still be loading one of mImpulses: stop it before the
    // impulse list (destroyed ahead of the base's members) goes away.
    ~ConvoReverbWrapper() override { Reverb().Terminate(); }

    std::pair<unsigned, float> MemberProcessSettings(unsigned maxBlockSize, float sampleRate) override;
    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const dsp::ModuleProcessContext& context) override;
    bool Process(const dsp::ModuleProcessContext& context) override;
    bool SetParameterNormalized(unsigned index, float value) override;
    bool SetParameterValue(unsigned index, float plainValue) override;

    dsp::ConvolutionReverb& Reverb() { return Member<0>(); }
    // The selected entry of the impulse list.
    float GetImpulseIndex() { return Additional(kImpulse); }

private:
    float Additional(unsigned index) { return GetAdditionalParam(index - kMemberParamCount).GetPlainValue(); }
    float AdditionalNormalized(unsigned index)
    {
        return GetAdditionalParam(index - kMemberParamCount).GetNormalizedValue();
    }
    bool AdditionalChanged(unsigned index) const { return IsAdditionalParamChanged(index - kMemberParamCount); }
    void ForwardFrequency(unsigned index);
    float* Buffer(unsigned i) { return mScratch.data() + static_cast<std::size_t>(i) * mFrames; }

    std::atomic<std::uint64_t> mSelected{0};
    std::vector<StaticImpulse> mImpulses;
    float mSampleRate = 0.0f;
    dsp::AlignedFloatVector mScratch;
    std::size_t mFrames = 0;
    const float* mLowPassInputs[7] = {};
    float* mLowPassOutputs[2] = {};
    const float* mHighPassInputs[7] = {};
    float* mHighPassOutputs[2] = {};
    const float* mMonoInput[1] = {};
    const float* mStereoInputs[2] = {};
    dsp::SmootherLPF mDry, mWet, mInGain, mOutGain;
};

} // namespace Quorvel::engine
