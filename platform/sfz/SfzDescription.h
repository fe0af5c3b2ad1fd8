#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Plain records that the sfz parser fills. Nothing here runs on the audio thread; the synth
// reads these records once a load has finished and never changes them.
namespace Quorvel::sfz {

// Extended controllers: MIDI CCs 0..127 plus engine controls up to 511.
constexpr int kControllerCount = 512;
constexpr int kSustainController = 64;

// What a `*_onccN` opcode moves. Each target is additive in the unit of its base opcode:
// volume dB, amplitude %, pan/width %, pitch cents, cutoff cents, resonance dB, EQ gain dB,
// EQ frequency Hz, EQ bandwidth octaves, envelope times seconds, sustain %, veltrack %,
// LFO depth (dB for the amplitude LFO, cents otherwise) and LFO frequency Hz.
enum class ModTarget : std::uint8_t
{
    Volume,
    Amplitude,
    Pan,
    Width,
    Pitch,
    PitchRandom,
    Cutoff,
    Resonance,
    Cutoff2,
    Resonance2,
    FilVeltrack,
    Fil2Veltrack,
    AmpVeltrack,
    Eq1Gain, Eq2Gain, Eq3Gain,
    Eq1Freq, Eq2Freq, Eq3Freq,
    Eq1Bw, Eq2Bw, Eq3Bw,
    AmpegDelay, AmpegAttack, AmpegHold, AmpegDecay, AmpegSustain, AmpegRelease,
    FilegDelay, FilegAttack, FilegHold, FilegDecay, FilegSustain, FilegRelease, FilegDepth,
    AmplfoDepth, AmplfoFreq,
    PitchlfoDepth, PitchlfoFreq,
    FillfoDepth, FillfoFreq,
    Count
};

struct CCModulation
{
    ModTarget target = ModTarget::Volume;
    std::uint16_t controller = 0;
    float depth = 0.0f; // reached when the controller is at 1
};

enum class TriggerMode : std::uint8_t
{
    Attack,
    Release,    // on note-off, deferred while the sustain pedal holds the note
    ReleaseKey, // on note-off, whatever the pedal does
    First,      // only when no other key is down
    Legato      // only when another key is down
};

enum class LoopMode : std::uint8_t
{
    Unset, // take the sample file's loop when it has one
    NoLoop,
    OneShot,
    Continuous,
    Sustain
};

enum class OffMode : std::uint8_t
{
    Fast,
    Normal
};

enum class FilterType : std::uint8_t
{
    None,
    Lowpass1,
    Highpass1,
    Lowpass2,
    Highpass2,
    Bandpass2,
    Bandreject2
};

enum class CrossfadeCurve : std::uint8_t
{
    Power,
    Gain
};

// Delay-attack-hold-decay-sustain-release envelope. Times in seconds, sustain and start in %.
struct EGDescription
{
    float delay = 0.0f;
    float start = 0.0f;
    float attack = 0.0f;
    float hold = 0.0f;
    float decay = 0.0f;
    float sustain = 100.0f;
    float release = 0.0f;
    // Velocity modulation: added in full at velocity 127.
    float vel2delay = 0.0f;
    float vel2attack = 0.0f;
    float vel2hold = 0.0f;
    float vel2decay = 0.0f;
    float vel2sustain = 0.0f;
    float vel2release = 0.0f;
    float depth = 0.0f; // filter envelope only: cents at full level
};

struct FilterDescription
{
    FilterType type = FilterType::None;
    float cutoff = -1.0f;  // Hz; negative: no filter
    float resonance = 0.0f; // dB
    float keytrack = 0.0f;  // cents per key
    int keycenter = 60;
    float veltrack = 0.0f; // cents at velocity 127
    float random = 0.0f;   // cents
};

struct EQDescription
{
    float frequency = 0.0f; // Hz
    float bandwidth = 1.0f; // octaves
    float gain = 0.0f;      // dB
    float vel2gain = 0.0f;
    float vel2freq = 0.0f;
};

struct LFODescription
{
    float frequency = 0.0f; // Hz
    float depth = 0.0f;
    float delay = 0.0f; // s
    float fade = 0.0f;  // s
};

struct RegionDescription
{
    // Where it was declared, for messages.
    std::string file;
    int line = 0;

    std::string sample;     // as written, with default_path applied
    std::string samplePath; // resolved inside the instrument's folder

    // Key and velocity map.
    int lokey = 0, hikey = 127;
    int lovel = 1, hivel = 127;
    int lochan = 1, hichan = 16;
    float lorand = 0.0f, hirand = 1.0f;
    int seqLength = 1, seqPosition = 1;
    std::vector<std::array<std::int16_t, 3>> ccConditions;   // controller, lo, hi (0..127)
    std::vector<std::array<std::int16_t, 3>> ccTriggers;     // on_locc / on_hicc
    TriggerMode trigger = TriggerMode::Attack;

    // Pitch.
    // pitch_keycenter=sample: the sample file's own root key (60 when it has none), set once the
    // sample is read.
    static constexpr int kKeycenterFromSample = -1;
    int pitchKeycenter = 60;
    float pitchKeytrack = 100.0f; // cents per key
    float tune = 0.0f;            // cents
    int transpose = 0;            // semitones
    float pitchVeltrack = 0.0f;   // cents at velocity 127
    float pitchRandom = 0.0f;     // cents
    float bendUp = 200.0f, bendDown = -200.0f;

    // Amplitude.
    float volume = 0.0f;      // dB
    float amplitude = 100.0f; // %
    float pan = 0.0f;         // -100 .. 100
    float width = 100.0f;     // stereo samples: 0 mono .. 100 as recorded
    float ampVeltrack = 100.0f;
    std::vector<std::pair<int, float>> ampVelcurve; // velocity → gain 0..1
    float rtDecay = 0.0f;                           // dB per second held, release triggers
    float ampRandom = 0.0f;                         // dB

    // Crossfades.
    int xfinLovel = 0, xfinHivel = 0, xfoutLovel = 127, xfoutHivel = 127;
    int xfinLokey = 0, xfinHikey = 0, xfoutLokey = 127, xfoutHikey = 127;
    CrossfadeCurve xfVelcurve = CrossfadeCurve::Power;
    CrossfadeCurve xfKeycurve = CrossfadeCurve::Power;

    // Sample playback.
    LoopMode loopMode = LoopMode::Unset;
    std::int64_t loopStart = -1, loopEnd = -1; // frames; -1: from the file or the whole sample
    std::int64_t offset = 0;
    std::int64_t end = -1; // last frame played; -1: the sample's end
    float delay = 0.0f;    // s

    // Voice groups.
    std::int64_t group = 0;
    std::int64_t offBy = 0;
    OffMode offMode = OffMode::Fast;

    EGDescription ampeg;
    EGDescription fileg;
    std::array<FilterDescription, 2> filters;
    std::array<EQDescription, 3> eqs{EQDescription{50.0f}, EQDescription{500.0f}, EQDescription{5000.0f}};
    LFODescription amplfo, pitchlfo, fillfo;

    std::vector<CCModulation> modulations;
};

struct InstrumentDescription
{
    std::string rootFile;
    std::vector<RegionDescription> regions;
    std::vector<std::pair<int, float>> initialControllers; // set_ccN, 0..1
    std::vector<std::string> warnings;                       // each reported once
    std::size_t generatorRegions = 0; // regions left out because they play a generator ("*sine")
};

} // namespace Quorvel::sfz
