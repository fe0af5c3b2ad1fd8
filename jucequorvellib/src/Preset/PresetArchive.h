#pragma once

#include "jucequorvellib/src/Preset/PresetData.h"

#include <iosfwd>
#include <stdexcept>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// Framing failure of a preset archive: bad header, truncated or malformed token, failed stream.
class PresetArchiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Preset archives are boost text archives of library version 10, written by our own codec so
// that the bytes stay those of every released reader (8-digit floats, version-10 header) and so
// that a crafted file cannot drive the reader into huge allocations.
inline constexpr unsigned kPresetArchiveLibraryVersion = 10;
// The newest library version of stock boost archives that we read (boost 1.74).
inline constexpr unsigned kNewestReadableLibraryVersion = 18;
inline constexpr unsigned kPresetDataClassVersion = 7;
inline constexpr unsigned kNewestReadablePresetDataVersion = 9;

// Writing refreshes the metadata maps of the records from their members and replaces non-finite
// parameter values by 0, in the preset itself. Throws PresetArchiveError when the stream fails.
void SavePresetArchive(std::ostream& os, PresetData& preset);
void SavePresetArchive(std::ostream& os, const PresetDataFactoryModified& favorite);
void SavePresetArchive(std::ostream& os, const std::vector<FileToImport>& files);

// Reading throws PresetArchiveError on bad framing, std::runtime_error for class versions above 9
// and std::invalid_argument / std::out_of_range for unparsable metadata numbers; the target may
// then be partly filled. Reading a PresetDataParseHelper stops after the main record.
void LoadPresetArchive(std::istream& is, PresetData& preset);
void LoadPresetArchive(std::istream& is, PresetDataParseHelper& head);
void LoadPresetArchive(std::istream& is, PresetDataFactoryModified& favorite);
void LoadPresetArchive(std::istream& is, std::vector<FileToImport>& files);

// The stored form of a characteristics map: "Kind,Name|Name;Kind2,Name;".
std::string FormatCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics);
// Merges the kinds of text into characteristics (kinds present in text replace their lists).
void ParseCharacteristics(const std::string& text, std::map<std::string, std::vector<std::string>>& characteristics);

} // namespace Quorvel::JuceQuorvelLib
