#pragma once

#include <cstdint>

namespace Quorvel::JuceQuorvelLib {

// The answer of a controller look-up. When nothing is found: parameter 0, not found, range
// 0..1, mode 0 and every flag false.
struct MidiAssignmentInfo
{
    std::int32_t mParamId = 0;
    bool mFound = false;
    float mMin = 0.0f; // 0..1
    float mMax = 1.0f; // 0..1
    std::int32_t mTakeoverMode = 0;
    bool mIsRelative = false;
    bool mIgnore = false;
    bool mOnlyIfChanged = false;

    bool operator==(const MidiAssignmentInfo&) const = default;
};

// What the takeover computation remembers of one controller slot; -1 means unknown.
struct TakeoverState
{
    float mLastControllerValue = -1.0f;
    float mLastParamValue = -1.0f;
    std::int32_t mPickedUp = 0;

    void Reset() noexcept { *this = TakeoverState{}; }
    bool operator==(const TakeoverState&) const = default;
};
static_assert(sizeof(TakeoverState) == 12);

} // namespace Quorvel::JuceQuorvelLib
