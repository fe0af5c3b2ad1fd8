#pragma once

#include "wrapperlib/src/Params/BaseParameter.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace Quorvel::WrapperLib {

// Reserved parameters the controller keeps a copy of, so that MIDI handling reads plain fields
// instead of looking the parameters up. Written on the message thread only.
struct ControllerMirrors
{
    bool mMpeEnabled = false;
    std::int32_t mMpeGlobalChannel = 0;   // 0 or 15
    std::int32_t mMpeSlideController = 74; // 0 to 119
    std::int32_t mMpeNoteChannelCount = 1; // 1 to 15
    std::int32_t mMidiChannelSetting = 0;  // 0 (all) to the item count - 1, by ItemOf
};

// The item a list parameter's normalised value selects (0 without items): the mirrors and every
// reader of the stored value go through this one rule, so they never pick different items.
inline int ItemOf(const BaseParameter* parameter, float value)
{
    const int items = parameter != nullptr ? parameter->GetItemCount() : 0;
    return items > 0 ? std::clamp(static_cast<int>(static_cast<float>(items) * value), 0, items - 1) : 0;
}

// Whether screen-reader support is on: one setting for every instance in the process.
class AccessibilityState
{
public:
    static bool IsEnabled() { return Flag().load(std::memory_order_acquire); }
    static void SetEnabled(bool enabled) { Flag().store(enabled, std::memory_order_release); }

private:
    static std::atomic<bool>& Flag()
    {
        static std::atomic<bool> flag{false};
        return flag;
    }
};

} // namespace Quorvel::WrapperLib
