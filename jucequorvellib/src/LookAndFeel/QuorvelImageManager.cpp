#include "jucequorvellib/src/LookAndFeel/QuorvelImageManager.h"

#include "basictools/CLog.h"
#include "basictools/PathUtils.h"
#include "basictools/Resources.h"
#include "jucequorvellib/src/Utils/ImageFileHeader.h"
#include "jucequorvellib/src/Utils/StripArchive.h"

#include <chrono>
#include <filesystem>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr const char* kSizeConstant = "__SIZE__";
constexpr const char* kSharedConstant = "__SHARED__";

std::int64_t NowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && (path[0] == '/' || path[0] == '~');
}

std::string WorkingFolder()
{
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

// "knob.png [3]" → "knob.png " (the character before "[" stays).
std::string CutStripIndex(const std::string& name)
{
    if (name.empty() || name.back() != ']')
        return name;
    const std::size_t open = name.rfind('[');
    return open == std::string::npos ? name : name.substr(0, open);
}

// The extension as the strips read it: from the last "." unless a "/" follows it; else empty.
std::string ExtensionOf(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return {};
    return path.substr(dot);
}

bool Locate(const std::string& name, std::string& folder, bool warn)
{
    Resources* resources = Resources::Instance();
    return Resources::LocateFile(name, folder, warn, resources->GetResourcesFolder(), resources->GetSearchPaths(),
                                 false);
}

const juce::Image& NullImage()
{
    static const juce::Image null;
    return null;
}

} // namespace

QuorvelImageManager::QuorvelImageManager()
{
    mImages.max_load_factor(1.0f);
    mStrips.max_load_factor(1.0f);
}

QuorvelImageManager::~QuorvelImageManager() = default;

void QuorvelImageManager::AddLoadTime(std::int64_t startMicroseconds)
{
    mTotalLoadTime += NowMicroseconds() - startMicroseconds;
}

void QuorvelImageManager::ClearCache()
{
    mTotalLoadTime = 0;
    mImages.clear();
    mStrips.clear();
    CaseChecker::ClearCache();
}

std::string QuorvelImageManager::ResolveConstants(const std::string& name) const
{
    return ResolveConstant(name, mImageConstants);
}

std::string QuorvelImageManager::ResolveImagePath(const std::string& name) const
{
    const std::string resolved = CutStripIndex(ResolveConstants(name));
    if (IsAbsolute(resolved))
        return resolved;
    std::string path;
    std::error_code error;
    if (!resolved.empty() && std::filesystem::exists(resolved, error))
        path = resolved;
    else if (resolved.empty() || !Resources::Instance()->FindFile(resolved, path, true))
        return resolved;
    if (!IsAbsolute(path))
        path = WorkingFolder() + "/" + path;
    return path;
}

bool QuorvelImageManager::LoadImage(const std::string& name, std::string& outPath, bool strip, bool warn)
{
    const std::string resolved = ResolveConstants(name);
    std::string folder;
    std::string found;
    if (strip) {
        const std::string extension = ExtensionOf(resolved);
        if (extension == ".qstr" && Locate(GetStripArchiveName(resolved), folder, false))
            found = GetStripArchiveName(resolved);
        else if (const std::string first = RemoveExtension(resolved) + "1" + extension; Locate(first, folder, warn))
            found = first;
    }
    if (found.empty()) {
        const std::string cut = CutStripIndex(resolved);
        if (!Locate(cut, folder, warn))
            return false;
        found = cut;
    }
    if (!IsAbsolute(folder + found))
        folder = WorkingFolder() + "/" + folder;
    outPath = folder + name;
    CheckPathOnce(folder + found);
    return true;
}

juce::Image QuorvelImageManager::LoadImageFromFile(const std::string& name)
{
    if (!name.empty() && name.back() == ']') {
        if (ResolveImagePath(name).empty())
            return {};
        const std::size_t open = name.rfind('[');
        if (open == std::string::npos) {
            CLog::Instance()->Log("gui", CLog::kError,
                                  "[QuorvelImageManager] Cannot load specific image from strip file defined as \"",
                                  name, "\" : missing [ ");
            return {};
        }
        try {
            const std::int32_t index = std::stoi(name.substr(open + 1));
            const std::string stripName = open == 0 ? std::string() : name.substr(0, open - 1);
            const std::int64_t start = NowMicroseconds();
            juce::Image frame = GetImageFromStrip(stripName, index);
            AddLoadTime(start);
            return frame;
        } catch (const std::exception&) {
            CLog::Instance()->Log("gui", CLog::kError,
                                  "[QuorvelImageManager] Cannot load specific image from strip file defined as ", name);
            return {};
        }
    }
    CLog::Instance()->Log("gui", CLog::kInfo, "[QuorvelImageManager] Load image from file ", name);
    const std::string path = ResolveImagePath(name);
    if (path.empty())
        return {};
    const std::int64_t start = NowMicroseconds();
    juce::Image image = juce::ImageCache::getFromFile(juce::File(juce::String::fromUTF8(path.c_str())));
    AddLoadTime(start);
    return image;
}

