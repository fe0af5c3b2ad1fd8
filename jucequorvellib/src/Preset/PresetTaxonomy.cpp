#include "jucequorvellib/src/Preset/PresetTaxonomy.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib {

const TaxonomyTable kInstrumentTypes = {
    {"Bass", {"Bass Line", "Hard Bass", "Plucked Bass", "Soft Bass", "Sub Bass"}},
    {"Brass & Winds",
     {"Brass Acoustic", "Brass Hybrid", "Brass Synth", "Winds Acoustic", "Winds Hybrid", "Winds Synth"}},
    {"Custom", {}},
    {"Drums",
     {"Clap", "Cowbell", "Cymbal", "High Hat", "Kick", "Drum Kit", "Snare", "Tom", "Percussion", "Creative Drums",
      "Drum Loop"}},
    {"Electric Piano", {"Clavinet", "Classic EP", "Creative EP", "Digital Piano"}},
    {"Keys",
     {"Classic Synth Keys", "Lofi Keys", "Evolving Keys", "Percussive Keys", "Plucked Keys", "Bells", "Mallets"}},
    {"Lead",
     {"Solo Lead", "Poly Lead", "Big Lead", "Hard Lead", "Soft Lead", "Percussive Lead", "Plucked Lead",
      "Dirty Lead", "Synced Lead"}},
    {"Organ", {"Combo Organ", "Synth Organ", "Tonewheel Organ", "Pipe Organ"}},
    {"Pad", {"Choir", "Atmosphere", "Classic Synth Pad", "Evolving Pad", "Bright Pad", "Strings Pad"}},
    {"Piano", {"Acoustic Grand", "Acoustic Upright", "Hybrid", "Percussive"}},
    {"Sequence", {"Arpeggio", "Rhythmic Sequence", "Noise Sequence", "Melodic Sequence"}},
    {"Sound Effects",
     {"Ambient SFX", "Nature Sounds", "Soundtrack", "Noise", "Creative SFX", "Machines", "Hit", "Sweeps", "Drone"}},
    {"Strings", {"Bowed Strings", "Plucked Strings", "String Ensemble", "Guitar"}},
    {"Template", {}},
    {"Vocal", {"Real Choir", "Synth Choir", "Vocoder"}},
};

const std::vector<std::string> kInstrumentTypesOrder = {
    "Bass",  "Keys",          "Lead",  "Pad",      "Piano",    "Electric Piano", "Organ",    "Strings",
    "Brass & Winds", "Drums", "Sequence", "Vocal", "Sound Effects", "Custom", "Template",
};

const TaxonomyTable kFxTypes = {
    {"Custom", {}},
    {"Delay",
     {"Analog Delay", "Creative Delay", "Digital Delay", "Doubler", "Looper", "M/S Delay", "Modulated Delay",
      "Multi-tap Delay", "Ping-Pong Delay", "Slap Delay", "Tape Delay"}},
    {"Distortion",
     {"Bass Amp", "Bitcrusher", "Cabinet & Speaker", "Feedback", "Fuzz", "Guitar Amp", "Multiband Distortion",
      "Overdrive", "Preamp", "Saturation", "Tube Distortion", "Waveshaper"}},
    {"Dynamics",
     {"Clipper", "Compressor", "De-Esser", "Ducker", "Expander", "Gate", "Glue Comp", "Limiter", "Multiband Comp",
      "Levelling", "Transient Shaper", "Wobble"}},
    {"EQ",
     {"Classic EQ", "Dynamic EQ", "Graphical EQ", "Loudness Curve", "M/S EQ", "Resonant EQ", "Telephone FX", "Tilt",
      "Vocal Presence"}},
    {"Experimental", {"Glitches", "Sci-Fi"}},
    {"FX Chain", {"Bus Processing", "Channel Strip", "Mastering", "Mixing", "Multi FX"}},
    {"Filter",
     {"Bandpass", "Comb Filter", "Envelope Filter", "Formant", "High pass", "Low pass", "Modulated Filter",
      "Multimode Filter", "Notch Filter", "Sequenced Filter", "Static Filter", "Wah FX"}},
    {"Modulation",
     {"Chorus", "Flanger", "Rotator", "Panner", "Phaser", "Ring Mod", "Sequenced Modulation", "Tremolo", "Vibrato",
      "Frequency Shifter"}},
    {"Other",
     {"Enhancer", "Exciter", "Imaging", "Mechanical", "Phase Shifter", "Spectral FX", "Sub Bass", "Surround", "Tape",
      "Template", "Time Stretch", "Vinyl"}},
    {"Pitch",
     {"Arpeggiator", "Pitch Shifter", "Doubler", "Granular", "Harmonizer", "MicroShift", "Pitch Correction",
      "Octaver", "Unison/Spread", "Vocoder", "Tape Stop"}},
    {"Reverb",
     {"Ambience Reverb", "Chamber", "Church Reverb", "Early Reflections", "FX Reverb", "Gated Reverb", "Hall",
      "IR Reverb", "Non Linear", "Plate", "Reverse Reverb", "Room", "Spring", "Studio Reverb"}},
    {"Rhythmic", {"Gated Rhythm", "Stutter", "Beat Repeat", "Groove & Swing", "Sequenced"}},
    {"Stereo", {"Enhancer", "Modulated Stereo"}},
    {"Template", {}},
    {"Texture", {"Crackles", "Ambiance", "Slow Movement", "Reverse"}},
    {"Transition", {"Sweeps", "Risers"}},
    {"Utilities",
     {"Audio Repair", "Dithering", "Gain", "Metering", "Noise Reduction", "Signal Generator", "Tuner", "Modulator",
      "Phase Correction"}},
};

