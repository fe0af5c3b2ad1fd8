#pragma once

// Preset bundles: zip archives of preset entries ("<instrument>/User/<bank>/<preset>", the preset
// archive followed by its additional files) and at most one bank image ("<bank>.png").
//
// Export assembles the whole bundle in memory and only then replaces the destination, through a
// temporary file beside it: a failed export leaves an existing destination as it was.
// Import never lets a bundle choose where a file lands: entry, bank and preset names that could
// leave their folder are refused, additional files go only inside the user preset tree and never
// replace a different file that is already there.

#include "jucequorvellib/src/Preset/PresetData.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// The file name under which an imported bank image waits until its bank is known.
inline constexpr const char* kBankImageKey = "__Bank_Image";
// Bank names are cut to this many bytes on import.
inline constexpr std::size_t kMaxBankNameBytes = 24;

// One additional file of a preset, as the export hook names it.
struct FileToExport
{
    std::filesystem::path mSourcePath;
    std::string mNameInBundle;
    std::string mExtra; // for the hook's own use; the bundle writer ignores it
};

struct ExportResult
{
    bool mSuccess = false;
    std::string mMessage;
};

using ExportHook = std::function<void(PresetData&, std::vector<FileToExport>&)>;
using ImportHook = std::function<void(PresetData&, std::vector<FileToImport>&)>;

// Where an exported bundle and an import find and put bank images.
struct BundleFolders
{
    std::filesystem::path mPackImages;
    // Additional files of an import land inside this folder only (relative names join it).
    std::filesystem::path mUserPresets;
};

// Reads every file of the list and writes them as one list archive onto stream (nothing for an
// empty list). A missing file is logged and left out; a file that cannot be read to its end
// throws std::runtime_error "Failed to read file.".
void AddFilesToStream(std::iostream& stream, const std::vector<FileToExport>& files);

// Failure, with an existing destination kept, for an empty list, a file that cannot be read, a
// preset entry refused by the archive, and a destination that cannot be written.
ExportResult Export(const std::filesystem::path& destination, std::vector<PresetData> presets, const ExportHook& hook,
                    const std::filesystem::path& packImageFolder);

// The entry name of a preset in a bundle: "<instrument name>/User/<bank>/<name>".
std::string BuildBundleEntryName(const PresetDataId& record);

// Bank names may be cut to `maxBytes` bytes; the cut never splits a UTF-8 character.
std::string CutToBytes(std::string_view text, std::size_t maxBytes);

// Appends the bundle's presets to `presets` and writes their additional files. False for a path
// that is no regular file, a file that is no zip archive or a damaged one, and when an entry
// could not be read; a refused entry is logged and skipped. A preset whose additional files
// could not all be written goes to `failed` instead.
bool Import(const std::filesystem::path& bundle, std::vector<PresetData>& presets, std::vector<PresetDataId>& failed,
            const ImportHook& hook, const BundleFolders& folders);

} // namespace Quorvel::JuceQuorvelLib