void QuorvelImageManager::ReloadImage(const std::string& name)
{
    if (name.empty())
        return;
    ImageEntry& entry = mImages[name];
    entry.image = LoadImageFromFile(ResolveConstants(name));
    entry.width = entry.image.isValid() ? entry.image.getWidth() : 0;
    entry.height = entry.image.isValid() ? entry.image.getHeight() : 0;
}

juce::Image QuorvelImageManager::GetImage(const std::string& name)
{
    auto found = mImages.find(name);
    if (found == mImages.end() || found->second.image.isNull()) {
        ReloadImage(name);
        found = mImages.find(name);
    }
    return found == mImages.end() ? juce::Image() : found->second.image;
}

std::optional<std::pair<int, int>> QuorvelImageManager::GetCachedImageSize(const std::string& name)
{
    if (const auto found = mImages.find(name); found != mImages.end())
        return std::pair(found->second.width, found->second.height);
    const auto size = GetImageSizeFromFile(ResolveImagePath(name));
    if (!size)
        return std::nullopt;
    mImages[name] = ImageEntry{{}, size->width, size->height};
    return std::pair(size->width, size->height);
}

juce::Drawable* QuorvelImageManager::GetDrawable(const std::string& name)
{
    if (const auto found = mDrawables.find(name); found != mDrawables.end())
        return found->second.get();
    const std::string path = ResolveImagePath(name);
    if (path.empty())
        return nullptr;
    try {
        auto& slot = mDrawables[name];
        slot = juce::Drawable::createFromImageFile(juce::File(juce::String::fromUTF8(path.c_str())));
        return slot.get();
    } catch (const std::exception&) {
        CLog::Instance()->Log("gui", CLog::kError, "drawable image was not found : ", name);
        return nullptr;
    }
}

void QuorvelImageManager::SetSize(const std::string& size)
{
    mImageConstants[kSizeConstant] = size;
    if (size == mCurrentSize)
        return;
    mCurrentSize = size;
    ReloadAllImages();
}

void QuorvelImageManager::ReloadAllImages()
{
    for (auto& [name, entry] : mImages) {
        if (entry.image.isNull())
            continue;
        entry.image = LoadImageFromFile(ResolveConstants(name));
        entry.width = entry.image.isValid() ? entry.image.getWidth() : 0;
        entry.height = entry.image.isValid() ? entry.image.getHeight() : 0;
    }
    for (auto& [name, entry] : mStrips) {
        entry.path = ResolveConstants(name);
        entry.frames.clear();
    }
    juce::ImageCache::releaseUnusedImages();
}

void QuorvelImageManager::UpdateSharedFolder()
{
    Resources* resources = Resources::Instance();
    const std::string resourcesFolder = resources->GetResourcesFolder();
    std::error_code error;
    std::string folder = resourcesFolder + ".." + "/" + "Shared";
    if (!std::filesystem::exists(folder, error)) {
        folder = resources->GetProgramDataFolder() + "/Quorvel/Shared";
        if (!std::filesystem::exists(folder, error))
            folder = GetParentFolder(resourcesFolder) + "/Shared";
    }
    if (folder == mSharedFolder)
        return;
    mSharedFolder = folder;
    mImageConstants[kSharedConstant] = folder;
}

void QuorvelImageManager::RemoveImageFromCache(const std::string& path)
{
    const std::string fileName = GetFileName(path);
    std::erase_if(mImages, [&fileName](const auto& entry) { return GetFileName(entry.first) == fileName; });
}

void QuorvelImageManager::ClearImageCaches()
{
    mImages.clear();
    mStrips.clear();
    juce::ImageCache::releaseUnusedImages();
}

// ---- Strips ---------------------------------------------------------------------------------------

