#pragma once

#include <map>
#include <string>
#include <utility>

namespace Quorvel::JuceQuorvelLib {

class PresetDataId;

using NameMap = std::map<std::string, std::string>;

extern const NameMap kLegacyTypeRenames;
extern const NameMap kLegacyBassSubtypes;
extern const NameMap kLegacyLeadSubtypes;
extern const NameMap kLegacyPadSubtypes;
extern const NameMap kLegacySfxSubtypes;
extern const NameMap kLegacyStringsSubtypes;
extern const std::map<std::string, NameMap> kFactorySubtypeRenames;
// An empty replacement drops the characteristic.
extern const NameMap kFactoryCharacteristicRenames;

// Brings a record's type, subtype and characteristics to the current taxonomy, in place. Running
// it again on a migrated record changes nothing. Throws std::out_of_range for a piano record whose
// variation index lies outside its instrument's variation names.
void ConvertLegacyTaxonomy(PresetDataId& record);

} // namespace Quorvel::JuceQuorvelLib
