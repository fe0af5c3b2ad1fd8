#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// One product generation of the maker's catalogue; the row index is the instrument id.
struct InstrumentInfo
{
    std::string name;
    int version = 0;
    std::string key;
    int category = 0;
    std::string nameSuffix;
    std::string slug;
};

// Ids run 0..104: row 0 counts, so there are 105 rows and 105 means "no instrument".
inline constexpr unsigned kInstrumentCount = 105;
inline constexpr unsigned kHarloweInstrumentId = 92;
inline constexpr unsigned kPlexaroInstrumentId = 60;
inline constexpr int kEffectCategory = 9;
// The category this plug-in shows itself under; product-wide choices (browser filters) use it.
inline constexpr int kHarloweCategory = 7;

extern const std::map<int, std::string> kInstrumentShortNames;
extern const std::map<int, std::string> kInstrumentCategoryNames;
extern const std::vector<InstrumentInfo> InstrumentRegistry;

// Naming of one part of a multi-part instrument: the prefix of the part's parameter names and
// the label the user sees.
struct SlotName
{
    std::string paramPrefix;
    std::string label;
};

// The registry row of id, or nullptr for ids of 105 and above.
const InstrumentInfo* FindInstrumentInfo(unsigned id);
// True when the id is a registry row whose category is the effects category.
bool IsEffectInstrument(unsigned id);

std::string GetInstrumentBaseName(unsigned id);
std::string GetInstrumentName(unsigned id, bool withVersion);
bool HasVersionlessName(unsigned id);
int GetInstrumentIdFromName(const std::string& name);
std::vector<std::string> GetEffectInstrumentIds();
std::string GetRegistryInstrumentName(const std::string& name);
SlotName GetSlotName(int partIndex, unsigned id);
std::pair<int, int> GetPlexaroDefaultFxSelectors(unsigned id);

} // namespace Quorvel::JuceQuorvelLib
