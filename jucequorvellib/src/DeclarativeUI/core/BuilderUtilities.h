#pragma once

#include "jucequorvellib/src/DeclarativeUI/core/GuiSizesAndSkins.h"

#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// What the built editor asks of its builder at run time that needs no component: choosing the
// GUI size for a screen, stepping through the sizes, the mode marker files that switch on
// developer features, the extension of a path, and the list of description files copied before
// a rebuild. Message thread only.

// The resolution to select on a display whose user area is `width` x `height` logical pixels.
// A current size-parameter entry that fits strictly inside the area stays; otherwise the last
// entry smaller than the area in both directions, else the first. Both sides are compared in
// logical pixels: JUCE's user area already is, so a scaled screen gets no editor wider than it.
// None without resolutions.
std::optional<std::string> SelectResolutionForScreen(const std::vector<ResolutionRecord>& resolutions, int width,
                                                     int height, std::optional<int> sizeParameterIndex);

// The entry after (or before) `current`; none at the end (or the start). An unknown current
// name counts as one past the end: no next one, and the last one as previous.
std::optional<std::string> NextResolution(const std::vector<ResolutionRecord>& resolutions, const std::string& current);
std::optional<std::string> PreviousResolution(const std::vector<ResolutionRecord>& resolutions,
                                              const std::string& current);

// The program-data folder + "Quorvel/" + mode + "mode.txt" ($XDG_DATA_HOME/Quorvel/ unless
// $HARLOWE_PROGRAM_DATA replaces it).
std::string ModeMarkerFilePath(const std::string& mode);
// Whether that file can be opened for reading (one that exists but cannot be read is absent).
bool IsModeMarkerFilePresent(const std::string& mode);

// The last path element's extension from its last dot, dot included, lower-cased (C locale);
// empty without a dot and for "." and "..".
std::string GetLowerCaseExtension(const std::string& path);

// The description files to copy before a rebuild ("tmp/xml_files.txt" of the resources folder):
// each line is a source, ";", and a destination (everything after the first ";"); a line without
// ";" is skipped; a destination is listed once per source.
using CopyList = std::map<std::string, std::set<std::string>>;

// Reads the list; a read failure keeps what was read before it and sets `error`.
CopyList ReadCopyList(std::istream& in, std::string& error);
// Reads "<resources>/tmp/xml_files.txt"; an absent file gives an empty list, an unreadable one
// logs "Error while reading xml_files.txt" with the reason.
CopyList ReadCopyListFile(const std::string& resourcesFolder);

// One pair that was not copied, with the reason.
struct CopyFailure
{
    std::string source;
    std::string destination;
    std::string reason;
};

// Copies every source onto each of its destinations (removing the destination first; an empty
// directory there is removed too). The list can overwrite any file, so it only runs in the
// "debug" mode and only for pairs whose both paths lie inside the resources folder: others are
// refused. Each failure is logged ("Error while copying xml file ") and the next pair is tried.
std::vector<CopyFailure> CopyListedFiles(const CopyList& list, const std::string& resourcesFolder, bool debugMode);

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
