#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/InstrumentSuccessors.h"
#include "jucequorvellib/src/Preset/PresetTaxonomy.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace Quorvel::JuceQuorvelLib;

namespace {

constexpr unsigned kEffectId = 44;
constexpr unsigned kHarlowe = 92;

TEST(PresetTaxonomy, TablesHaveTheirShape)
{
    EXPECT_EQ(kInstrumentTypes.size(), 15u);
    EXPECT_EQ(kFxTypes.size(), 18u);
    EXPECT_EQ(std::set<std::string>(kInstrumentTypesOrder.begin(), kInstrumentTypesOrder.end()).size(), 15u);
    for (const auto& type : kInstrumentTypesOrder)
        EXPECT_EQ(kInstrumentTypes.count(type), 1u) << type;
    EXPECT_EQ(kInstrumentTypesOrder.front(), "Bass");
    EXPECT_EQ(kInstrumentTypesOrder.back(), "Template");

    const std::pair<const TaxonomyTable*, std::array<size_t, 3>> sizes[] = {
        {&kInstrumentCharacteristics, {46, 51, 25}}, {&kFxCharacteristics, {39, 51, 27}}};
    for (const auto& [table, counts] : sizes)
    {
        EXPECT_EQ(table->at("Characteristics").size(), counts[0]);
        EXPECT_EQ(table->at("Genres").size(), counts[1]);
        EXPECT_EQ(table->at("Styles").size(), counts[2]);
    }
    EXPECT_EQ(kFactoryBankName, "Factory");
    EXPECT_EQ(kVintageFactoryBankName, "Vintage Factory");
}

TEST(PresetTaxonomy, TypeOfSubtypeFollowsTheInstrumentsTree)
{
    struct Case
    {
        const char* subtype;
        unsigned instrument;
        const char* type; // nullptr: no type
    };
    const Case cases[] = {
        {"Doubler", kEffectId, "Delay"},       {"Enhancer", kEffectId, "Other"},
        {"Template", kEffectId, "Other"},      {"Sub Bass", kEffectId, "Other"},
        {"Sub Bass", kHarlowe, "Bass"},        {"Sweeps", kHarlowe, "Sound Effects"},
        {"Sweeps", kEffectId, "Transition"},   {"Vocoder", kHarlowe, "Vocal"},
        {"Vocoder", kEffectId, "Pitch"},       {"Doubler", kHarlowe, nullptr},
        {"Classic EP", 105, "Electric Piano"}, {"Classic EP", 5000, "Electric Piano"},
        {"classic ep", kHarlowe, nullptr},     {"", kHarlowe, nullptr},
    };
    for (const auto& c : cases)
    {
        const auto type = FindTypeOfSubtype(c.subtype, c.instrument);
        if (c.type == nullptr)
            EXPECT_FALSE(type.has_value()) << c.subtype << " for " << c.instrument;
        else
            EXPECT_EQ(type.value_or("<none>"), c.type) << c.subtype << " for " << c.instrument;
    }
}

TEST(PresetTaxonomy, SubtypesAndTables)
{
    for (unsigned id : {kHarlowe, kEffectId})
    {
        EXPECT_TRUE(GetSubtypes("Custom", id).empty());
        EXPECT_TRUE(GetSubtypes("Template", id).empty());
        EXPECT_TRUE(GetSubtypes("Nonsense", id).empty());
    }
    EXPECT_EQ(GetSubtypes("Piano", kHarlowe).front(), "Acoustic Grand");
    EXPECT_TRUE(GetSubtypes("Piano", kEffectId).empty());
    EXPECT_EQ(&GetCharacteristicsTable(kEffectId), &kFxCharacteristics);
    EXPECT_EQ(&GetCharacteristicsTable(kHarlowe), &kInstrumentCharacteristics);
    EXPECT_EQ(&GetTypeTree(200), &kInstrumentTypes);

    const auto& characteristics = kInstrumentCharacteristics.at("Characteristics");
    EXPECT_NE(std::find(characteristics.begin(), characteristics.end(), " Ad Libs"), characteristics.end());
    EXPECT_EQ(std::find(characteristics.begin(), characteristics.end(), "Ad Libs"), characteristics.end());

    const auto& instrumentGenres = kInstrumentCharacteristics.at("Genres");
    const auto& fxGenres = kFxCharacteristics.at("Genres");
    const auto has = [](const std::vector<std::string>& list, const char* name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    EXPECT_TRUE(has(instrumentGenres, "Hip Hop/Trap"));
    EXPECT_FALSE(has(instrumentGenres, "Hip Hop / Trap"));
    EXPECT_TRUE(has(fxGenres, "Hip Hop / Trap"));
    EXPECT_FALSE(has(fxGenres, "Hip Hop/Trap"));
    EXPECT_TRUE(has(instrumentGenres, "Latin"));
    EXPECT_TRUE(has(fxGenres, "Neo-Classical"));
}

// The trees in full: each type's subtypes in their display order.
const TaxonomyTable kExpectedInstrumentTree = {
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
     {"Solo Lead", "Poly Lead", "Big Lead", "Hard Lead", "Soft Lead", "Percussive Lead", "Plucked Lead", "Dirty Lead",
      "Synced Lead"}},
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
const TaxonomyTable kExpectedFxTree = {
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
     {"Arpeggiator", "Pitch Shifter", "Doubler", "Granular", "Harmonizer", "MicroShift", "Pitch Correction", "Octaver",
      "Unison/Spread", "Vocoder", "Tape Stop"}},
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

TEST(PresetTaxonomy, SubtypesInDisplayOrder)
{
    EXPECT_EQ(kInstrumentTypes, kExpectedInstrumentTree);
    EXPECT_EQ(kFxTypes, kExpectedFxTree);
    for (const auto& [type, subtypes] : kExpectedInstrumentTree)
        EXPECT_EQ(GetSubtypes(type, kHarlowe), subtypes) << type;
    for (const auto& [type, subtypes] : kExpectedFxTree)
        EXPECT_EQ(GetSubtypes(type, kEffectId), subtypes) << type;
    EXPECT_EQ(kInstrumentTypesOrder,
              (std::vector<std::string>{"Bass", "Keys", "Lead", "Pad", "Piano", "Electric Piano", "Organ", "Strings",
                                        "Brass & Winds", "Drums", "Sequence", "Vocal", "Sound Effects", "Custom",
                                        "Template"}));
}

TEST(InstrumentSuccessors, OneStepOnly)
{
    const std::map<int, int> expected = {{1, 60}, {3, 94},  {4, 72},  {6, 68},  {7, 58},  {8, 103},
                                         {9, 88}, {16, 28}, {17, 59}, {18, 38}, {28, 73}};
    EXPECT_EQ(kInstrumentSuccessors, expected);
    EXPECT_EQ(kInstrumentSuccessors.at(16), 28);
    for (int id : {92, 0, 105, 200})
        EXPECT_EQ(kInstrumentSuccessors.count(id), 0u) << id;
    for (const auto& [from, to] : kInstrumentSuccessors)
    {
        EXPECT_NE(to, 92) << from;
        // A newer generation keeps the kind of product it replaces.
        EXPECT_EQ(InstrumentRegistry[static_cast<size_t>(from)].category,
                  InstrumentRegistry[static_cast<size_t>(to)].category)
            << from << " -> " << to;
    }
}

TEST(InstrumentNameChanges, FormerNamesLeadToRegistryRows)
{
    EXPECT_EQ(kInstrumentNameChanges.size(), 3u);
    for (const auto& [former, current] : kInstrumentNameChanges)
    {
        EXPECT_NE(GetInstrumentIdFromName(current), 0) << current;
        EXPECT_EQ(GetInstrumentIdFromName(former), 0) << former << " is still a display name";
        EXPECT_NE(former, current);
    }
}

} // namespace
