#include "jucequorvellib/src/Preset/SharedNames.h"

namespace Quorvel::JuceQuorvelLib {

const std::string AllowedNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
const std::string AllowedExtraCharacters = "+,;:!?=<>#/\\\"";

bool IsAllowedNameCharacter(char c)
{
    return c != '\0' && AllowedNameCharacters.find(c) != std::string::npos;
}

bool IsAllowedFreeTextCharacter(char c)
{
    return IsAllowedNameCharacter(c) || (c != '\0' && AllowedExtraCharacters.find(c) != std::string::npos);
}

const std::array<std::string, 4> AttributeAssignForms = {"=\"", "= \"", " =\"", " = \""};
const std::string AttributeQuote = "\"";

const std::string BankImageName = "__Bank_Image";

const std::unordered_set<std::string> ReservedFileNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

bool IsReservedFileName(const std::string& upperCaseName)
{
    return ReservedFileNames.count(upperCaseName) != 0;
}

const std::string ResourcesUrlKey = "ResourcesUrl";
const std::string FAQUrlKey = "FAQUrl";

const std::string LegacyUserFolderName = "User";
const std::string LegacyPlaylistFolderName = "Playlist";
const std::string LegacyPlaylistsFolderName = "Playlists";
const std::string LegacyConcertFileName = "plugin.concert.xml";
const std::string PlaylistBackupArchiveName = "PlaylistBackup.zip";
const std::string ProjectsBackupArchiveName = "ProjectsBackup.zip";
const std::string LegacyPlaylistKey = "playlist";
const std::string LegacyPresetKey = "preset";
const std::string LegacyPathKey = "path";
const std::string LegacyNotesKey = "notes";
const std::string LegacyNameKey = "name";
const std::string LegacyProjectsFolderName = "projects";
const std::string PlaylistFileExtension = ".qplst";
const std::string ConcertFileExtension = ".pxconcert";
const std::string ProjectInfoFileName = "project_info.xml";

const std::array<std::string, 5> BrowserSelectionNames = {
    "selected-item", "pre-selected-item", "selected-item-name", "pre-selected-item-name", "legacy-activated"};
const std::string LegacyNodeName = "##LEGACY";
const std::string RootNodeName = "##ROOT";

} // namespace Quorvel::JuceQuorvelLib
