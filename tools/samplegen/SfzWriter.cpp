#include "tools/samplegen/SfzWriter.h"

#include "tools/samplegen/PianoVoiceModel.h"

#include <cmath>
#include <iomanip>

#include <sstream>

namespace Quorvel::tools {

std::vector<int> SampleSet::SampledNotes()
{
    std::vector<int> notes;
    for (int n = kLowestKey; n <= kHighestKey; n += kNoteSpacing)
        notes.push_back(n);
    return notes;
}

std::vector<int> SampleSet::ReleaseNotes()
{
    std::vector<int> notes;
    for (int n = kLowestKey; n <= kHighestKey; n += kReleaseSpacing)
        notes.push_back(n);
    return notes;
}

std::string SampleSet::DirectFile(int note, int layer)
{
    return "samples/direct/d" + std::to_string(note) + "_v" + std::to_string(layer + 1) + ".flac";
}

std::string SampleSet::AcousticFile(int note, int layer)
{
    return "samples/acoustic/a" + std::to_string(note) + "_v" + std::to_string(layer + 1) + ".flac";
}

std::string SampleSet::ReleaseFile(int note)
{
    return "samples/release/r" + std::to_string(note) + ".flac";
}

std::string SampleSet::PedalFile(bool down)
{
    return down ? "samples/pedal/pedal_down.flac" : "samples/pedal/pedal_up.flac";
}

std::string SfzFileName(SfzSound sound, bool light)
{
    const std::string stem = sound == SfzSound::Direct ? "HRLW_Direct_sound" : "HRLW_Acoustic_sounds";
    return stem + (light ? " Light.sfz" : ".sfz");
}

namespace {

// Controls shared by both sounds. Every binding leaves the sound natural at controller value 0,
// which is what the player sends for a parameter nobody has touched.
void WriteGlobal(std::ostringstream& s, SfzSound sound)
{
    s << "<control>\n"
         "// Open filter until the player sends its first values (20 Hz * 2^(0.9966 * 10)).\n"
         "set_hdcc258=0.9966\n"
      << (sound == SfzSound::Acoustic ? "set_hdcc302=1\nset_hdcc303=0.5\n" : "")
      << "\n<global>\n"
         "// Amplitude envelope: attack, decay/sustain reduction, release (Env Attack / Env Release),\n"
         "// and the string's natural ring after key-up.\n"
         "ampeg_attack=0.001 ampeg_attack_oncc263=2\n"
         "// A held note decays over its sample's loop: each region sets its decay (80 dB), AmpSustain\n"
         "// raises the level it settles at.\n"
         "ampeg_decay=0 ampeg_decay_oncc264=20 ampeg_sustain=0 ampeg_sustain_oncc265=100\n"
         "ampeg_release=0.3 ampeg_release_oncc266=4 ampeg_release_oncc301=3\n"
         "// Dynamics: how much velocity changes loudness within a layer.\n"
         "amp_veltrack=35 amp_veltrack_oncc262=65\n"
         "// Filter 1 (low-pass, its cutoff spans 120 semitones above 20 Hz) and its envelope.\n"
         "fil_type=lpf_2p cutoff=20 cutoff_oncc258=12000 resonance_oncc259=18 fil_veltrack_oncc279=2400\n"
         "fileg_attack_oncc267=2 fileg_decay_oncc268=4 fileg_sustain=100 fileg_sustain_oncc269=-100\n"
         "fileg_release_oncc270=4 fileg_depth_oncc271=2400\n"
         "// Filter 2 (high-pass: fully open at 20 Hz).\n"
         "fil2_type=hpf_2p cutoff2=20 cutoff2_oncc290=12000 resonance2_oncc291=18 fil2_veltrack_oncc292=2400\n"
         "// Tremolo (amplitude LFO) and vibrato (pitch LFO).\n"
         "amplfo_depth_oncc260=6 amplfo_freq_oncc261=10\n"
         "pitchlfo_depth_oncc285=50 pitchlfo_freq=0.1 pitchlfo_freq_oncc286=9.9\n"
         "// Three EQ bands: frequency and boost.\n"
         "eq1_freq=80 eq1_freq_oncc272=920 eq1_gain_oncc275=12\n"
         "eq2_freq=400 eq2_freq_oncc273=3600 eq2_gain_oncc276=12\n"
         "eq3_freq=2000 eq3_freq_oncc274=14000 eq3_gain_oncc277=12\n"
         "// Timbre shift: brighter and leaner as it rises.\n"
         "eq3_gain_oncc287=9 eq1_gain_oncc287=-4\n"
         "// Random pitch per note, in cents.\n"
         "pitch_random_oncc278=40\n";
}

// Seconds as the sfz text holds them.
std::string Seconds(double s)
{
    std::ostringstream t;
    t << std::fixed << std::setprecision(2) << s;
    return t.str();
}

void WriteAttackRegions(std::ostringstream& s, SfzSound sound, bool light)
{
    const auto notes = SampleSet::SampledNotes();
    const int step = light ? SampleSet::kLightSpacing / SampleSet::kNoteSpacing : 1;
    const int* v = SampleSet::kLayerVelocity;
    const int last = SampleSet::kLayerCount - 1;
    for (int layer = 0; layer <= last; ++layer) {
        // Each layer fades in from the one below and out towards the one above; at its own
        // velocity it plays alone. The light variant keeps every layer (on half the notes), so a
        // note sounds as loud and as bright before the full set has loaded as after.
        s << "\n<group> trigger=attack";
        s << " lovel=" << (layer == 0 ? 1 : v[layer - 1] + 1) << " hivel=" << (layer == last ? 127 : v[layer + 1] - 1);
        if (layer > 0)
            s << " xfin_lovel=" << v[layer - 1] << " xfin_hivel=" << v[layer];
        if (layer < last)
            s << " xfout_lovel=" << v[layer] << " xfout_hivel=" << v[layer + 1];
        s << " xf_velcurve=gain";
        s << (sound == SfzSound::Acoustic ? " volume=-20 volume_oncc302=20 width=0 width_oncc303=100" : "") << "\n";
        for (size_t i = 0; i < notes.size(); i += step) {
            const int note = notes[i];
            const int reach = light ? SampleSet::kLightSpacing : SampleSet::kNoteSpacing;
            const int lokey = i == 0 ? SampleSet::kLowestKey : note - reach / 2;
            const int hikey = i + step >= notes.size() ? SampleSet::kHighestKey : note + (reach - 1) / 2;
            // Detune spreads neighbouring zones apart, like a piano drifting out of tune.
            const int detune = (i / step) % 2 == 0 ? 8 : -8;
            // The damper silences a bass string more slowly than a treble one.
            s << "<region> sample="
              << (sound == SfzSound::Direct ? SampleSet::DirectFile(note, layer) : SampleSet::AcousticFile(note, layer))
              << " lokey=" << lokey << " hikey=" << hikey << " pitch_keycenter=" << note
              << " pitch_oncc305=" << detune << " ampeg_release=" << Seconds(PianoVoiceModel::DampingTime(note));
            // The loop the sample ends in, and the envelope's fall that carries the note over it.
            const int rate = SampleSet::SampleRate(note);
            const long loopStart = PianoVoiceModel::LoopStartFrame(note, rate);
            s << " loop_mode=loop_continuous loop_start=" << loopStart
              << " loop_end=" << loopStart + PianoVoiceModel::LoopFrames(note, rate) - 1
              << " ampeg_decay=" << Seconds(PianoVoiceModel::EnvelopeDecay(note)) << "\n";
        }
    }
}

void WriteReleaseAndPedal(std::ostringstream& s)
{
    s << "\n// Key-off: the damper landing on the strings (Key Release sets its level), following the\n"
         "// note's own level over velocity and well under it.\n"
         "<group> trigger=release amplitude=0 amplitude_oncc300=100 rt_decay=3 amp_veltrack=100 ampeg_release=0.2";
    for (int v : SampleSet::kLayerVelocity)
        s << " amp_velcurve_" << v << "=" << std::fixed << std::setprecision(3)
          << std::pow(10.0, PianoVoiceModel::LevelDb(float(v) / 127.0f) / 20.0);
    s << "\n";
    const auto notes = SampleSet::ReleaseNotes();
    for (size_t i = 0; i < notes.size(); ++i) {
        const int note = notes[i];
        const int lokey = i == 0 ? SampleSet::kLowestKey : note - SampleSet::kReleaseSpacing / 2;
        const int hikey = i + 1 == notes.size() ? SampleSet::kHighestKey : note + SampleSet::kReleaseSpacing / 2 - 1;
        s << "<region> sample=" << SampleSet::ReleaseFile(note) << " lokey=" << lokey << " hikey=" << hikey
          << " pitch_keycenter=" << note << " pitch_keytrack=0\n";
    }
    s << "\n// The sustain pedal's mechanism (Sustain Pedal Noise sets its level).\n"
         "<group> lokey=-1 hikey=-1 amplitude=0 amplitude_oncc304=100 amp_veltrack=0\n"
         "<region> sample=" << SampleSet::PedalFile(true) << " on_locc64=64 on_hicc64=127\n"
         "<region> sample=" << SampleSet::PedalFile(false) << " on_locc64=0 on_hicc64=63\n";
}

} // namespace

std::string MakeSfzText(SfzSound sound, bool light)
{
    std::ostringstream s;
    s << "// Harlowe " << (sound == SfzSound::Direct ? "direct pick-up sound" : "acoustic sound (two microphones)")
      << (light ? ", light variant" : "") << ".\n// Generated by harlowe-samplegen: edit the generator, not this file.\n\n";
    WriteGlobal(s, sound);
    WriteAttackRegions(s, sound, light);
    WriteReleaseAndPedal(s);
    return s.str();
}

} // namespace Quorvel::tools
