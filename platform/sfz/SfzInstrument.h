#pragma once

#include "platform/sfz/SampleCache.h"
#include "platform/sfz/SfzDescription.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::sfz {

// A region ready to play: its description, its sample and the values derived once at load.
struct PreparedRegion
{
    const RegionDescription* description = nullptr;
    const SampleData* sample = nullptr;
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0; // one past the last frame played
    bool looping = false;      // continuous or sustain loop
    bool loopOnlyWhileHeld = false;
    bool oneShot = false;
    std::int64_t loopStart = 0, loopEnd = 0; // loopEnd is one past the loop's last frame
    std::array<float, 128> velocityCurve{};   // amp_velcurve or the default square law
    bool hasFilter[2] = {false, false};
    bool hasEq = false;
    bool hasPitchLfo = false, hasAmpLfo = false, hasFilLfo = false;
    // Modulations of one target, for the per-block sums.
    std::array<std::vector<CCModulation>, static_cast<std::size_t>(ModTarget::Count)> modsByTarget;
};

// A loaded instrument: descriptions, samples (shared through the cache) and look-up tables by
// key and controller. Immutable once built, except the round-robin counters that the audio
// thread advances.
class SfzInstrument
{
public:
    using ThreadNotifier = std::function<void(int event)>;

    // Parses the file and reads every sample. Throws SfzError or std::runtime_error. Samples
    // not already cached are read by the calling thread and a few worker threads; `notifier`
    // runs on each worker with 0 when it starts and 1 when it ends (never on the caller).
    static std::unique_ptr<SfzInstrument> Load(const std::string& path, const ThreadNotifier& notifier);

    const InstrumentDescription& Description() const { return mDescription; }
    const std::vector<PreparedRegion>& Regions() const { return mRegions; }
    const std::vector<std::uint32_t>& NoteRegions(int key) const { return mNoteRegions[key]; }
    const std::vector<std::uint32_t>& ReleaseRegions(int key) const { return mReleaseRegions[key]; }
    const std::vector<std::uint32_t>& ControllerRegions() const { return mControllerRegions; }
    std::vector<int>& SequenceCounters() { return mSequenceCounters; }
    std::size_t SampleCount() const { return mSamples.size(); }

private:
    SfzInstrument() = default;
    void Prepare();

    InstrumentDescription mDescription;
    std::vector<std::shared_ptr<const SampleData>> mSamples;
    std::vector<PreparedRegion> mRegions;
    std::array<std::vector<std::uint32_t>, 128> mNoteRegions;    // attack, first, legato
    std::array<std::vector<std::uint32_t>, 128> mReleaseRegions; // release, release_key
    std::vector<std::uint32_t> mControllerRegions;              // with on_locc/on_hicc
    std::vector<int> mSequenceCounters;
};

} // namespace Quorvel::sfz
