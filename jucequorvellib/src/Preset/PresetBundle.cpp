#include "jucequorvellib/src/Preset/PresetBundle.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/LegacyTaxonomy.h"
#include "jucequorvellib/src/Preset/NameValidity.h"
#include "jucequorvellib/src/Preset/PresetArchive.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "jucequorvellib/src/Preset/PresetLog.h"
#include "jucequorvellib/src/Preset/PresetSlots.h"

#include "basictools/CException.h"
#include "basictools/xml/xml_tools.h"
#include "ziptool/src/ZipFile.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr int kDebug = CLog::kDebug;
constexpr int kWarning = CLog::kWarning;
constexpr int kError = CLog::kError;

constexpr unsigned kMultiHostInstrumentId = 60;
constexpr std::size_t kReadChunk = 8192;

bool EndsWithPng(const std::string& name)
{
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0;
}

std::string Trim(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0)
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0)
        --end;
    return text.substr(begin, end - begin);
}

bool IsSafeBundleEntryName(const std::string& name)
{
    return ZipFile::IsSafeEntryName(name) && name.find('\\') == std::string::npos;
}

std::string ReadWholeFile(const std::filesystem::path& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    ok = static_cast<bool>(in) && static_cast<bool>(bytes << in.rdbuf());
    return bytes.str();
}

bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    if (error)
        return false;
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
    if (error)
        return false;
    auto t = target.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++t)
    {
        if (r->empty()) // a trailing separator
            continue;
        if (t == target.end() || *t != *r)
            return false;
    }
    return t != target.end();
}

// Writes one additional file of an imported preset; false when the preset must count as failed.
bool WriteAdditionalFile(const FileToImport& file, const BundleFolders& folders)
{
    const std::filesystem::path path =
        file.mPath.is_relative() ? folders.mUserPresets / file.mPath : file.mPath;
    const std::string shown = file.mPath.string();
    if (file.mPath.empty() || !file.mPath.has_parent_path())
    {
        PRESET_LOG_LOCATED(kError, "operator()", "Additional file: ", shown, " has an empty parent directory");
        return true;
    }
    if (!IsInside(path, folders.mUserPresets))
    {
        PRESET_LOG_LOCATED(kError, "operator()", "Couldn't import additional file: ", shown,
                           " (outside the user preset folder)");
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
    {
        PRESET_LOG_LOCATED(kError, "operator()", "Additional file: could not creat folder for : ", shown);
        return true;
    }
    if (std::filesystem::exists(path, error))
    {
        bool read = false;
        if (std::filesystem::is_regular_file(path, error) && ReadWholeFile(path, read) == file.mContent && read)
            return true; // the same file again: nothing to do
        PRESET_LOG_LOCATED(kError, "operator()", "Couldn't import additional file: ", shown,
                           " (a different file is already there)");
        return false;
    }
    if (!xml_tools::WriteFileAtomically(path.string(), file.mContent))
    {
        PRESET_LOG_LOCATED(kError, "operator()", "Couldn't import additional file: ", shown);
        return false;
    }
    return true;
}

void ImportBankImage(const std::string& content, const std::filesystem::path& packImageFolder)
{
    std::istringstream stream(content);
    std::vector<FileToImport> files;
    if (!ReadFilesToImport(stream, files) || files.empty())
        return;
    std::error_code error;
    if (!std::filesystem::is_directory(packImageFolder, error))
        return;
    xml_tools::WriteFileAtomically((packImageFolder / kBankImageKey).string(), files.back().mContent);
}

// One preset entry; true when the entry was read (also when the preset is left out).
bool ImportPresetEntry(const std::string& entry, const std::string& content, std::vector<PresetData>& result,
                       std::vector<PresetDataId>& failed, const ImportHook& hook, const BundleFolders& folders)
{
    std::istringstream stream(content);
    PresetData preset;
    LoadPresetDataFromStream(preset, stream);
    // An imported preset is filed into a bank, never saved into the playlist entry of this side.
    preset.mId.mPlaylistPreset = 0;
    preset.mId.mPackName = CutToBytes(Trim(preset.mId.mPackName), kMaxBankNameBytes);
    preset.mId.mName = Trim(preset.mId.mName);
    if (preset.mId.mPackName.empty() || preset.mId.mName.empty())
        return true;
    // A bank or preset name becomes one folder or file name of the user tree.
    if (!IsPlainFileName(preset.mId.mPackName) || !IsPlainFileName(preset.mId.mName))
    {
        PRESET_LOG_LOCATED(kError, "Import", "Couldn't import file: ", entry,
                           " With error : the bank or preset name is not a plain name");
        return true;
    }
    bool ok = true;
    std::vector<FileToImport> files;
    const auto consumed = stream.tellg();
    if (consumed >= 0 && content.size() > static_cast<std::size_t>(consumed) + 1)
        ok = ReadFilesToImport(stream, files);
    if (hook)
        hook(preset, files);
    bool presetFailed = false;
    for (const FileToImport& file : files)
        if (!WriteAdditionalFile(file, folders))
            presetFailed = true;
    if (presetFailed)
    {
        failed.push_back(preset.mId);
        return ok;
    }
    ConvertLegacyTaxonomy(preset.mId);
    result.push_back(std::move(preset));
    return ok;
}

} // namespace

