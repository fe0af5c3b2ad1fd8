#include "jucequorvellib/src/Midi/MidiAssignmentConfig.h"

#include <algorithm>
#include <cstring>

namespace Quorvel::JuceQuorvelLib {

MidiAssignmentConfig::MidiAssignmentConfig()
{
    // A load factor of 1 keeps look-ups at one bucket on average while the tables stay small.
    mCCs.max_load_factor(1.0f);
    mRPNs.max_load_factor(1.0f);
    mNRPNs.max_load_factor(1.0f);
    mParamIndex.max_load_factor(1.0f);
    Reset();
}

void MidiAssignmentConfig::Reset()
{
    std::memset(mName, 0, sizeof(mName));
    mCCs.clear();
    mRPNs.clear();
    mNRPNs.clear();
    mParamIndex.clear();
}

void MidiAssignmentConfig::SetName(std::string_view name)
{
    std::size_t length = std::min(name.size(), kNameCapacity - 1);
    // Cut on a character boundary: half a UTF-8 sequence would make every later save fail.
    if (length < name.size())
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;
    std::memset(mName, 0, sizeof(mName));
    std::memcpy(mName, name.data(), length);
}

const MidiCCAssignment* MidiAssignmentConfig::FindCC(int number, int channel) const
{
    // An out-of-range number or channel would land on another controller's key.
    if (!IsValidController(number) || !IsValidChannel(channel))
        return nullptr;
    const auto it = mCCs.find(ControllerKey(number, channel));
    return it == mCCs.end() ? nullptr : &it->second;
}

MidiCCAssignment* MidiAssignmentConfig::FindCC(int number, int channel)
{
    if (!IsValidController(number) || !IsValidChannel(channel))
        return nullptr;
    const auto it = mCCs.find(ControllerKey(number, channel));
    return it == mCCs.end() ? nullptr : &it->second;
}

const MidiRPNAssignment* MidiAssignmentConfig::FindRPN(int number, int channel, bool nrpn) const
{
    return const_cast<MidiAssignmentConfig*>(this)->FindRPN(number, channel, nrpn);
}

MidiRPNAssignment* MidiAssignmentConfig::FindRPN(int number, int channel, bool nrpn)
{
    if (!IsValidRPN(number) || !IsValidChannel(channel))
        return nullptr;
    RPNTable& table = RPNs(nrpn);
    const auto it = table.find(RPNKey(number, channel));
    return it == table.end() ? nullptr : &it->second;
}

} // namespace Quorvel::JuceQuorvelLib
