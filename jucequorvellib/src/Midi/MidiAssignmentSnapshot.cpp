#include "jucequorvellib/src/Midi/MidiAssignmentSnapshot.h"

#include <string_view>

namespace Quorvel::JuceQuorvelLib {

std::unique_ptr<const MidiAssignmentSnapshot> MidiAssignmentSnapshot::Build(const MidiAssignmentConfig& current,
                                                                            const MidiAssignmentConfig& fallback,
                                                                            bool currentHasPriority)
{
    auto snapshot = std::make_unique<MidiAssignmentSnapshot>();
    Fill(snapshot->mCurrent, current);
    Fill(snapshot->mFallback, fallback);
    const std::string_view fallbackName(fallback.mName);
    snapshot->mFallbackDefersToCurrent = fallbackName == "Default" || fallbackName == "Generic 9 Knobs + 9 Faders";
    snapshot->mCurrentHasPriority = currentHasPriority;
    return snapshot;
}

void MidiAssignmentSnapshot::Fill(Side& side, const MidiAssignmentConfig& config)
{
    side.mHasName = config.mName[0] != '\0';
    side.mReadOnly = config.mReadOnly;
    for (const auto& [key, cc] : config.mCCs) {
        if (key < 0 || key >= MidiAssignmentConfig::kNbAssignableControllers)
            continue; // no incoming message can reach it
        Entry& entry = side.mEntries[static_cast<std::size_t>(key)];
        entry.mParamId = cc.mParamId;
        entry.mMin = cc.mMin;
        entry.mMax = cc.mMax;
        entry.mTakeover = static_cast<std::int8_t>(cc.mTakeover);
        entry.mFlags = kExists | (cc.mIsRelative != 0 ? kRelative : 0) | (cc.mIgnore ? kIgnore : 0) |
                       (cc.mOnlyIfChanged ? kOnlyIfChanged : 0);
    }
}

} // namespace Quorvel::JuceQuorvelLib
