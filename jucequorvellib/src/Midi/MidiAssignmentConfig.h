#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Quorvel::JuceQuorvelLib {

// How an incoming controller value takes over a parameter whose value it does not match.
// The numbers are stored in configurations and the names are the XML keywords.
enum TakeoverMode : std::int32_t
{
    kTakeoverNone = 0,           // "none": apply every value
    kTakeoverHook = 1,           // "hook": wait until the controller reaches the parameter
    kTakeoverScale = 2,          // "scale": move the parameter towards the controller
    kTakeoverLegacyRelative = 3, // "legacy_relative": values around 64 are relative steps
    kTakeoverKnob = 4,           // "knob": apply every value
    kTakeoverGlobal = 5,         // "global": use the manager's own mode
};

// The kind of a controller reference in the by-parameter index.
enum MidiAssignmentKind : std::uint8_t
{
    kKindControlChange = 0,
    kKindRPN = 1,
    kKindNRPN = 2,
};

// One control-change assignment (key channel x 130 + number).
struct MidiCCAssignment
{
    std::int32_t mParamId = -1;
    std::int32_t mIsRelative = 0;
    std::uint8_t mMin = 0;   // round(min x 127)
    std::uint8_t mMax = 127; // round(max x 127)
    std::int32_t mTakeover = kTakeoverNone;
    bool mIgnore = false;
    bool mEditable = false;
    bool mOnlyIfChanged = false;
    bool mNonExclusive = false;

    bool operator==(const MidiCCAssignment&) const = default;
};

// One RPN or NRPN assignment (key channel x 16384 + number).
struct MidiRPNAssignment
{
    bool mSendRpnByAction = false;
    std::int32_t mParamId = -1;
    std::uint16_t mMin = 0;     // round(min x 16383)
    std::uint16_t mMax = 16383; // round(max x 16383)
    bool mEditable = false;
    bool mNonExclusive = false;

    bool operator==(const MidiRPNAssignment&) const = default;
};

// Entry of the by-parameter index: which controller drives a parameter.
struct MidiParamAssignmentRef
{
    std::int32_t mParamId = -1;
    std::int32_t mNumber = -1;
    std::int32_t mChannel = -1;
    std::uint8_t mKind = kKindControlChange;

    bool operator==(const MidiParamAssignmentRef&) const = default;
};

// A configuration is identified by its name together with its factory flag: a user
// configuration may carry a factory configuration's name and both live side by side.
struct MidiConfigKey
{
    std::string mName;
    bool mFactory = false;

    bool operator==(const MidiConfigKey&) const = default;
};

// One named MIDI configuration. Copied whole by value, never shared between owners.
class MidiAssignmentConfig
{
public:
    static constexpr int kNbChannels = 16;
    // 0-127 are control changes, 128 channel aftertouch and 129 pitch bend, as the host's
    // MIDI mapping numbers them.
    static constexpr int kNbControllersPerChannel = 130;
    static constexpr int kNbAssignableControllers = kNbChannels * kNbControllersPerChannel;
    static constexpr int kNbRPNPerChannel = 16384;
    static constexpr std::size_t kNameCapacity = 128; // 127 characters and the terminator

    using CCTable = std::unordered_map<std::int32_t, MidiCCAssignment>;
    using RPNTable = std::unordered_map<std::int32_t, MidiRPNAssignment>;
    using ParamIndex = std::unordered_multimap<std::int32_t, MidiParamAssignmentRef>;

    MidiAssignmentConfig();

    // Empties the name and the four tables; the flags stay.
    void Reset();

    std::string GetName() const { return std::string(mName); }
    // Longer names are cut to 127 characters.
    void SetName(std::string_view name);
    MidiConfigKey GetKey() const { return {GetName(), mFactory}; }

    static constexpr std::int32_t ControllerKey(int number, int channel) noexcept
    {
        return channel * kNbControllersPerChannel + number;
    }
    static constexpr std::int32_t RPNKey(int number, int channel) noexcept { return channel * kNbRPNPerChannel + number; }
    static constexpr bool IsValidChannel(int channel) noexcept { return channel >= 0 && channel < kNbChannels; }
    static constexpr bool IsValidController(int number) noexcept
    {
        return number >= 0 && number < kNbControllersPerChannel;
    }
    static constexpr bool IsValidRPN(int number) noexcept { return number >= 0 && number < kNbRPNPerChannel; }

    // Null for a missing entry, and for a number or channel out of range.
    const MidiCCAssignment* FindCC(int number, int channel) const;
    MidiCCAssignment* FindCC(int number, int channel);
    // Null for a missing entry, and for a number or channel out of range.
    const MidiRPNAssignment* FindRPN(int number, int channel, bool nrpn) const;
    MidiRPNAssignment* FindRPN(int number, int channel, bool nrpn);
    const RPNTable& RPNs(bool nrpn) const { return nrpn ? mNRPNs : mRPNs; }
    RPNTable& RPNs(bool nrpn) { return nrpn ? mNRPNs : mRPNs; }

    char mName[kNameCapacity] = {};
    CCTable mCCs;
    RPNTable mRPNs;
    RPNTable mNRPNs;
    ParamIndex mParamIndex;
    bool mModified = false;
    bool mReadOnly = true;
    bool mFactory = false;
};

} // namespace Quorvel::JuceQuorvelLib
