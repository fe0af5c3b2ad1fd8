#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quorvel::sfz {

// One decoded sample file: planar float channels with silent padding on both sides, so that
// an interpolator may read a few frames before the start and past the end without checks.
struct SampleData
{
    static constexpr std::int64_t kPadding = 8;

    int channels = 0;
    std::int64_t frames = 0;
    double sampleRate = 0.0;
    std::int64_t fileLoopStart = -1; // first frame of the file's own loop, -1 when none
    std::int64_t fileLoopEnd = -1;   // last frame of that loop (inclusive)
    int rootKey = 60;                // the file's own root key (instrument chunk), 60 when none
    // 16-bit files stay 16-bit integers (half the memory of float); the player converts them
    // as it interpolates, scaling by kInt16Scale. Other files are held as float.
    static constexpr float kInt16Scale = 1.0f / 32768.0f;
    bool int16 = false;
    std::vector<float> storage;
    std::vector<std::int16_t> storage16;

    const float* Channel(int channel) const
    {
        return storage.data() + channel * (frames + 2 * kPadding) + kPadding;
    }
    const std::int16_t* Channel16(int channel) const
    {
        return storage16.data() + channel * (frames + 2 * kPadding) + kPadding;
    }
};

// The process-wide sample cache: every engine instance of the process shares one decoded copy
// of each file, keyed by its canonical path. Entries live as long as an instrument holds them.
// Used only off the audio thread (by Load); the audio thread reads SampleData it was handed.
class SampleCache
{
public:
    // Longest sample accepted, in frames (about 45 minutes at 48 kHz).
    static constexpr std::int64_t kMaxFrames = std::int64_t(1) << 27;

    static SampleCache& Instance();

    // The canonical key of a path (the path itself when it can't be resolved).
    static std::string KeyOf(const std::string& path);

    // Cached data of a key, or null.
    std::shared_ptr<const SampleData> Find(const std::string& key);

    // Stores freshly read data unless another thread stored the same key first; returns the
    // entry that the cache now holds.
    std::shared_ptr<const SampleData> Insert(const std::string& key, std::shared_ptr<const SampleData> data);

    // Reads a WAV, FLAC or other libsndfile file (mono or stereo). Throws std::runtime_error
    // with the reason.
    static std::shared_ptr<const SampleData> ReadFile(const std::string& path);

    // Files currently held by some instrument.
    std::size_t LiveEntries();

private:
    SampleCache() = default;

    std::mutex mMutex;
    std::unordered_map<std::string, std::weak_ptr<const SampleData>> mEntries;
};

} // namespace Quorvel::sfz
