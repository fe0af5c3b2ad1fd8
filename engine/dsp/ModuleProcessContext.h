#pragma once

#include <cstdint>

namespace Quorvel::dsp {

// The processor's MIDI event list (fixed capacity, filled before each block). Modules only pass
// it on or read it; the processor defines it.
struct EventList;

// The block context the processor hands, unchanged, to every module's UpdateParameters and
// Process; containers copy it and replace the channel fields for their members.
//
// Every input channel buffer is preceded in memory by one float, the input's activity marker:
// the owner that lays out the buffers writes it non-zero while the input carries a signal.
// Channel buffers are 16-byte aligned and the frame count is a multiple of 4 (at least 4),
// never above the maximum block size the module was initialised with.
struct ModuleProcessContext
{
    const float* const* mInputs = nullptr;
    const float* const* mSideChainInputs = nullptr; // additional inputs
    float* const* mOutputs = nullptr;
    float* const* mAdditionalOutputs = nullptr; // feedback outputs
    const EventList* mEventsIn = nullptr;
    EventList* mEventsOut = nullptr;
    uint32_t mInputCount = 0;
    uint32_t mSideChainInputCount = 0;
    uint32_t mOutputCount = 0;
    uint32_t mAdditionalOutputCount = 0;
    uint32_t mFrameCount = 0;
    float mTempo = 120.0f;       // beats per minute
    float mSongPosition = 0.0f;  // in quarter notes
    bool mTransportPlaying = false;
    uint32_t mOffline = 0;       // 1 when rendering offline
    uint32_t mHostValue1 = 0;    // passed through from the host unchanged
    float mHostValue2 = 0.0f;    // passed through from the host unchanged
};

// Whether input `index` of the context carries a modulation signal: inside the input count,
// a buffer is present and its activity marker is set (non-zero, not NaN).
inline bool IsInputActive(const ModuleProcessContext& context, unsigned index)
{
    if (index >= context.mInputCount || context.mInputs == nullptr)
        return false;
    const float* buffer = context.mInputs[index];
    if (buffer == nullptr)
        return false;
    const float marker = buffer[-1];
    return marker != 0.0f && marker == marker;
}

} // namespace Quorvel::dsp