std::string CutToBytes(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut));
}

std::string BuildBundleEntryName(const PresetDataId& record)
{
    const InstrumentInfo* info = FindInstrumentInfo(record.mInstrumentId);
    std::string name = info != nullptr && !info->name.empty() ? info->name + "/" : std::string();
    return name + "User/" + record.mPackName + "/" + record.mName;
}

void AddFilesToStream(std::iostream& stream, const std::vector<FileToExport>& files)
{
    std::vector<FileToImport> records;
    for (const FileToExport& file : files)
    {
        std::error_code error;
        if (!std::filesystem::exists(file.mSourcePath, error))
            PRESET_LOG_LOCATED(kError, "AddFilesToStream", "Couldn't find file to export: ",
                               PresetLog::Quoted(file.mSourcePath.string()));
        std::ifstream in(file.mSourcePath, std::ios::binary);
        if (!in.is_open())
            continue;
        // A folder or a device opens but has no size to read: measuring it would be meaningless.
        if (!std::filesystem::is_regular_file(file.mSourcePath, error))
            throw std::runtime_error("Failed to read file.");
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size < 0)
            throw std::runtime_error("Failed to read file.");
        in.seekg(0, std::ios::beg);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        std::size_t done = 0;
        while (done < bytes.size())
        {
            const std::size_t chunk = std::min(kReadChunk, bytes.size() - done);
            in.read(bytes.data() + done, static_cast<std::streamsize>(chunk));
            if (static_cast<std::size_t>(in.gcount()) != chunk)
                throw std::runtime_error("Failed to read file.");
            done += chunk;
        }
        records.push_back({file.mNameInBundle, std::move(bytes)});
    }
    if (!records.empty())
        SavePresetArchive(stream, records);
}

