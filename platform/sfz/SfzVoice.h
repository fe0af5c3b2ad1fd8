#pragma once

#include "platform/sfz/SfzEnvelope.h"
#include "platform/sfz/SfzFilters.h"
#include "platform/sfz/SfzInstrument.h"
#include "platform/sfz/SfzVoiceKernels.h"

#include <atomic>
#include <cstdint>

namespace Quorvel::sfz {

// What starts a voice, beyond its region.
struct NoteStart
{
    int key = 60;
    int velocity = 127;
    std::uint64_t age = 0;         // start order, for stealing
    std::uint32_t event = 0;       // the event that started it (off_by spares its siblings)
    float random[3] = {0, 0, 0};   // -1..1, for pitch, filter and amplitude randomness
    float heldSeconds = 0.0f;      // release triggers: how long the key was held
};

struct SfzVoiceScratch;

// The state every voice reads while rendering one block.
struct RenderContext
{
    // The work buffers of a control period: one voice renders at a time, so every voice of a
    // synth shares one set, which stays in the cache from voice to voice.
    SfzVoiceScratch* scratch = nullptr;
    const float* controllers = nullptr; // kControllerCount values 0..1
    // Moves on whenever any of `controllers` changed: a voice sums its controller modulations
    // again only then.
    std::uint64_t controllerVersion = 0;
    float sampleRate = 48000.0f;
    // From the same copy of the controllers: they move only with `controllerVersion`.
    float bend = 0.0f;        // -1 .. 1
    float engineCents = 0.0f; // coarse + fine controls
};

// One sounding region: sample reader with cubic interpolation, amplitude and filter envelopes,
// two filters, three EQ bands and three LFOs. Every method runs on the audio thread and
// allocates nothing.
class SfzVoice
{
public:
    // Modulation is re-evaluated every this many frames; gains are ramped in between.
    static constexpr int kControlFrames = 32;
    // A voice with nothing moving (no modulation, filter envelope at rest, no filter fading)
    // renders up to this many frames as one period: at 44.1 kHz a whole internal block of 44
    // rather than 32 + 12, at 96 kHz 64 + 32 rather than three periods.
    static constexpr int kQuietFrames = 64;
    // A filter stage that leaves or enters neutral fades over this many frames (21 ms at 48 kHz):
    // long enough that the phase shift of a cutoff near the signal blends in without a step.
    static constexpr int kFilterFadeFrames = 1024;

    void Start(const PreparedRegion& region, const NoteStart& note, const RenderContext& context);

    // The key went up (and the pedal does not hold it). `extraSeconds` lengthens the release
    // while a half-down pedal damps the strings only partly; calling again with less extra
    // speeds a running release up (never slows it down).
    void NoteOff(float extraSeconds = 0.0f);
    // Release with the region's own time, or a given time (off_by fast, all notes off).
    void Release(float seconds = -1.0f);
    void Kill() { mRegion = nullptr; }
    // Ends the voice within `frames` output frames along a linear fade, whatever its envelope
    // does: a stolen voice must make room without a click.
    void FadeOut(int frames);

    bool IsActive() const { return mRegion != nullptr; }
    bool IsFadingOut() const { return mFadeStep > 0.0f; }
    float FadeGain() const { return mFadeGain; }
    bool IsReleased() const { return mAmpEnvelope.IsReleased(); }
    const PreparedRegion* Region() const { return mRegion; }
    int Key() const { return mKey; }
    std::uint64_t Age() const { return mAge; }
    std::uint32_t Event() const { return mEvent; }

    // Set while the sustain pedal holds (or, half down, damps) a voice whose key is up.
    bool sustained = false;

    // Adds `frames` frames to left and right. The voice ends itself when its sound has ended.
    void Render(float* left, float* right, int frames, const RenderContext& context);

private:
    float Mod(ModTarget target) const { return mMods[static_cast<std::size_t>(target)]; }
    // Sums every target's controller modulations, when the controllers moved since it last did.
    void UpdateMods(const RenderContext& context, bool always);
    void UpdateControl(const RenderContext& context, int frames);
    // Whether the next control update would take the quiet path and nothing inside a longer
    // period could change what it computes.
    bool IsQuiet(const RenderContext& context) const;
    // Whether the next control update has nothing to compute but the clocks.
    bool QuietControl(const RenderContext& context) const;
    // Moves LFO `index` (amplitude, pitch, filter) on by `period` seconds.
    void AdvanceLfo(int index, float frequency, double period);
    int ReadSamples(int frames);
    template <typename T>
    int ReadFrom(const T* left, const T* right, bool stereo, float scale, int frames);
    void RunFilters(int frames, bool stereo);
    // The active EQ bands, in band order.
    void RunEq(int frames, bool stereo);
    bool RunFilterChain(int frames, bool stereo);

