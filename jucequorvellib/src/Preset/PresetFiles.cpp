#include "jucequorvellib/src/Preset/PresetFiles.h"

#include "jucequorvellib/src/Preset/FactoryPresetFavorites.h"
#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/InstrumentVariations.h"
#include "jucequorvellib/src/Preset/LegacyTaxonomy.h"
#include "jucequorvellib/src/Preset/PresetArchive.h"
#include "jucequorvellib/src/Preset/PresetDataToString.h"
#include "jucequorvellib/src/Preset/PresetFixUp.h"
#include "jucequorvellib/src/Preset/PresetLog.h"
#include "jucequorvellib/src/Preset/PresetSlots.h"

#include "basictools/xml/xml_tools.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr int kInfo = CLog::kInfo;
constexpr int kNotice = CLog::kNotice;
constexpr int kWarning = CLog::kWarning;
constexpr int kError = CLog::kError;

constexpr const char* kPlexaroProgramVersion = "1.0.5.6366";

std::atomic<PresetFileTesting::RenameFunction> gRename{&std::rename};
std::atomic<PresetFileTesting::PublishHook> gBeforePublish{nullptr};

// What tells one version of a file from the next: a save by rename gives a new inode, an
// in-place write a new size or time.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    time_t seconds = 0;
    long nanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path)
{
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

std::string ReadGuardMessage(const std::filesystem::path& path)
{
    return "Invalid preset : could not read data \"" + path.string() + "\"";
}

// Runs body under the reading guard: any error is logged under the operation's name and the
// read reports false.
template <class Body>
bool GuardedRead(const char* function, const std::filesystem::path& path, int line, Body body)
{
    try
    {
        return body();
    }
    catch (const std::exception& error)
    {
        PresetLog::Located(kError, line, function, ReadGuardMessage(path), " with error : ", error.what());
    }
    catch (...)
    {
        PresetLog::Located(kError, line, function, ReadGuardMessage(path));
    }
    return false;
}

// Fills a missing variation index from the variation parameter; instrument 7 keeps its mode in
// the same parameter.
void FillVariationIndex(PresetData& preset)
{
    PresetDataId& id = preset.mId;
    if (id.mVariationIdx != -1)
        return;
    id.mVariationIdx = 0;
    int index = 0;
    if (const InstrumentVariations* entry = FindInstrumentVariations(static_cast<int>(id.mInstrumentId)))
    {
        const auto parameter = preset.mParameters.find(entry->paramName);
        if (parameter == preset.mParameters.end())
            return;
        index = VariationIndexFromValue(parameter->second, entry->variationNames.size());
        id.mVariationIdx = index;
    }
    if (id.mInstrumentId == 7)
        id.mMode = index != 0 ? PresetDataId::eMode_Multi : PresetDataId::eMode_Single;
}

bool PartCarriesInstrumentAndVersion(uint32_t instrument, const std::string& version)
{
    return instrument != 0 && !version.empty();
}

// Whether a preset file may be replaced: the user left it writable and the folder takes the
// temporary file. Checked on the mode bits too, so that even a privileged process leaves a file
// alone that its owner made read-only.
bool IsReplaceableFile(const std::filesystem::path& path)
{
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || (status.st_mode & S_IWUSR) == 0)
        return false;
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    return ::access(path.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK) == 0;
}

void AdjustToPath(PresetDataId& record, const std::string& fileName, const std::string& folderName)
{
    record.mName = fileName;
    if (record.mPlaylistPreset == 0)
        record.mPackName = folderName;
}

// Claims a unique name beside the target for the new content.
std::string ReserveTemporaryName(const std::filesystem::path& path)
{
    std::string name = path.string() + ".tmp-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return {};
    ::close(fd);
    return name;
}

bool WriteFailure(const std::filesystem::path& path, int line, std::string_view reason)
{
    PresetLog::Located(kError, line, "WritePresetFile", "Failed to write data to ", PresetLog::Quoted(path.string()),
                       " with error : ", reason);
    return false;
}

bool WriteVerifiedPresetFile(const std::filesystem::path& path, PresetData& preset,
                             const std::function<bool()>& stillCurrent);