std::string QuorvelImageManager::GetStripArchiveName(const std::string& name) const
{
    if (ExtensionOf(name) == ".qstr")
        return ResolveConstants(name);
    std::string base = RemoveExtension(name);
    while (!base.empty() && (base.back() == '/' || base.back() == '\\'))
        base.pop_back();
    return ResolveConstants(base + ".qstr");
}

void QuorvelImageManager::ReloadImageStrip(const std::string& stripName)
{
    const std::string path = ResolveConstants(stripName);
    try {
        StripEntry& entry = mStrips[stripName];
        entry.path = path;
        entry.frames.clear();
    } catch (const std::exception&) {
        CLog::Instance()->Log("gui", CLog::kError, "image was not found : ", path, "(", stripName, ")");
    }
}

juce::Image QuorvelImageManager::LoadStripFrameFromArchive(const std::string& archive, std::int32_t index)
{
    CLog::Instance()->Log("gui", CLog::kInfo, "[QuorvelImageManager] Load image from strip file ", archive);
    const std::string path = ResolveImagePath(archive);
    if (path.empty())
        return {};
    const std::int64_t start = NowMicroseconds();
    const std::uint32_t frameNumber = static_cast<std::uint32_t>(index) - 1u;
    const juce::int64 hash = (juce::String::fromUTF8(path.c_str()) + ":" + juce::String(frameNumber)).hashCode64();
    juce::Image frame = juce::ImageCache::getFromHashCode(hash);
    if (frame.isNull()) {
        using Status = StripArchiveReader::Status;
        const auto read = StripArchiveReader::ReadFrame(path, index);
        const std::string failed = "Failed to read image strip file '" + path + "': ";
        switch (read.status) {
        case Status::kOk:
            frame = juce::ImageFileFormat::loadFrom(read.bytes.data(), read.bytes.size());
            if (frame.isValid())
                juce::ImageCache::addImageToCache(frame, hash);
            break;
        case Status::kCannotOpen:
            CLog::Instance()->Log("gui", CLog::kError, failed, read.error);
            break;
        case Status::kTruncatedHeader:
            CLog::Instance()->Log("gui", CLog::kError, failed, "truncated header");
            break;
        case Status::kBadFrameOffset:
            CLog::Instance()->Log("gui", CLog::kError, failed, "frame offset outside the file");
            break;
        case Status::kBadIndex:
            CLog::Instance()->Log("gui", CLog::kError, "Trying to read bad strip index ", frameNumber, " in file '", path,
                                  "' containing ", read.header.frameCount, " images.");
            break;
        case Status::kBadMagic:
            break;
        }
    }
    AddLoadTime(start);
    return frame;
}

const juce::Image& QuorvelImageManager::GetImageFromStrip(const std::string& stripName, std::int32_t index)
{
    if (!mStrips.contains(stripName))
        ReloadImageStrip(stripName);
    const auto entryIt = mStrips.find(stripName);
    if (entryIt == mStrips.end())
        return NullImage();
    StripEntry& entry = entryIt->second;
    if (const auto frame = entry.frames.find(index); frame != entry.frames.end())
        return frame->second;

    const std::string extension = ExtensionOf(entry.path);
    const std::string archive = GetStripArchiveName(entry.path);
    std::error_code error;
    juce::Image frame;
    std::string tried;
    if (extension == ".qstr" || std::filesystem::exists(ResolveImagePath(archive), error)) {
        tried = archive;
        frame = LoadStripFrameFromArchive(archive, index);
    } else {
        tried = RemoveExtension(entry.path) + std::to_string(index) + extension;
        frame = LoadImageFromFile(tried);
    }
    if (frame.isNull()) {
        CLog::Instance()->Log("gui", CLog::kError, "image was not found : ", tried, "(", stripName, ")");
        return NullImage();
    }
    return entry.frames.emplace(index, frame).first->second;
}

bool QuorvelImageManager::GetImageSize(const std::string& stripName, std::int32_t index, int& width,
                                       int& height) const
{
    const std::string extension = ExtensionOf(stripName);
    const std::string archive = GetStripArchiveName(stripName);
    std::error_code error;
    std::optional<ImageSize> size;
    if (extension == ".qstr" || std::filesystem::exists(ResolveImagePath(archive), error))
        size = GetImageSizeFromFile(ResolveImagePath(archive));
    else
        size = GetImageSizeFromFile(ResolveImagePath(RemoveExtension(stripName) + std::to_string(index) + extension));
    if (!size)
        return false;
    width = size->width;
    height = size->height;
    return true;
}

} // namespace Quorvel::JuceQuorvelLib
