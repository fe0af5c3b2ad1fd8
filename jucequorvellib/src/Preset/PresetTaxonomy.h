#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// Name -> ordered list of names. Keys iterate in byte order; lists keep their display order.
using TaxonomyTable = std::map<std::string, std::vector<std::string>>;

extern const TaxonomyTable kInstrumentTypes;
extern const TaxonomyTable kFxTypes;
extern const TaxonomyTable kInstrumentCharacteristics;
extern const TaxonomyTable kFxCharacteristics;
extern const std::vector<std::string> kInstrumentTypesOrder;

extern const std::string kFactoryBankName;
extern const std::string kVintageFactoryBankName;

// Effect presets (registry category 9) use the effect tables; every other instrument, and every
// id outside the registry, the instrument tables.
bool UsesEffectTaxonomy(unsigned instrumentId);
const TaxonomyTable& GetTypeTree(unsigned instrumentId);
const TaxonomyTable& GetCharacteristicsTable(unsigned instrumentId);

// Subtypes of a type in the instrument's tree; empty for unknown types and for "Custom"/"Template".
const std::vector<std::string>& GetSubtypes(const std::string& type, unsigned instrumentId);
// The first type, in key order, listing the subtype; a subtype under two types resolves to the
// first ("Doubler" to "Delay").
std::optional<std::string> FindTypeOfSubtype(const std::string& subtype, unsigned instrumentId);

} // namespace Quorvel::JuceQuorvelLib