int ParseLeadingInt(std::string_view text)
{
    const long value = std::strtol(std::string(text.substr(0, std::min<size_t>(text.size(), 32))).c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

} // namespace

PresetData& LoadPresetDataFromStream(PresetData& target, std::istream& stream)
{
    PresetData read;
    LoadPresetArchive(stream, read);
    EnsureSlotListsCoverSlots(read);
    target = std::move(read);
    return target;
}

bool ReadFilesToImport(std::istream& stream, std::vector<FileToImport>& target)
{
    try
    {
        std::vector<FileToImport> files;
        LoadPresetArchive(stream, files);
        target = std::move(files);
        return true;
    }
    catch (const std::exception& error)
    {
        PRESET_LOG_LOCATED(kError, "operator()", "Failed to read bank image in imported archive. With error : ",
                           error.what());
        return false;
    }
}

bool ReadPresetFile(const std::filesystem::path& path, PresetData& target, PresetFileReadFlags flags)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
    {
        PRESET_LOG_LOCATED(kError, "ReadPresetFile", "Could not read preset. File not found: ",
                           PresetLog::Quoted(path.string()));
        return false;
    }
    return GuardedRead("ReadPresetFile", path, __LINE__, [&] {
        PresetData read;
        LoadPresetDataFromStream(read, file);
        file.close();
        if ((flags & kCheckAgainstFileSystem) != 0)
            CheckPresetDataAgainstFileSystem(path, read.mId);
        if (read.mId.mIsFactory)
            ReadFactoryPresetFavorite(path, read.mId);
        FillVariationIndex(read);
        const PresetDataId& main = read.mId;
        if (IsMultiSlotHost(main.mInstrumentId)
            && !PartCarriesInstrumentAndVersion(main.mInstrumentPart1, main.mInstVersionPart1)
            && !PartCarriesInstrumentAndVersion(main.mInstrumentPart2, main.mInstVersionPart2))
            FillSlotInstrumentInfo(read);
        if ((flags & kPostLoadFixUp) != 0)
            PresetData::FixUpAfterLoad(read);
        PresetLog::Plain(kInfo, "+ preset ", read.mId.mName, " in bank ", read.mId.mPackName, " from file ",
                         PresetLog::Quoted(path.string()));
        target = std::move(read);
        return true;
    });
}

bool ReadPresetId(const std::filesystem::path& path, PresetDataId& target, PresetFileReadFlags flags)
{
    return GuardedRead("ReadPresetId", path, __LINE__, [&] {
        std::ifstream file(path, std::ios::binary);
        PresetDataParseHelper head;
        LoadPresetArchive(file, head);
        file.close();
        PresetDataId record = std::move(head.mId);
        if ((flags & kCheckAgainstFileSystem) != 0)
            CheckPresetDataAgainstFileSystem(path, record);
        if (record.mIsFactory)
            ReadFactoryPresetFavorite(path, record);
        if ((flags & kPostLoadFixUp) != 0)
            ConvertLegacyTaxonomy(record);
        target = std::move(record);
        return true;
    });
}

void CheckPresetDataAgainstFileSystem(const std::filesystem::path& path, PresetDataId& record)
{
    const std::string fileName = path.filename().string();
    const std::string folderName = path.parent_path().filename().string();
    if (record.mName == fileName && (record.mPlaylistPreset != 0 || record.mPackName == folderName))
        return;
    // The record follows its path in memory whatever happens to the file: the path is what the
    // browser and the database know the preset by.
    AdjustToPath(record, fileName, folderName);
    // Factory files belong to the installation and are never rewritten by a read.
    if (record.mIsFactory)
        return;
    bool rewritten = false;
    if (IsReplaceableFile(path))
    {
        try
        {
            // The database worker reads while the user may save: the correction is only
            // published over the very file it was made from.
            const std::optional<FileIdentity> source = IdentityOf(path);
            std::ifstream file(path, std::ios::binary);
            PresetData corrected;
            LoadPresetDataFromStream(corrected, file);
            file.close();
            AdjustToPath(corrected.mId, fileName, folderName);
            rewritten = WriteVerifiedPresetFile(path, corrected, [&] { return source && IdentityOf(path) == source; });
        }
        catch (const std::exception& error)
        {
            PRESET_LOG_LOCATED(kError, "CheckPresetDataAgainstFileSystem", "Failed to write data to ",
                               PresetLog::Quoted(path.string()), " with error : ", error.what());
        }
    }
    if (!rewritten)
        PRESET_LOG_LOCATED(kError, "CheckPresetDataAgainstFileSystem",
                           "could not reopen preset for save for error checking permissions: ",
                           PresetLog::Quoted(path.string()));
}

