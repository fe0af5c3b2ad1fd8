#pragma once

#include <cstdint>

namespace Quorvel::sfz {
class SfzSynth;
}

// The sfz engine as the sample players drive it: a handle per instance and the handful of
// operations below. The layout and signatures are those of a platform SDK, so that another sfz
// engine offering the same operations can replace this one without touching its callers.
//
// Threads: Load runs on the caller's thread (usually a loader thread) and may take as long as
// reading the samples takes; SetParameter and Process run on the audio thread and neither
// allocate nor lock. The caller must not run Load and Process of one instance at the same
// time unless it accepts that the new instrument starts at the next Process call (the engine
// hands it over lock-free). SetDSPSettings may run at any time.
//
// Controls (SetParameter ids, values 0..1): 0..127 are MIDI controllers, 128..511 further
// controllers; sfz files bind any of them through `*_onccN`. These act directly as well:
// 281 coarse tune (-12 .. +12 semitones, 0.5 centre), 282 fine tune (-1 .. +1 semitone),
// 283 pitch bend (0.5 centre, range from bend_up/bend_down), 284 volume (-70 .. +12 dB).
class SFZPlayerV31
{
public:
    // `event` is 0 when one of the engine's own threads starts and 1 when it ends.
    using ThreadCallback = void (*)(int event, void* user);

    // One callback for the whole process; the last registration wins.
    static void SetThreadCallback(ThreadCallback callback, void* user);

    // `voices`: polyphony (0 gives null). `maxVoicesPerEvent` caps how many regions a single
    // note or controller event may start, so a file stacking thousands of regions on one key
    // can't take every voice at once.
    static SFZPlayerV31* Create(int voices, int maxBlockFrames, int maxVoicesPerEvent);
    static void Destroy(SFZPlayerV31* handle);

    // `flags` is reserved (0).
    static void SetDSPSettings(SFZPlayerV31* handle, int blockFrames, int flags, double sampleRate);

    // Parses the sfz file and reads its samples. On failure the reason goes to the log and
    // the previous instrument stays.
    static bool Load(SFZPlayerV31* handle, const char* path);

    // `channel` -1 addresses the whole instance. Ids outside 0..511 are ignored.
    static void SetParameter(SFZPlayerV31* handle, int channel, int id, double value);

    // `words`: packed MIDI messages, status in bits 0-7, data 1 in 8-15, data 2 in 16-23 and the
    // frame offset in the block in 24-31. Writes `frames` frames to both outputs. Renders nothing
    // and returns false when `frames` is not a multiple of 4.
    static bool Process(SFZPlayerV31* handle, float* left, float* right, int frames, const std::uint32_t* words,
                        int wordCount);

    // For tests and diagnostics: voices sounding after the last Process call.
    static int ActiveVoices(const SFZPlayerV31* handle);

    ~SFZPlayerV31();
    SFZPlayerV31(const SFZPlayerV31&) = delete;
    SFZPlayerV31& operator=(const SFZPlayerV31&) = delete;

private:
    SFZPlayerV31(int voices, int maxVoicesPerEvent);

    Quorvel::sfz::SfzSynth* mSynth;
};
