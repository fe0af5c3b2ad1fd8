#pragma once

#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/Preferences.h"
#include "wrapperlib/src/Params/VstParam.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel::WrapperLib {

// The controller's record of one instrument slot. The controller keeps two groups of three: the
// live group, which the audio thread reads, and a staging group that the asynchronous preset loader
// fills on its own thread before the slots are exchanged.
//
// The fields below carry the fade and engine-swap hand-shake between the message thread and the
// audio thread; the controller's own settings of the slot follow them.
struct SlotRecord
{
    // Fade states.
    static constexpr int kFadeNormal = 0;
    static constexpr int kFadeRequested = 1;
    static constexpr int kFading = 2;
    static constexpr int kFadedOut = 3;
    // Swap states.
    static constexpr int kSwapIdle = 0;
    static constexpr int kSwapRequested = 1;
    static constexpr int kSwapped = 2;
    static constexpr int kSwapFinished = 3;

    // The slot takes part in an all-slots engine swap.
    std::uint8_t swapWanted = 0;
    std::atomic<int> fadeState{kFadeNormal};
    std::atomic<int> swapState{kSwapIdle};
    std::int32_t previousEngineId = 0;
    std::int32_t currentEngineId = 0;
    std::int32_t requestedEngineId = 0;

    // Instrument whose parameter descriptions the slot uses (and whose engine it plays); 0 = an
    // empty slot.
    std::uint32_t mInstrumentId = 0;

    // ---- The controller's own fields --------------------------------------------------------
    // The slot's instrument name, printed by failed look-ups.
    std::string mInstrumentUI;
    // Internal parameters by local index; host parameters of slots 1 and 2 by local index (slot
    // 0's live in the host-visible container). Capacity is reserved before construction, so the
    // objects never move while listeners hold them.
    std::vector<InternalParam> mInternalParameters;
    std::vector<VstParam> mSlotVstParameters;
    Preferences mPreferences;
    bool mIsBuildingView = false;
    // Listeners wait for a broadcast of the slot's values.
    bool mRefreshPending = false;
};

} // namespace Quorvel::WrapperLib
