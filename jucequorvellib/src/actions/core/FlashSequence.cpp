#include "jucequorvellib/src/actions/core/FlashSequence.h"

#include <limits>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

std::optional<std::uint32_t> FlashSequence::StepsOf(long long milliseconds, long long ticksPerSecond)
{
    if (milliseconds < 0 || ticksPerSecond <= 0)
        return std::nullopt;
    const unsigned long long product =
        static_cast<unsigned long long>(milliseconds) * static_cast<unsigned long long>(ticksPerSecond);
    const unsigned long long steps = product / 1000ULL;
    if (steps > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(steps);
}

void FlashSequence::Start()
{
    if (fadeInSteps != 0) {
        phase = FadeIn;
        step = 0;
    } else if (holdSteps != 0) {
        phase = Hold;
        step = 0;
    } else {
        phase = FadeOut;
        step = static_cast<std::int32_t>(fadeOutSteps);
    }
}

bool FlashSequence::Advance()
{
    const auto intoFadeOut = [this] {
        phase = FadeOut;
        if (fadeOutSteps == 0)
            return false;
        step = static_cast<std::int32_t>(fadeOutSteps) - 1;
        return true;
    };
    switch (phase) {
    case FadeIn:
        if (static_cast<std::uint32_t>(step) < fadeInSteps) {
            ++step;
            return true;
        }
        if (holdSteps != 0) {
            phase = Hold;
            step = 1;
            return true;
        }
        return intoFadeOut();
    case Hold:
        if (static_cast<std::uint32_t>(step) >= holdSteps)
            return intoFadeOut();
        ++step;
        return true;
    default:
        if (step == 0)
            return false;
        --step;
        return true;
    }
}

float FlashSequence::Mix(float strength) const
{
    switch (phase) {
    case Hold:
        return strength;
    case FadeIn:
        return fadeInSteps == 0 ? strength : strength * static_cast<float>(step) / static_cast<float>(fadeInSteps);
    default:
        return fadeOutSteps == 0 ? 0.0F : strength * static_cast<float>(step) / static_cast<float>(fadeOutSteps);
    }
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