namespace {

// The save: a temporary file beside the target, read back and compared, then renamed over it.
// stillCurrent, when given, is asked right before the rename and can call it off.
bool WriteVerifiedPresetFile(const std::filesystem::path& path, PresetData& preset,
                             const std::function<bool()>& stillCurrent)
{
    if (path.empty())
    {
        PRESET_LOG_LOCATED(kError, "WritePresetFile", "Couldn't write preset file, empty path");
        return false;
    }
    std::error_code error;
    if (std::filesystem::exists(path, error))
        PRESET_LOG_LOCATED(kInfo, "WritePresetFile", "Writing preset to a file that already exists.",
                           PresetLog::Quoted(path.string()));
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder, error))
    {
        std::filesystem::create_directories(folder, error);
        if (error)
            return WriteFailure(path, __LINE__, error.message());
    }

    // Reading gives every part record a list; writing them too keeps the read-back comparable.
    EnsureSlotListsCoverSlots(preset);
    std::string text;
    try
    {
        std::ostringstream stream;
        SavePresetArchive(stream, preset);
        text = std::move(stream).str();
    }
    catch (const std::exception& failure)
    {
        return WriteFailure(path, __LINE__, failure.what());
    }

    const std::string temporary = ReserveTemporaryName(path);
    if (temporary.empty())
    {
        const std::string reason = std::strerror(errno);
        PRESET_LOG_LOCATED(kError, "WritePresetFile", "could not reopen preset for save for error checking permissions: ",
                           PresetLog::Quoted(path.string()));
        return WriteFailure(path, __LINE__, reason);
    }
    // From here on every way out either publishes the temporary file or removes it.
    const auto discard = [&temporary] { ::unlink(temporary.c_str()); };
    if (!xml_tools::WriteFileAtomically(temporary, text))
    {
        discard();
        return WriteFailure(path, __LINE__, "the temporary file could not be written");
    }
    PresetLog::Plain(kNotice, "save preset to file : ", path.string());

    bool equal = false;
    try
    {
        std::ifstream check(temporary, std::ios::binary);
        if (!check.is_open())
            PRESET_LOG_LOCATED(kError, "WritePresetFile", "could not reopen preset after save for error checking: ",
                               path.string());
        PresetData readBack;
        LoadPresetDataFromStream(readBack, check);
        equal = ArePresetsEqual(readBack, preset);
        if (!equal)
            PRESET_LOG_LOCATED(kError, "WritePresetFile", "error while writing preset ", PresetDataToString(preset.mId));
    }
    catch (const std::exception& failure)
    {
        PRESET_LOG_LOCATED(kError, "WritePresetFile", "Failed to check for errors in file ",
                           PresetLog::Quoted(path.string()), " with error : ", failure.what());
    }
    if (!equal)
    {
        discard();
        return false;
    }
    if (const auto hook = gBeforePublish.load())
        hook(path.c_str());
    if (stillCurrent && !stillCurrent())
    {
        discard();
        PresetLog::Plain(kNotice, "preset file changed while it was being corrected, left as it is: ",
                         PresetLog::Quoted(path.string()));
        return false;
    }
    if (gRename.load()(temporary.c_str(), path.c_str()) != 0)
    {
        const std::string reason = std::strerror(errno);
        discard();
        return WriteFailure(path, __LINE__, reason);
    }
    return true;
}

} // namespace

bool WritePresetFile(const std::filesystem::path& path, PresetData& preset)
{
    return WriteVerifiedPresetFile(path, preset, {});
}

int CheckPresetArchiveHeader(ValidationIssueList& issues, const std::filesystem::path& path)
{
    static const std::string kExpected = "22 serialization::archive 10 0 5";
    const std::string_view prefix(kExpected.data(), kArchiveHeaderVersionPosition);

    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        AddIssueText(issues, 34, path.string());
    std::string line;
    for (int c = file.is_open() ? file.get() : EOF; c != EOF && c != '\n'; c = file.get())
    {
        line += static_cast<char>(c);
        if (line.size() == kArchiveHeaderVersionPosition + 1)
            break;
    }
    if (line.size() < prefix.size() || std::string_view(line).substr(0, prefix.size()) != prefix)
        AddIssueText(issues, 38, path.string() + " : " + line);
    if (line.size() <= kArchiveHeaderVersionPosition)
        return -1;
    const char digit = line[kArchiveHeaderVersionPosition];
    return digit >= '0' && digit <= '9' ? digit - '0' : -1;
}

void StampPlexaroVersion(int instrumentId, PresetDataId& record, bool stampLast)
{
    if (instrumentId != static_cast<int>(kPlexaroInstrumentId))
        return;
    if (record.mIsFactory && record.mPlexaroVersionFirst.empty())
        record.mPlexaroVersionFirst = kPlexaroProgramVersion;
    if (stampLast)
        record.mPlexaroVersionLast = kPlexaroProgramVersion;
}

std::pair<int, int> ParseVersionMajorMinor(std::string_view text)
{
    const size_t dot = text.find('.');
    if (text.empty() || dot == std::string_view::npos)
        return {0, 0};
    const int major = ParseLeadingInt(text.substr(0, dot));
    const int minor = ParseLeadingInt(text.substr(dot + 1));
    if (major == 0 && minor == 0)
        PRESET_LOG_LOCATED(kWarning, "operator()", "Invalid version string : ", text);
    return {major, minor};
}

namespace PresetFileTesting {

RenameFunction SetRenameFunction(RenameFunction rename)
{
    return gRename.exchange(rename != nullptr ? rename : &std::rename);
}

PublishHook SetBeforePublishFunction(PublishHook hook)
{
    return gBeforePublish.exchange(hook);
}

} // namespace PresetFileTesting

} // namespace Quorvel::JuceQuorvelLib
