#pragma once

// Preset files: one preset archive per file, no extension, at
// <presets root>/<instrument>/<Factory or User>/<pack>/<preset name>.
//
// Reading never writes unless a user preset's name or pack disagrees with its path, and then only
// through the same verified, atomic write as saving. A failed read leaves the target as it was; a
// failed write leaves the old file byte for byte and no temporary file behind.

#include "jucequorvellib/src/Preset/PresetData.h"
#include "jucequorvellib/src/Preset/ValidationMessages.h"

#include <filesystem>
#include <iosfwd>
#include <string_view>
#include <utility>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

using PresetFileReadFlags = int;
inline constexpr PresetFileReadFlags kCheckAgainstFileSystem = 1;
inline constexpr PresetFileReadFlags kPostLoadFixUp = 2;

// The class-version field of the first line of a preset archive starts here.
inline constexpr size_t kArchiveHeaderVersionPosition = 31;

bool ReadPresetFile(const std::filesystem::path& path, PresetData& target, PresetFileReadFlags flags);
// Replaces non-finite parameter values of preset by 0, as the archive stores them, and gives every
// part record a part list, as reading does.
bool WritePresetFile(const std::filesystem::path& path, PresetData& preset);
// Reads only the head of the file: the main record.
bool ReadPresetId(const std::filesystem::path& path, PresetDataId& target, PresetFileReadFlags flags);
// Makes the record's name the file name and, unless it is a playlist preset, its pack the folder
// name; a writable user preset file is rewritten with them. Never fails the caller's read.
void CheckPresetDataAgainstFileSystem(const std::filesystem::path& path, PresetDataId& record);

// Throws the archive errors; the target is only assigned once the whole preset has been read.
PresetData& LoadPresetDataFromStream(PresetData& target, std::istream& stream);
bool ReadFilesToImport(std::istream& stream, std::vector<FileToImport>& target);

// The class-version digit of the file's first line (7 for a preset written now), or -1 when the
// line is shorter than 32 characters or holds no digit there. Adds issue 34 for a file that
// cannot be opened and 38 for a first line that is not a preset archive header.
int CheckPresetArchiveHeader(ValidationIssueList& issues, const std::filesystem::path& path);
void StampPlexaroVersion(int instrumentId, PresetDataId& record, bool stampLast);
// Major and minor of "5.4.3"; (0, 0) for texts without a dot or without numbers.
std::pair<int, int> ParseVersionMajorMinor(std::string_view text);

namespace PresetFileTesting {
// Replaces the rename that publishes a written preset file; returns the previous function.
using RenameFunction = int (*)(const char* from, const char* to);
RenameFunction SetRenameFunction(RenameFunction rename);
// Called with the target path once a written file has been verified, just before it is published.
using PublishHook = void (*)(const char* path);
PublishHook SetBeforePublishFunction(PublishHook hook);
} // namespace PresetFileTesting

} // namespace Quorvel::JuceQuorvelLib
