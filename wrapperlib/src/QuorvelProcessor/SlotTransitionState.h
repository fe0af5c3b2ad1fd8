#pragma once

#include <array>
#include <cstdint>

namespace Quorvel::WrapperLib {

// The controller's record of a preset transition, shared with the mixer on the audio thread:
// which engines of each slot run, how the outgoing ones fade and what the mixer learnt.
struct SlotTransitionState
{
    static constexpr std::uint32_t kNoTransition = 0;
    static constexpr std::uint32_t kSwitchAtFirstNote = 1;
    static constexpr std::uint32_t kPlayBoth = 2;
    static constexpr std::int32_t kNoFade = 0;
    static constexpr std::int32_t kFastFade = 1;
    static constexpr std::int32_t kSlowFade = 2;

    std::uint32_t mTransitionKind = kNoTransition;
    // 0 current engine only; 1 outgoing engine only; 2 both.
    std::array<std::int32_t, 3> mSlotPhase{};
    std::array<float, 3> mFadeGain{1.0f, 1.0f, 1.0f};
    std::array<std::int32_t, 3> mFadeKind{};
    float mFastFadeStep = 200.0f / 44100.0f;
    float mSlowFadeStep = 0.5f / 44100.0f;
    bool mMultiCore = false;
    bool mFirstNotePlayBoth = false;
    bool mWaitForAsyncLoad = false;
    std::array<bool, 3> mSlotUsable{};
    std::array<bool, 3> mSlotLoading{};
    std::array<std::uint64_t, 2> mHeldNotes{};
    std::int32_t mHeldNoteCount = 0;
    std::int32_t mFadeRequest = 0;
    std::uint32_t mHostClass = 0;

    // The steps of both fades for a sample rate (5 ms and 2 s from full gain to silence).
    void SetSampleRate(double sampleRate)
    {
        mFastFadeStep = static_cast<float>(1.0 / (static_cast<double>(0.005f) * sampleRate));
        mSlowFadeStep = 0.5f / static_cast<float>(sampleRate);
    }
    // What the controller does after each block: lower every fading slot's gain by the block.
    void AdvanceFades(std::uint32_t frames)
    {
        for (std::size_t s = 0; s < 3; ++s)
            if (mFadeKind[s] != kNoFade)
            {
                const float step = mFadeKind[s] == kFastFade ? mFastFadeStep : mSlowFadeStep;
                mFadeGain[s] = mFadeGain[s] - static_cast<float>(frames) * step;
                if (mFadeGain[s] < 0.0f)
                    mFadeGain[s] = 0.0f;
            }
    }
    void StartFastFade(std::size_t slot)
    {
        if (mFadeKind[slot] == kSlowFade)
            mFadeKind[slot] = kFastFade;
        else if (mFadeKind[slot] == kNoFade)
        {
            mFadeKind[slot] = kFastFade;
            mFadeGain[slot] = 1.0f;
        }
    }
    void StartSlowFade(std::size_t slot)
    {
        if (mFadeKind[slot] == kNoFade)
        {
            mFadeKind[slot] = kSlowFade;
            mFadeGain[slot] = 1.0f;
        }
    }
};

} // namespace Quorvel::WrapperLib
