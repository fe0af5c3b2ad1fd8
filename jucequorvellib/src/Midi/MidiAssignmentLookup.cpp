// The manager's audio-thread side: controller look-ups and takeover, and the publication of
// what they read.
#include "jucequorvellib/src/Midi/MidiConfigManager.h"

#include "basictools/CLog.h"
#include "jucequorvellib/src/Midi/MidiAssignmentSnapshot.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr int kNbControllers = MidiAssignmentConfig::kNbAssignableControllers;
constexpr float kCatchDistance = 1.0f / 128.0f;
constexpr float kMinScaleStep = 1.0f / 64.0f;

MidiAssignmentInfo InfoOf(const MidiAssignmentSnapshot::Entry& entry) noexcept
{
    MidiAssignmentInfo info;
    if ((entry.mFlags & MidiAssignmentSnapshot::kExists) == 0)
        return info;
    info.mParamId = entry.mParamId;
    info.mFound = true;
    info.mMin = entry.mMin / 127.0f;
    info.mMax = entry.mMax / 127.0f;
    info.mTakeoverMode = entry.mTakeover;
    info.mIsRelative = (entry.mFlags & MidiAssignmentSnapshot::kRelative) != 0;
    info.mIgnore = (entry.mFlags & MidiAssignmentSnapshot::kIgnore) != 0;
    info.mOnlyIfChanged = (entry.mFlags & MidiAssignmentSnapshot::kOnlyIfChanged) != 0;
    return info;
}

bool Exists(const MidiAssignmentSnapshot::Entry& entry) noexcept
{
    return (entry.mFlags & MidiAssignmentSnapshot::kExists) != 0;
}

// Keeps a reader counted while it holds the published snapshot.
class ReaderGuard
{
public:
    explicit ReaderGuard(std::atomic<int>& readers) noexcept : mReaders(readers) { mReaders.fetch_add(1); }
    ~ReaderGuard() { mReaders.fetch_sub(1, std::memory_order_release); }
    ReaderGuard(const ReaderGuard&) = delete;
    ReaderGuard& operator=(const ReaderGuard&) = delete;

private:
    std::atomic<int>& mReaders;
};

} // namespace

MidiAssignmentInfo MidiConfigManager::FindAssignment(int number, int channel, bool useFallback) const noexcept
{
    MidiAssignmentInfo info;
    if (!MidiAssignmentConfig::IsValidController(number) || !MidiAssignmentConfig::IsValidChannel(channel)) {
        mOutOfRangeLookups.fetch_add(1, std::memory_order_relaxed);
        return info;
    }
    const auto index = static_cast<std::size_t>(MidiAssignmentConfig::ControllerKey(number, channel));

    // Sequentially consistent with the publisher: a reader counted here either sees the new
    // snapshot or keeps the old one alive until it leaves.
    ReaderGuard guard(mActiveReaders);
    const MidiAssignmentSnapshot* snapshot = mSnapshot.load();
    if (snapshot == nullptr)
        return info;

    const auto& current = snapshot->mCurrent.mEntries[index];
    const auto& fallback = snapshot->mFallback.mEntries[index];
    const bool currentAssigned = Exists(current) && current.mParamId != -1;

    if (useFallback && (!snapshot->mCurrentHasPriority || !currentAssigned) && snapshot->mFallback.mHasName) {
        if (Exists(fallback)) {
            if (snapshot->mFallbackDefersToCurrent && snapshot->mCurrent.mHasName) {
                if (snapshot->mFallback.mReadOnly)
                    return InfoOf(fallback);
            } else {
                info = InfoOf(fallback);
                if (info.mIgnore)
                    info = MidiAssignmentInfo{};
                return info;
            }
        } else if (snapshot->mFallback.mReadOnly) {
            return info;
        }
    }
    info = InfoOf(current);
    if (info.mFound && info.mTakeoverMode == kTakeoverNone)
        info.mTakeoverMode = mGlobalTakeoverMode.load(std::memory_order_relaxed);
    return info;
}

TakeoverState* MidiConfigManager::TakeoverStateFor(int table, int index) noexcept
{
    TakeoverTable& states = mTakeoverTables[static_cast<std::size_t>(table)];
    const std::uint32_t all = mResetAllGeneration.load(std::memory_order_acquire);
    if (all != states.mSeenResetAll) {
        for (auto& state : states.mStates)
            state.Reset();
        states.mSeenResetAll = all;
    }
    const auto slot = static_cast<std::size_t>(index);
    const std::uint32_t slotGeneration = mSlotResetGeneration[slot].load(std::memory_order_acquire);
    if (slotGeneration != states.mSeenSlotReset[slot]) {
        states.mStates[slot].Reset();
        states.mSeenSlotReset[slot] = slotGeneration;
    }
    return &states.mStates[slot];
}

TakeoverState MidiConfigManager::GetTakeoverState(int table, int index) const noexcept
{
    if (table < 0 || table >= kNbTakeoverTables || index < 0 || index >= kNbControllers)
        return {};
    const TakeoverTable& states = mTakeoverTables[static_cast<std::size_t>(table)];
    const auto slot = static_cast<std::size_t>(index);
    if (mResetAllGeneration.load(std::memory_order_acquire) != states.mSeenResetAll ||
        mSlotResetGeneration[slot].load(std::memory_order_acquire) != states.mSeenSlotReset[slot])
        return {};
    return states.mStates[slot];
}

