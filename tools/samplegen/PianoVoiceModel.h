#pragma once

#include <cstdint>
#include <vector>

namespace Quorvel::tools {

// What one generated sample file holds: interleaved frames.
struct RenderedSample
{
    int channels = 1;
    std::vector<float> frames;
};

// A struck-string model of an electric grand: each note is a sum of inharmonic string partials
// (two slightly detuned strings per note, a fast "prompt" and a slow "aftersound" decay), shaped
// by a hammer whose contact gets shorter, so brighter, as velocity rises. Two pick-ups of the
// same strings are rendered: the direct one (a piezo bar under the strings: strong fundamental,
// a little saturation when hit hard) and the acoustic one (two microphones over the soundboard).
// All randomness comes from seeds derived from the note, so output is identical on every run.
class PianoVoiceModel
{
public:
    explicit PianoVoiceModel(int sampleRate);

    RenderedSample RenderDirect(int midiNote, float velocity) const;
    RenderedSample RenderAcoustic(int midiNote, float velocity) const;
    // The damper falling back on the strings after key-up.
    RenderedSample RenderRelease(int midiNote) const;
    // The sustain pedal mechanism: pressed (down = true) or released.
    RenderedSample RenderPedal(bool down) const;

    // Length in seconds of an attack sample of this note.
    static double NoteDuration(int midiNote);

private:
    enum class Pickup { Direct, MicLeft, MicRight };
    void AddStrings(std::vector<float>& out, int stride, int channel, int midiNote, float velocity,
                    Pickup pickup, uint32_t seed) const;

    int mSampleRate;
};

} // namespace Quorvel::tools
