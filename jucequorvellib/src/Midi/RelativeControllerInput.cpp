#include "jucequorvellib/src/Midi/RelativeControllerInput.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr float kStepSize = 0.007874016f; // 1/127
constexpr float kSlowTick = 0.2f;         // five ticks of the small keyboard make one step

int Sign(std::int32_t value) { return (value > 0) - (value < 0); }

} // namespace

RelativeControllerInput::RelativeControllerInput(Host host) : mHost(std::move(host)) {}

bool RelativeControllerInput::IsAbsoluteModel(const std::string& model)
{
    return model == "Generic 9 Knobs" || model == "Generic 9 Knobs + 9 Faders" || model == "Generic MIDI Controller";
}

std::int32_t RelativeControllerInput::DecodeRelativeStep(std::uint32_t id, float value)
{
    if (IsAbsoluteModel(mHost.mControllerModelName())) {
        const auto it = mLastValues.find(id);
        if (it == mLastValues.end()) {
            mLastValues.emplace(id, value); // the first message only sets the reference
            return 0;
        }
        const float old = std::exchange(it->second, value);
        if (value != old)
            return value > old ? 1 : -1;
        // A knob held at its end sends the same value again.
        return value > 0.5f ? 1 : -1;
    }
    if (value == kCentreValue || value == 0.0f)
        return 0;
    // Back to the centre, so that the next movement in the same direction is a change again.
    mHost.mSetParamValue(id, kCentreValue);
    const auto steps = static_cast<std::int32_t>(std::lround(value * 127.0f)) - 64;
    return ScaleRelativeStep(steps);
}

std::int32_t RelativeControllerInput::ScaleRelativeStep(std::int32_t step)
{
    const int sign = Sign(step);
    if (mHost.mControllerModelName() != "Pellix 2")
        return sign;
    if ((sign < 0 && mAccumulator > 0.0f) || (sign > 0 && mAccumulator < 0.0f))
        mAccumulator = 0.0f; // a change of direction drops the collected movement
    mAccumulator += static_cast<float>(sign) * kSlowTick;
    if (mAccumulator > -1.0f && mAccumulator < 1.0f)
        return 0;
    const auto steps = static_cast<std::int32_t>(std::lround(mAccumulator));
    mAccumulator = 0.0f;
    return steps;
}

void RelativeControllerInput::ApplyRelativeMidiValue(std::uint32_t id, RelativeSteps steps)
{
    // No caller passes 0 steps; moving a list parameter one item down for it would surprise.
    if (id == kNoParameter || (steps.mSteps == 0 && steps.mFraction == 0.0f))
        return;
    float delta = (static_cast<float>(steps.mSteps) + steps.mFraction) * kStepSize;
    const int items = mHost.mGetItemCount ? mHost.mGetItemCount(id) : 0;
    if (items > 0) {
        const float item = 1.0f / static_cast<float>(items);
        delta = steps.mSteps > 0 ? std::max(delta, item) : std::min(delta, -item);
    }
    float current = 0.0f;
    if (const auto value = mHost.mGetParamValue(id))
        current = *value;
    else
        CLog::Instance()->Log("internal", CLog::kError, "GetFloat called on a ParamValue containing data.");
    mHost.mSetParamValue(id, std::clamp(current + delta, 0.0f, 1.0f));
}

float RelativeControllerInput::ToggleValueForHost(std::uint32_t id, float value)
{
    if (mHost.mControllerModelName() != "Dravik" || !mHost.mHostIsBitwig || !mHost.mHostIsBitwig())
        return value;
    float& state = mToggles[id];
    state = state != 0.0f ? 0.0f : 1.0f;
    return state;
}

} // namespace Quorvel::JuceQuorvelLib
