#pragma once

#include "platform/sfz/SfzInstrument.h"
#include "platform/sfz/SfzVoice.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Quorvel::sfz {

// The running part of one engine instance: voices, controller values and MIDI handling for
// the instrument it was last handed.
//
// Threads: Process runs on the audio thread; SetController may run on any thread (values are
// atomics); OfferInstrument runs on the loading thread and hands the instrument over without
// a lock: Process picks it up at its next block. Nothing on the audio thread allocates or
// frees memory: replaced instruments are freed by the next OfferInstrument or the destructor.
class SfzSynth
{
public:
    // Engine controls that act directly (0..1 each).
    static constexpr int kCoarseControl = 281; // -12 .. +12 semitones
    static constexpr int kFineControl = 282;   // -1 .. +1 semitone
    static constexpr int kBendControl = 283;   // 0.5 centre; MIDI pitch bend writes it too
    static constexpr int kVolumeControl = 284; // -70 .. +12 dB

    // A voice stolen to make room fades out over this long instead of stopping dead.
    static constexpr float kStealFadeSeconds = 0.005f;

    // `voiceCount` is the polyphony; a reserve of further voices plays the fades of stolen ones.
    SfzSynth(int voiceCount, int maxVoicesPerEvent);
    ~SfzSynth();
    SfzSynth(const SfzSynth&) = delete;
    SfzSynth& operator=(const SfzSynth&) = delete;

    void SetSampleRate(double sampleRate) { mSampleRate.store(sampleRate, std::memory_order_relaxed); }
    void SetController(int id, float value);
    float Controller(int id) const { return mControllers[id].load(std::memory_order_relaxed); }

    // Takes ownership; the instrument plays from the next Process call.
    void OfferInstrument(std::unique_ptr<SfzInstrument> instrument);

    // Applies the packed MIDI words (status, data 1, data 2 in the low bytes; the high byte is
    // the word's frame offset in the block) and writes `frames` frames to the outputs.
    void Process(float* left, float* right, int frames, const std::uint32_t* words, int wordCount);

    // Sounding voices, not counting those fading out after a steal.
    int ActiveVoices() const;

private:
    void AdoptOffered();
    void HandleWord(std::uint32_t word);
    void NoteOn(int channel, int key, int velocity);
    void NoteOff(int channel, int key);
    void ControlChange(int channel, int controller, int value);
    void SustainReleased();
    void TriggerRelease(int channel, int key);
    bool Matches(const PreparedRegion& region, std::uint32_t index, int channel, int key, int velocity);
    void StartVoice(const PreparedRegion& region, int key, int velocity, float heldSeconds);
    // Whether the region's amplitude (with its controllers now) is zero.
    bool IsSilent(const PreparedRegion& region) const;
    SfzVoice* FindVoice();
    void Render(float* left, float* right, int frames);
    void UpdateContext();
    // Copies the controllers the voices read, and moves the context's version on if any moved.
    void SnapshotControllers();
    float NextRandom();

    std::vector<SfzVoice> mVoices; // the polyphony and the fading reserve after it
    // Indices of the voices that may sound, ascending (the order the voices add up in): a block
    // visits these rather than every voice of the pool, whose states lie far apart. Reserved
    // for the whole pool, so starting a voice never allocates.
    std::vector<std::uint32_t> mSounding;
    int mPolyphony;
    int mMaxVoicesPerEvent;
    std::array<std::atomic<float>, kControllerCount> mControllers;
    // The audio thread's copy: every voice of a block reads the same values. Every store to
    // mControllers raises the flag after it, so the copy is taken again only after a change.
    std::array<float, kControllerCount> mControllerSnapshot{};
    std::atomic<bool> mControllersMoved{true};
    void StoreController(int id, float value)
    {
        mControllers[static_cast<std::size_t>(id)].store(value, std::memory_order_relaxed);
        mControllersMoved.store(true, std::memory_order_release);
    }

    // Instrument hand-over.
    std::atomic<SfzInstrument*> mOffered{nullptr};
    static constexpr int kRetiredSlots = 4;
    std::array<std::atomic<SfzInstrument*>, kRetiredSlots> mRetired{};
    SfzInstrument* mCurrent = nullptr;

    std::atomic<double> mSampleRate{48000.0};
    std::unique_ptr<SfzVoiceScratch> mScratch;
    RenderContext mContext;
    float mMasterGain = 1.0f;
    bool mRenderedVoices = false; // within the current Process call

    // Audio-thread state.
    std::array<bool, 128> mKeyDown{};
    std::array<int, 128> mKeyVelocity{};
    std::array<std::uint64_t, 128> mKeyOnFrame{};
    std::array<bool, 128> mReleasePending{}; // key went up under the pedal
    std::array<int, 128> mKeyChannel{};
    std::array<std::uint8_t, 128> mMidiControllers{};
    bool mSustainDown = false;
    std::uint64_t mFrameCounter = 0;
    std::uint64_t mVoiceCounter = 0;
    std::uint32_t mEventCounter = 0;
    int mVoicesThisEvent = 0;
    float mEventRandom = 0.0f;
    std::uint32_t mRandomState = 0x9E3779B9u;
};

} // namespace Quorvel::sfz
