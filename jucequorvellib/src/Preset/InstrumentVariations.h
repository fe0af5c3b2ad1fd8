#pragma once

#include <map>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// Named variations of one instrument, selected by a normalised preset parameter.
struct InstrumentVariations
{
    std::string paramName;                // without any slot prefix
    std::vector<std::string> variationNames;  // position = variation index
    bool listedAsInstruments = false;
};

std::map<int, InstrumentVariations> BuildInstrumentVariationsMap();

extern const std::map<int, InstrumentVariations> InstrumentVariationsMap;

// Bank names whose presets count as factory presets.
extern const std::vector<std::string> kInstrumentFactoryBanks;
extern const std::vector<std::string> kEffectFactoryBanks;

// The variations entry of an instrument, or nullptr when it has a single variation.
const InstrumentVariations* FindInstrumentVariations(int id);

// Variation index selected by a parameter value: count x value truncated toward zero, clamped to
// the list. Safe for NaN and huge values (they select the first or the last variation).
int VariationIndexFromValue(float value, size_t variationCount);

struct BrowserInstrumentEntry
{
    int position = 0;
    std::string name;
};

int CountBrowserInstrumentEntries(const std::vector<std::string>& ids);
BrowserInstrumentEntry GetBrowserInstrumentEntry(const std::vector<std::string>& ids, unsigned id, int variationIndex);
const std::vector<std::string>& GetFactoryBankNames(unsigned id);
// The short form used for the plug-in's own banks: decided by this product's category only.
const std::vector<std::string>& GetFactoryBankNames();

} // namespace Quorvel::JuceQuorvelLib
