#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_set>

namespace Quorvel::JuceQuorvelLib {

// Characters a user-typed name may hold; free-text fields accept these plus the extra ones.
extern const std::string AllowedNameCharacters;
extern const std::string AllowedExtraCharacters;

bool IsAllowedNameCharacter(char c);
bool IsAllowedFreeTextCharacter(char c);

// Forms of `name="` tried in this order when an attribute is searched in raw XML text.
extern const std::array<std::string, 4> AttributeAssignForms;
extern const std::string AttributeQuote;

extern const std::string BankImageName;

// Device names no file may take on Windows; callers upper-case a name before testing it, so a
// preset shared with a Windows user never becomes unloadable there.
extern const std::unordered_set<std::string> ReservedFileNames;
bool IsReservedFileName(const std::string& upperCaseName);

extern const std::string ResourcesUrlKey;
extern const std::string FAQUrlKey;

extern const std::string LegacyUserFolderName;
extern const std::string LegacyPlaylistFolderName;
extern const std::string LegacyPlaylistsFolderName;
extern const std::string LegacyConcertFileName;
extern const std::string PlaylistBackupArchiveName;
extern const std::string ProjectsBackupArchiveName;
extern const std::string LegacyPlaylistKey;
extern const std::string LegacyPresetKey;
extern const std::string LegacyPathKey;
extern const std::string LegacyNotesKey;
extern const std::string LegacyNameKey;
extern const std::string LegacyProjectsFolderName;
extern const std::string PlaylistFileExtension;
extern const std::string ConcertFileExtension;
extern const std::string ProjectInfoFileName;

extern const std::array<std::string, 5> BrowserSelectionNames;
extern const std::string LegacyNodeName;
extern const std::string RootNodeName;

} // namespace Quorvel::JuceQuorvelLib
