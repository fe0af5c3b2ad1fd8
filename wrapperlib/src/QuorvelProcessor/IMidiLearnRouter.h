#pragma once

#include <cstdint>

namespace Quorvel::WrapperLib {

// The answer of a learned-controller look-up; the defaults mean "no assignment".
struct MidiLearnAssignment
{
    std::int32_t mParamId = -1; // controller parameter id of the target
    bool mFound = false;        // active assignment
    float mMin = 0.0f;
    float mMax = 1.0f;
    std::int32_t mTakeoverMode = 0;
    bool mIsRelative = false;
};

// The MIDI-learn look-ups the audio thread needs, answered by the controller's MIDI assignment
// manager: which parameter a controller drives and whether a value takes over. Both calls run
// on the audio thread: no lock, no allocation, no log.
class IMidiLearnRouter
{
public:
    // controller 0-127 control changes, 128 channel pressure, 129 pitch bend; channel 0-15.
    virtual MidiLearnAssignment FindAssignment(int controller, int channel) const noexcept = 0;
    // Whether `incoming` applies to a target whose value is `value` under take-over `mode`; on
    // true `value` holds the value to apply.
    virtual bool ComputeTakeoverValue(int controller, int channel, int mode, float& value, float incoming) noexcept = 0;

protected:
    ~IMidiLearnRouter() = default;
};

// Macros and parameter mappings as the audio thread asks for them, answered by the controller's
// mapping manager. No lock, no allocation, no log.
class IParamMappingSource
{
public:
    struct Pair
    {
        std::uint32_t mId;
        float mValue;
    };

    // True once after the mappings changed (the scratch sets are then emptied).
    virtual bool TakeResetFlag() noexcept = 0;
    // The parameter that drives the n-th mapping of `id`, if any.
    virtual bool FindMappingParamIdAt(std::uint32_t id, std::uint32_t n, std::uint32_t& driver) const noexcept = 0;
    // The (target, value) pairs a new value of the driving parameter produces; at most
    // `capacity` are written, the count is returned.
    virtual std::uint32_t ExpandMappingValue(std::uint32_t driver, float value, Pair* pairs,
                                             std::uint32_t capacity) const noexcept = 0;

protected:
    ~IParamMappingSource() = default;
};

} // namespace Quorvel::WrapperLib
