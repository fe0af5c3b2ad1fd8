#pragma once

#include <cstdint>
#include <vector>

namespace Quorvel::tools {

// What one generated sample file holds: interleaved frames.
struct RenderedSample
{
    int channels = 1;
    std::vector<float> frames;
    // Attack samples end in a loop (first and last frame, inclusive) that a held note repeats
    // while the player's envelope carries the decay on; -1 when the sample plays once.
    long loopStart = -1;
    long loopEnd = -1;
};

// A struck-string model of an electric grand: each note is a sum of inharmonic string partials
// (two slightly detuned strings per note, a fast "prompt" and a slow "aftersound" decay), shaped
// by a hammer whose contact gets shorter, so brighter, as velocity rises. Two pick-ups of the
// same strings are rendered: the direct one (a piezo bar under the strings: strong fundamental,
// a little saturation when hit hard) and the acoustic one (two microphones over the soundboard).
//
// One note is one excitation: the partials' frequencies, phases and detunings depend on the
// key only, so every pick-up and every velocity of a key hears the same strings in the same
// phase. The pick-ups and the velocity change only the partials' levels: direct and microphone
// sounds add without cancelling, and velocity layers cross-fade into each other smoothly.
// Every attack sample is levelled by its A-weighted loudness (so neighbouring keys agree). Its
// sustain is given back the way sample libraries do it, at a fraction of the memory: the sample
// holds the note's first moments and then a seamless loop, and the player's amplitude envelope
// (an exponential decay, EnvelopeDecay) carries the fall on for as long as the key is held. The
// stored sample is the heard note divided by that envelope, so the two together sound as the
// string would; within the loop every partial runs at a whole number of cycles per loop at a
// steady level, so the loop joins without a click.
// All randomness comes from seeds derived from the note, so output is identical on every run.
class PianoVoiceModel
{
public:
    explicit PianoVoiceModel(int sampleRate);

    RenderedSample RenderDirect(int midiNote, float velocity) const;
    RenderedSample RenderAcoustic(int midiNote, float velocity) const;
    // The damper falling back on the strings after key-up: the string's short ring lasts longer
    // in the bass. Rendered at full strength: the instrument scales it with the note's velocity.
    RenderedSample RenderRelease(int midiNote) const;
    // The sustain pedal mechanism: pressed (down = true) or released.
    RenderedSample RenderPedal(bool down) const;

    // Length in seconds of an attack sample of this note (its loop included).
    static double NoteDuration(int midiNote);
    // Seconds for a held note to fall 60 dB: long in the bass, shorter up the keyboard.
    static double SustainTime(int midiNote);
    // The player's envelope decay for this note: seconds to fall 80 dB (the sfz decay's reach).
    static double EnvelopeDecay(int midiNote);
    // Where an attack sample's loop begins and how long it is, in frames at `sampleRate`.
    static long LoopStartFrame(int midiNote, int sampleRate);
    static long LoopFrames(int midiNote, int sampleRate);
    // Seconds for a key's damper to silence its string (60 dB) after key-up: bass strings are
    // heavier and damp more slowly.
    static double DampingTime(int midiNote);
    // Level of an attack sample relative to the loudest one, in dB, for a velocity of 0..1.
    static double LevelDb(float velocity);
    // Level of a key's attack samples relative to the middle of the keyboard, in dB (A-weighted).
    static double KeyLevelDb(int midiNote);

private:
    enum class Pickup { Direct, MicLeft, MicRight };
    void AddStrings(std::vector<float>& out, int stride, int channel, int midiNote, float velocity,
                    Pickup pickup) const;
    // Gives an attack sample its loop and divides it by the player's envelope.
    void MakeLoop(RenderedSample& s, int midiNote) const;
    // Scales a rendered note so that the A-weighted RMS of its first 300 ms (channels mixed) is `rms`.
    void Level(RenderedSample& s, double rms) const;
    static void LimitPeak(RenderedSample& s);
    // From `from` (a fraction of the length) the sample fades to silence (one-shot samples).
    void FadeTail(RenderedSample& s, double from) const;

    int mSampleRate;
};

} // namespace Quorvel::tools
