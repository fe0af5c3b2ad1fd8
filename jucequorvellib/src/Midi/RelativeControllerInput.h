#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace Quorvel::JuceQuorvelLib {

// Turns the values of stepping controls (browse knobs, endless encoders, screen buttons of the
// controller keyboards) into parameter steps. A controller model sends either absolute
// positions or relative movements coded around 64. One object per plug-in instance: the
// remembered values of one instance never disturb another's.
class RelativeControllerInput
{
public:
    // What the object needs of its plug-in controller. All calls come on the message thread.
    struct Host
    {
        // The MIDI controller model selected now ("Generic 9 Knobs", "Pellix 2", ...).
        std::function<std::string()> mControllerModelName;
        // Whether the host application is Bitwig.
        std::function<bool()> mHostIsBitwig;
        // The parameter's current normalized value; empty when it holds data, not a float.
        std::function<std::optional<float>(std::uint32_t id)> mGetParamValue;
        // The number of items of a list parameter, 0 for a continuous one.
        std::function<int(std::uint32_t id)> mGetItemCount;
        // Writes a parameter as the controller itself does.
        std::function<void(std::uint32_t id, float value)> mSetParamValue;
    };

    struct RelativeSteps
    {
        std::int32_t mSteps = 0;
        float mFraction = 0.0f;
    };

    static constexpr std::uint32_t kNoParameter = 0xFFFFFFFFu;
    // The normalized value of MIDI value 64, the rest position of a relative encoder.
    static constexpr float kCentreValue = 64.0f / 127.0f;

    explicit RelativeControllerInput(Host host);
    virtual ~RelativeControllerInput() = default;

    // The number of steps that `value` asks for (0 = no movement).
    std::int32_t DecodeRelativeStep(std::uint32_t id, float value);
    // Slows down the smaller controller keyboard: five ticks make one step there.
    virtual std::int32_t ScaleRelativeStep(std::int32_t step);
    // Moves the parameter by the steps, at least one item for a list parameter.
    void ApplyRelativeMidiValue(std::uint32_t id, RelativeSteps steps);
    // Under Bitwig a button of the "Dravik" model sends a value at each press: flip instead.
    float ToggleValueForHost(std::uint32_t id, float value);

    static bool IsAbsoluteModel(const std::string& model);

private:
    Host mHost;
    std::map<std::uint32_t, float> mLastValues;
    std::map<std::uint32_t, float> mToggles;
    float mAccumulator = 0.0f;
};

} // namespace Quorvel::JuceQuorvelLib
