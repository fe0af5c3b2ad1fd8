#include "jucequorvellib/src/DeclarativeUI/core/BuilderUtilities.h"

#include "basictools/CLog.h"
#include "basictools/PathUtils.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <istream>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCopyListFile = "xml_files.txt";

std::ptrdiff_t PositionOf(const std::vector<ResolutionRecord>& resolutions, const std::string& name)
{
    const auto found = std::find_if(resolutions.begin(), resolutions.end(),
                                    [&](const ResolutionRecord& r) { return r.name == name; });
    return found - resolutions.begin();
}

} // namespace

std::optional<std::string> SelectResolutionForScreen(const std::vector<ResolutionRecord>& resolutions, int width,
                                                     int height, std::optional<int> sizeParameterIndex)
{
    if (resolutions.empty())
        return std::nullopt;
    // An index outside the list (a stale stored size) is ignored: the screen decides.
    if (sizeParameterIndex && *sizeParameterIndex >= 0 &&
        *sizeParameterIndex < static_cast<int>(resolutions.size()))
    {
        const ResolutionRecord& current = resolutions[static_cast<std::size_t>(*sizeParameterIndex)];
        if (current.width < width && current.height < height)
            return current.name;
    }
    std::string chosen = resolutions.front().name;
    for (const ResolutionRecord& record : resolutions)
        if (record.width < width && record.height < height)
            chosen = record.name;
    return chosen;
}

std::optional<std::string> NextResolution(const std::vector<ResolutionRecord>& resolutions, const std::string& current)
{
    const std::ptrdiff_t position = PositionOf(resolutions, current);
    if (position + 1 < static_cast<std::ptrdiff_t>(resolutions.size()))
        return resolutions[static_cast<std::size_t>(position + 1)].name;
    return std::nullopt;
}

std::optional<std::string> PreviousResolution(const std::vector<ResolutionRecord>& resolutions,
                                              const std::string& current)
{
    const std::ptrdiff_t position = PositionOf(resolutions, current);
    if (position > 0)
        return resolutions[static_cast<std::size_t>(position - 1)].name;
    return std::nullopt;
}

std::string ModeMarkerFilePath(const std::string& mode)
{
    std::string folder;
    GetSpecialFolderPath(kProgramDataFolder, folder);
    return folder + "Quorvel/" + mode + "mode.txt";
}

bool IsModeMarkerFilePresent(const std::string& mode)
{
    const std::string path = ModeMarkerFilePath(mode);
    std::error_code error;
    if (fs::is_directory(path, error))
        return false;
    std::ifstream in(path);
    return in.is_open();
}

std::string GetLowerCaseExtension(const std::string& path)
{
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return extension;
}

CopyList ReadCopyList(std::istream& in, std::string& error)
{
    CopyList list;
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t separator = line.find(';');
        if (separator == std::string::npos)
            continue;
        list[line.substr(0, separator)].insert(line.substr(separator + 1));
    }
    if (in.bad())
        error = "read error";
    return list;
}

CopyList ReadCopyListFile(const std::string& resourcesFolder)
{
    const fs::path file = fs::path(resourcesFolder) / "tmp" / kCopyListFile;
    std::error_code existsError;
    if (!fs::exists(file, existsError))
        return {};
    std::ifstream in(file);
    std::string error;
    CopyList list;
    if (!in.is_open() || fs::is_directory(file, existsError))
        error = "cannot open " + file.string();
    else
        list = ReadCopyList(in, error);
    if (!error.empty())
        CLog::Instance()->Log("gui", CLog::kError, "Error while reading xml_files.txt ", error);
    return list;
}

std::vector<CopyFailure> CopyListedFiles(const CopyList& list, const std::string& resourcesFolder, bool debugMode)
{
    std::vector<CopyFailure> failures;
    if (list.empty())
        return failures;
    auto* log = CLog::Instance();
    if (!debugMode)
    {
        log->Log("gui", CLog::kError, "Error while copying xml files: the copy list is only applied in debug mode");
        for (const auto& [source, destinations] : list)
            for (const std::string& destination : destinations)
                failures.push_back({source, destination, "not in debug mode"});
        return failures;
    }
    for (const auto& [source, destinations] : list)
        for (const std::string& destination : destinations)
        {
            std::string reason;
            if (!IsPathInsideFolder(source, resourcesFolder) || !IsPathInsideFolder(destination, resourcesFolder))
                reason = "path outside the resources folder refused";
            else
            {
                std::error_code error;
                // A destination that does not exist is no error; a directory goes only when empty.
                fs::remove(destination, error);
                if (error && error != std::errc::no_such_file_or_directory)
                    reason = error.message();
                else if (!fs::copy_file(source, destination, fs::copy_options::overwrite_existing, error) || error)
                    reason = error ? error.message() : "not copied";
            }
            if (reason.empty())
                continue;
            log->Log("gui", CLog::kError, "Error while copying xml file ", source, " to ", destination, " ", reason);
            failures.push_back({source, destination, std::move(reason)});
        }
    return failures;
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
