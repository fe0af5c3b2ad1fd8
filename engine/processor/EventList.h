#pragma once

#include <cstdint>

namespace Quorvel::dsp {

// One entry of an event list: kind 1 is a MIDI message whose first three payload bytes are
// status, data 1 and data 2. `mValue` is 0 in every entry the engine writes.
struct EventEntry
{
    uint32_t mKind = 0;
    uint32_t mValue = 0;
    uint8_t mPayload[16] = {};
};

// The processor's MIDI event list, the instrument's note list and the event lists of every
// block context: a count and room for a fixed number of entries, so that filling it on the
// audio thread never allocates.
struct EventList
{
    static constexpr uint32_t kCapacity = 256;
    static constexpr uint32_t kMidiKind = 1;

    uint32_t mCount = 0;
    EventEntry mEntries[kCapacity] = {};

    // Appends a MIDI message; false when the list is full.
    bool PushMidi(uint8_t status, uint8_t data1, uint8_t data2)
    {
        if (mCount >= kCapacity)
            return false;
        EventEntry& entry = mEntries[mCount++];
        entry.mKind = kMidiKind;
        entry.mValue = 0;
        entry.mPayload[0] = status;
        entry.mPayload[1] = data1;
        entry.mPayload[2] = data2;
        return true;
    }
};

} // namespace Quorvel::dsp
