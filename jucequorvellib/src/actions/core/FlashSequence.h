#pragma once

#include <cstdint>
#include <optional>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// The three phases of a flash (fade in, hold, fade out) counted in ticks, and the share of the
// flash colour shown at each tick.
struct FlashSequence
{
    enum Phase : int
    {
        FadeIn = 0,
        Hold = 1,
        FadeOut = 2,
    };

    float alpha = 1.0F;
    std::uint32_t fadeInSteps = 0;
    std::uint32_t holdSteps = 0;
    std::uint32_t fadeOutSteps = 1;
    std::int32_t step = 0;
    std::int32_t phase = FadeIn;

    // The ticks of `milliseconds` at `ticksPerSecond`; nothing for a negative duration or a rate
    // of 0 or below, whose unsigned arithmetic would wrap.
    static std::optional<std::uint32_t> StepsOf(long long milliseconds, long long ticksPerSecond);

    // The first phase of a new flash: fade in, else hold, else fade out from its last step.
    void Start();
    // One tick; false when the flash is over (the timer stops).
    bool Advance();
    // The share of a flash colour of strength `strength` to show now.
    float Mix(float strength) const;
    bool IsAtEnd() const { return phase == FadeOut && step == 0; }
};

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