const TaxonomyTable kInstrumentCharacteristics = {
    {"Characteristics",
     {"Acoustic", "Additive", " Ad Libs", "Amp", "Analog", "Arpeggiated", "Chord", "Delay", "Digital", "Distorted",
      "Dry", "Ensemble", "Evolving", "Filtered", "FM", "Gated", "Glide", "Glitch", "Granular", "Hoover", "Hybrid",
      "Layered", "Leslie", "Long", "Multi/Split", "Natural", "Noise", "Phrases", "Processed", "Random", "Reese",
      "Reverb", "Reversed", "Rise", "Sample-based", "Sequence/Loop", "Short", "Slow Attack", "Solo", "Stab",
      "Synced", "Synth", "Transient", "Tribute", "Vibrato", "Wah"}},
    {"Genres",
     {"60s", "70s", "80s", "90s", "Ambient", "Bass Music", "Berlin", "Breakbeat", "Chiptune", "Cinematic",
      "Classical", "Disco", "Detroit", "Downtempo", "Drum & Bass", "Dub/Reggae", "Dubstep", "Electro",
      "Experimental", "Footwork", "Funk", "Fusion", "Future Bass", "Game Audio", "Grime", "Hard Techno",
      "Heavy Metal", "Hip Hop/Trap", "House", "IDM", "Industrial", "Indie Dance", "Jazz/Blues", "Jungle", "Latin",
      "Lofi", "Minimal", "Modern", "Pop", "Psytrance", "Reggaeton", "Rock", "Soundtrack", "Soul/R&B", "Synthwave",
      "Techno", "Trance", "Trip Hop", "Tropical House", "UK Garage", "World"}},
    {"Styles",
     {"Acid", "Airy", "Atmospheric", "Bizarre", "Bright", "Classic", "Clean", "Complex", "Dark", "Deep", "Dirty",
      "Funky", "Hard", "Harsh", "Huge", "Mellow", "Melodic", "Punchy", "Sad", "Sharp", "Simple", "Soft",
      "Soundscape", "Thin", "Warm"}},
};

const TaxonomyTable kFxCharacteristics = {
    {"Characteristics",
     {"Acoustic", "Bass", "Digital", "Distorted", "Drums", "Envelope Follower", "Evolving", "Feedback", "Filtered",
      "Gated", "Guitar", "Keys", "LFO", "Long Release", "Mechanical", "Mono", "Noise", "Orchestral", "Parallel",
      "Piano", "Plucks", "Random", "Resonant", "Reverse", "Rhythmic", "Rotating", "Sequenced", "Short Tail",
      "Side Chain", "Solid State", "Sound Effects", "Synth", "Tempo-Synced", "Threshold", "Transformer",
      "Transient", "Triggered", "Tube", "Vocals"}},
    {"Genres",
     {"60s", "70s", "80s", "90s", "Ambient", "Bass Music", "Berlin", "Breakbeat", "Chiptune", "Cinematic",
      "Classical", "Detroit", "Disco", "Downtempo", "Drum & Bass", "Dub / Reggae", "Dubstep", "Electro",
      "Experimental", "Footwork", "Funk", "Fusion", "Future Bass", "Game Audio", "Grime", "Hard Techno",
      "Heavy Metal", "Hip Hop / Trap", "House", "IDM", "Indie Dance", "Industrial", "Jazz / Blues", "Jungle", "Lofi",
      "Minimal", "Modern", "Neo-Classical", "Pop", "Psytrance", "Reggaeton", "Rock", "Soul / R&B", "Soundtrack",
      "Synthwave", "Techno", "Trance", "Trip Hop", "Tropical House", "UK Garage", "World"}},
    {"Styles",
     {"Airy", "Atmospheric", "Bizarre", "Bright", "Chaotic", "Dark", "Dusty", "Fast", "Glitchy", "Harsh", "Hissy",
      "Hypnotic", "Loud", "Lush", "Mellow", "Metallic", "Piercing", "Pulsating", "Sci-Fi", "Shimmer", "Slammed",
      "Slow", "Subtle", "Thick", "Thin", "Warm", "Wide"}},
};

const std::string kFactoryBankName = "Factory";
const std::string kVintageFactoryBankName = "Vintage Factory";

bool UsesEffectTaxonomy(unsigned instrumentId)
{
    return IsEffectInstrument(instrumentId);
}

const TaxonomyTable& GetTypeTree(unsigned instrumentId)
{
    return UsesEffectTaxonomy(instrumentId) ? kFxTypes : kInstrumentTypes;
}

const TaxonomyTable& GetCharacteristicsTable(unsigned instrumentId)
{
    return UsesEffectTaxonomy(instrumentId) ? kFxCharacteristics : kInstrumentCharacteristics;
}

const std::vector<std::string>& GetSubtypes(const std::string& type, unsigned instrumentId)
{
    static const std::vector<std::string> kNone;
    const TaxonomyTable& tree = GetTypeTree(instrumentId);
    const auto it = tree.find(type);
    return it != tree.end() ? it->second : kNone;
}

std::optional<std::string> FindTypeOfSubtype(const std::string& subtype, unsigned instrumentId)
{
    for (const auto& [type, subtypes] : GetTypeTree(instrumentId))
    {
        if (std::find(subtypes.begin(), subtypes.end(), subtype) != subtypes.end())
            return type;
    }
    return std::nullopt;
}

} // namespace Quorvel::JuceQuorvelLib
