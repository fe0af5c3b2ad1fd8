#pragma once

#include <string>
#include <vector>

namespace Quorvel::tools {

// The sampled notes and velocity layers of the generated instrument, and the sfz texts that map
// them. The engine's controller numbers that the files bind are those the sample player sends.
struct SampleSet
{
    static constexpr int kLowestKey = 21;
    static constexpr int kHighestKey = 108;
    static constexpr int kNoteSpacing = 3;       // one sample every 3 semitones
    static constexpr int kReleaseSpacing = 6;    // one release sample every 6 semitones
    // Velocity each layer was rendered at. Between two of them the layers cross-fade linearly:
    // their samples are in phase, so the mix moves smoothly from one to the other.
    static constexpr int kLayerCount = 4;
    static constexpr int kLayerVelocity[kLayerCount] = {1, 40, 84, 127};
    static constexpr int kLightSpacing = 6;      // the light files keep every other sampled note
    // Low notes hold nothing worth keeping above 10 kHz: half the rate, half the memory.
    static constexpr int kLowRateTopKey = 59;
    static int SampleRate(int note) { return note <= kLowRateTopKey ? 22050 : 44100; }

    static std::vector<int> SampledNotes();
    static std::vector<int> ReleaseNotes();
    static std::string DirectFile(int note, int layer);   // relative to the sfz folder
    static std::string AcousticFile(int note, int layer);
    static std::string ReleaseFile(int note);
    static std::string PedalFile(bool down);
};

enum class SfzSound { Direct, Acoustic };

// Writes "HRLW_Direct_sound.sfz" or "HRLW_Acoustic_sounds.sfz" (light = the " Light.sfz" variant).
std::string MakeSfzText(SfzSound sound, bool light);
std::string SfzFileName(SfzSound sound, bool light);

} // namespace Quorvel::tools
