#pragma once

#include "jucequorvellib/src/Midi/MidiAssignmentConfig.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Quorvel::JuceQuorvelLib {

// What the audio thread needs of the two working copies, laid out flat by controller index so
// a look-up is one array read. Built on the message thread, never changed once published.
class MidiAssignmentSnapshot
{
public:
    enum Flags : std::uint8_t
    {
        kExists = 1,
        kRelative = 2,
        kIgnore = 4,
        kOnlyIfChanged = 8,
    };

    struct Entry
    {
        std::int32_t mParamId = -1;
        std::uint8_t mMin = 0;
        std::uint8_t mMax = 127;
        std::uint8_t mFlags = 0;
        std::int8_t mTakeover = 0;
    };
    static_assert(sizeof(Entry) == 8);

    struct Side
    {
        std::array<Entry, MidiAssignmentConfig::kNbAssignableControllers> mEntries{};
        bool mHasName = false;
        bool mReadOnly = false;
    };

    static std::unique_ptr<const MidiAssignmentSnapshot> Build(const MidiAssignmentConfig& current,
                                                               const MidiAssignmentConfig& fallback,
                                                               bool currentHasPriority);

    Side mCurrent;
    Side mFallback;
    // A fallback layout meant to stand behind a named current configuration.
    bool mFallbackDefersToCurrent = false;
    bool mCurrentHasPriority = false;

private:
    static void Fill(Side& side, const MidiAssignmentConfig& config);
};

} // namespace Quorvel::JuceQuorvelLib