bool MidiConfigManager::ComputeTakeoverValue(int table, int number, int channel, int mode, float& value,
                                             float incoming) noexcept
{
    while (mode == kTakeoverGlobal)
        mode = mGlobalTakeoverMode.load(std::memory_order_relaxed);

    if (mode == kTakeoverLegacyRelative) {
        // Controllers that send steps around 64: 1..63 up, 65..127 down, mapped onto the
        // values a relative parameter expects around its centre.
        const int v = std::clamp(static_cast<int>(incoming * 128.0f), 0, 127);
        if (v <= 63)
            value = static_cast<float>(v + 64) / 127.0f;
        else if (v == 64)
            value = 64.0f / 127.0f;
        else
            value = static_cast<float>(128 - v) / 127.0f;
        return true;
    }

    if (table < 0 || table >= kNbTakeoverTables || !MidiAssignmentConfig::IsValidController(number) ||
        !MidiAssignmentConfig::IsValidChannel(channel)) {
        mOutOfRangeLookups.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    TakeoverState& s = *TakeoverStateFor(table, MidiAssignmentConfig::ControllerKey(number, channel));

    if (s.mPickedUp != 0 && value != s.mLastParamValue)
        s.Reset(); // the parameter was moved by something else: catch it again

    const auto applyDirectly = [&] {
        value = incoming;
        s.mLastParamValue = incoming;
        s.mLastControllerValue = incoming;
        return true;
    };
    const auto remember = [&] {
        s.mLastParamValue = value;
        s.mLastControllerValue = incoming;
        return false;
    };

    if (mode == kTakeoverNone || mode == kTakeoverKnob || s.mPickedUp != 0)
        return applyDirectly();
    if (mode != kTakeoverHook && mode != kTakeoverScale)
        return remember();

    if (std::fabs(incoming - value) <= kCatchDistance) {
        s.mPickedUp = 1;
        return applyDirectly();
    }
    if (incoming == s.mLastControllerValue)
        return remember();

    if (mode == kTakeoverHook) {
        if (s.mLastControllerValue < 0.0f || (s.mLastControllerValue - value) * (incoming - value) > 0.0f)
            return remember();
        s.mPickedUp = 1;
        return applyDirectly();
    }

    // Scale: move the parameter towards the controller in proportion to the room both have
    // left, so that they meet at the end of the controller's travel at the latest.
    if (s.mLastControllerValue < 0.0f)
        return remember();
    const float d = incoming - s.mLastControllerValue;
    const float paramRoom = d > 0.0f ? 1.0f - value : value;
    const float controllerRoom = d > 0.0f ? 1.0f - incoming : incoming;
    float step = 0.0f;
    if (controllerRoom != 0.0f) {
        if (paramRoom > controllerRoom)
            step = std::copysign(std::max(paramRoom * std::fabs(d) / controllerRoom, kMinScaleStep), d);
        else
            step = d * 0.8f * paramRoom / controllerRoom;
    }
    const float old = value;
    const float next = std::clamp(value + step, 0.0f, 1.0f);
    if ((incoming - next) * (incoming - old) > 0.0f) {
        value = next;
        s.mLastParamValue = next;
        s.mLastControllerValue = incoming;
        return true;
    }
    s.mPickedUp = 1;
    return applyDirectly();
}

void MidiConfigManager::ResetAllTakeoverStates() noexcept
{
    mResetAllGeneration.fetch_add(1, std::memory_order_acq_rel);
}

void MidiConfigManager::ResetTakeoverStates(int number, int channel) noexcept
{
    if (!MidiAssignmentConfig::IsValidController(number) || !MidiAssignmentConfig::IsValidChannel(channel))
        return;
    mSlotResetGeneration[static_cast<std::size_t>(MidiAssignmentConfig::ControllerKey(number, channel))].fetch_add(
        1, std::memory_order_acq_rel);
}

void MidiConfigManager::PublishAssignments()
{
    auto fresh = MidiAssignmentSnapshot::Build(mCurrentConfig, mFallbackConfig, mCurrentConfigHasPriority);
    std::lock_guard<std::mutex> lock(mPublishMutex);
    mSnapshot.store(fresh.get());
    if (mPublishedSnapshot)
        mRetiredSnapshots.push_back(std::move(mPublishedSnapshot));
    mPublishedSnapshot = std::move(fresh);
    FreeRetiredSnapshots();
}

void MidiConfigManager::FreeRetiredSnapshots()
{
    // Every retired snapshot was replaced before this point; once no reader is counted, a
    // reader that starts later can only load the published one.
    if (mActiveReaders.load() == 0)
        mRetiredSnapshots.clear();
}

void MidiConfigManager::ReportAudioThreadFaults()
{
    const std::uint32_t count = mOutOfRangeLookups.exchange(0, std::memory_order_relaxed);
    if (count != 0)
        CLog::Instance()->Log("midi", CLog::kError, "out of range CC: ", count,
                              " controller look-ups with a number outside 0..129 or a channel outside 0..15");
}

} // namespace Quorvel::JuceQuorvelLib