ExportResult Export(const std::filesystem::path& destination, std::vector<PresetData> presets, const ExportHook& hook,
                    const std::filesystem::path& packImageFolder)
{
    if (presets.empty())
    {
        PRESET_LOG_LOCATED(kError, "Export", "Cannot export an empty preset list", destination.string());
        return {false, "Cannot export an empty preset list"};
    }
    ZipFile zip;
    for (PresetData& preset : presets)
    {
        if (preset.mId.mInstrumentId == kMultiHostInstrumentId && preset.mId.mMode == PresetDataId::eMode_Single)
            ConvertPlexaroSlotToPluginSingle(preset, 1, false);
        if (preset.mId.mIsFactory)
        {
            preset.mId.mIsOriginalFactory = true;
            preset.mId.mOriginalPackName = preset.mId.mPackName;
            preset.mId.mOriginalPresetName = preset.mId.mName;
            preset.mId.mIsFactory = false;
        }
        const std::string entry = BuildBundleEntryName(preset.mId);
        std::vector<FileToExport> files;
        if (hook)
            hook(preset, files);
        std::stringstream stream;
        SavePresetArchive(stream, preset);
        try
        {
            AddFilesToStream(stream, files);
        }
        catch (const std::runtime_error& error)
        {
            PRESET_LOG_LOCATED(kError, "Export", "Cannot export preset ", preset.mId.mName, ": ", error.what());
            return {false, error.what()};
        }
        stream.seekg(0);
        if (!zip.AddFile(entry, stream))
        {
            if (zip.GetContents().count(entry) != 0)
            {
                CLog::Instance()->Log("common", kWarning, "This file ", entry, " is already in the ZipFile");
                continue;
            }
            PRESET_LOG_LOCATED(kError, "Export", "Preset ", entry, " could not be exported in the zip");
            return {false, "Cannot export preset " + preset.mId.mName};
        }
    }

    const std::string imageName = presets.front().mId.mPackName + ".png";
    try
    {
        const std::filesystem::path image = packImageFolder / imageName;
        std::error_code error;
        // The image is looked up by bank name: a bank that is no plain name has none to offer.
        if (IsPlainFileName(presets.front().mId.mPackName) && std::filesystem::exists(image, error))
        {
            std::stringstream stream;
            AddFilesToStream(stream, {FileToExport{image, imageName, {}}});
            stream.seekg(0);
            if (!zip.AddFile(imageName, stream))
                PRESET_LOG_LOCATED(kError, "Export", "Bank image ", imageName, " could not be exported in the zip");
        }
    }
    catch (const std::exception& error)
    {
        PRESET_LOG_LOCATED(kDebug, "Export", "No bank image found in path : ", imageName, ". error : ", error.what());
    }

    std::ostringstream bytes;
    try
    {
        zip.Write(bytes);
    }
    catch (const std::exception& error)
    {
        PRESET_LOG_LOCATED(kError, "Export", "Cannot write the bundle ", destination.string(), ": ", error.what());
        return {false, "Cannot write " + destination.string()};
    }
    std::error_code error;
    const bool existed = std::filesystem::exists(destination, error);
    if (!xml_tools::WriteFileAtomically(destination.string(), bytes.str()))
    {
        PRESET_LOG_LOCATED(kError, "Export", "Cannot write the bundle ", destination.string());
        return {false, "Cannot write " + destination.string()};
    }
    if (existed)
        PRESET_LOG_LOCATED(kError, "Export", "This file is already existing, delete it before exporting: ",
                           destination.string());
    return {true, {}};
}

bool Import(const std::filesystem::path& bundle, std::vector<PresetData>& presets, std::vector<PresetDataId>& failed,
            const ImportHook& hook, const BundleFolders& folders)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(bundle, error))
    {
        PRESET_LOG_LOCATED(kError, "Import", "can only import regular files : ", bundle.string());
        return false;
    }
    ZipFile zip;
    {
        bool read = false;
        std::istringstream stream(ReadWholeFile(bundle, read));
        if (!read)
        {
            PRESET_LOG_LOCATED(kError, "Import", "can only import regular files : ", bundle.string());
            return false;
        }
        try
        {
            zip.Read(stream);
        }
        catch (const std::exception& damaged)
        {
            PRESET_LOG_LOCATED(kError, "Import", "Couldn't import file: ", bundle.string(), " With error : ",
                               damaged.what());
            return false;
        }
    }
    if (zip.GetContents().empty())
        return false; // no zip archive: the zip tool has said so

    // An image that an earlier import left waiting belongs to that import's bank, not this one.
    std::filesystem::remove(folders.mPackImages / kBankImageKey, error);

    std::vector<PresetData> result = presets;
    bool ok = true;
    for (const auto& [entry, content] : zip.GetContents()) // byte order of the names
    {
        if (!IsSafeBundleEntryName(entry))
        {
            PRESET_LOG_LOCATED(kError, "Import", "Couldn't import file: ", entry,
                               " With error : the entry name leaves the bundle's folders");
            continue;
        }
        try
        {
            if (EndsWithPng(entry))
                ImportBankImage(content, folders.mPackImages);
            else if (!ImportPresetEntry(entry, content, result, failed, hook, folders))
                ok = false;
        }
        catch (const std::exception& e)
        {
            PRESET_LOG_LOCATED(kError, "Import", "Couldn't import file: ", entry, " With error : ", e.what());
            ok = false;
        }
        catch (...)
        {
            PRESET_LOG_LOCATED(kError, "Import", "Couldn't import file: ", entry);
            ok = false;
        }
    }
    presets = std::move(result);
    return ok;
}

} // namespace Quorvel::JuceQuorvelLib