    // Chosen as the voice is made, off the audio thread.
    const SfzVoiceKernels* mKernels = &ActiveSfzVoiceKernels();
    const PreparedRegion* mRegion = nullptr;
    int mKey = 0;
    int mVelocity = 0;
    std::uint64_t mAge = 0;
    std::uint32_t mEvent = 0;
    bool mLooping = false;
    float mFadeGain = 1.0f; // FadeOut: the gain now and its fall per frame (0: no fade)
    float mFadeStep = 0.0f;

    double mPosition = 0.0;
    double mStep = 1.0;
    double mRatio = 1.0; // sample rate / output rate
    std::int64_t mDelayFrames = 0;

    float mStaticCents = 0.0f;
    // Last exponents of the control period's powers and their values.
    float mLastCents = 0.0f;
    float mLastVolumeDb = 0.0f;
    float mVolumeGain = 1.0f;
    float mLastFilterExponent[2] = {};
    float mCutoff[2] = {};
    float mStaticGain = 1.0f;
    float mFilterCents[2] = {0, 0};
    float mVelocityNorm = 0.0f;

    float mGainL = 0.0f, mGainR = 0.0f; // at the end of the last control period
    float mTargetL = 0.0f, mTargetR = 0.0f;
    float mWidth = 1.0f;
    bool mFirstControl = true;
    // What the last full control update read besides the controllers: unchanged, with the LFOs
    // and the filter envelope held at zero depth, the next one has nothing to compute.
    bool mLfosQuiet = false;
    bool mFilterEnvQuiet = false;
    float mLastFilterEnvLevel = 0.0f;
    // The LFOs' clocks, side by side: a quiet control period reads only these (and the flags
    // above), not the opcodes or the modulation sums. Amplitude, pitch, filter.
    bool mHasLfo[3] = {false, false, false};
    float mLfoDelay[3] = {0, 0, 0};
    float mLfoFrequency[3] = {0, 0, 0}; // as the last full update computed it
    double mLfoPhase[3] = {0, 0, 0};
    double mSecondsPlayed = 0.0;

    SfzEnvelope mAmpEnvelope;
    SfzEnvelope mFilterEnvelope;
    float mFilterEnvLevel = 0.0f;
    SfzVoiceFilter mFilters[2];
    SfzVoiceFilter::State mFilterStates[2][2]; // [filter][channel]
    bool mFilterNeutral[2] = {false, false};    // as last configured
    float mFilterSettings[2][2] = {};           // last cutoff and resonance per filter
    float mFilterFade[2] = {0, 0};              // 0: left out, 1: fully heard; moves linearly
    SfzEqBand mEq[3];
    SfzEqBand::State mEqStates[3][2];
    float mEqSettings[3][3] = {}; // last frequency, bandwidth, gain per band
    bool mEqActive[3] = {false, false, false};

    // The region's opcodes that every control period reads, copied at the start: a description
    // holds every opcode, and reading a few from each sounding voice's would miss the cache.
    struct PeriodOpcodes
    {
        float bendUp = 0, bendDown = 0, volume = 0, amplitude = 100, pan = 0, width = 100, filegDepth = 0;
        LFODescription amplfo, pitchlfo, fillfo;
        FilterDescription filters[2];
        EQDescription eqs[3];
    };
    PeriodOpcodes mOpcodes;

    float mMods[static_cast<std::size_t>(ModTarget::Count)] = {};
    std::uint64_t mModsVersion = 0;

    // The context's scratch while Render runs.
    float* mBufferL = nullptr;
    float* mBufferR = nullptr;
    float* mEnvelope = nullptr;
    float* mDryL = nullptr;
    float* mDryR = nullptr;
};

struct SfzVoiceScratch
{
    alignas(64) float left[SfzVoice::kQuietFrames];
    alignas(64) float right[SfzVoice::kQuietFrames];
    alignas(64) float envelope[SfzVoice::kQuietFrames];
    alignas(64) float dryLeft[SfzVoice::kQuietFrames];
    alignas(64) float dryRight[SfzVoice::kQuietFrames];
};

} // namespace Quorvel::sfz
