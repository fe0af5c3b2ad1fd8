#pragma once

#include "basictools/CSingleton.h"
#include "basictools/stlutils/ConstantReferences.h"
#include "jucequorvellib/src/Utils/CaseChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace Quorvel::JuceQuorvelLib {

// The editor's images: names from the GUI description resolved to files (with the "__SIZE__"
// and "__SHARED__" placeholders), decoded images and drawables cached by name, sizes read from
// file headers, image strips served frame by frame, and the time spent loading.
class QuorvelImageManager : public CSingleton<QuorvelImageManager>, public CaseChecker
{
public:
    struct ImageEntry
    {
        juce::Image image;
        int width = 0;
        int height = 0;
    };

    struct StripEntry
    {
        std::string path;
        std::map<std::int32_t, juce::Image> frames;
    };

    QuorvelImageManager();
    ~QuorvelImageManager() override;

    // Forgets the load time, the image and strip caches and the tested paths; drawables stay.
    void ClearCache() override;

    std::string ResolveConstants(const std::string& name) const;
    std::string ResolveImagePath(const std::string& name) const;
    // Locates the file of an image (or of a strip's first frame or archive); writes the folder
    // where it was found followed by the name as passed. Nothing is decoded.
    bool LoadImage(const std::string& name, std::string& outPath, bool strip, bool warn);
    // Decodes one file, or one frame of a strip for "<strip> [<index>]".
    juce::Image LoadImageFromFile(const std::string& name);
    void ReloadImage(const std::string& name);
    // The image cache as widgets read it: loaded on first use, the null image when missing.
    juce::Image GetImage(const std::string& name);
    // A size only, from the cache or the file's header (kept in the cache without an image).
    std::optional<std::pair<int, int>> GetCachedImageSize(const std::string& name);
    juce::Drawable* GetDrawable(const std::string& name);

    void SetSize(const std::string& size);
    void UpdateSharedFolder();
    void RemoveImageFromCache(const std::string& path);
    void ClearImageCaches();

    // ---- Image strips -------------------------------------------------------------------------
    // Frame `index` (1-based), decoded once; the null image (and an error line) when it fails.
    const juce::Image& GetImageFromStrip(const std::string& stripName, std::int32_t index);
    void ReloadImageStrip(const std::string& stripName);
    std::string GetStripArchiveName(const std::string& name) const;
    bool GetImageSize(const std::string& stripName, std::int32_t index, int& width, int& height) const;

    std::int64_t GetTotalLoadTimeMicroseconds() const { return mTotalLoadTime; }
    const std::string& GetCurrentSize() const { return mCurrentSize; }
    const std::string& GetSharedFolder() const { return mSharedFolder; }
    std::unordered_map<std::string, ImageEntry>& GetImageCache() { return mImages; }
    const std::unordered_map<std::string, StripEntry>& GetStripCache() const { return mStrips; }
    // Sets an image constant directly (for tools and tests that have no UI builder).
    void SetImageConstant(const std::string& name, const std::string& value) { mImageConstants[name] = value; }

    static void DeleteInstance() { Destroy(); }

private:
    void ReloadAllImages();
    juce::Image LoadStripFrameFromArchive(const std::string& archive, std::int32_t index);
    void AddLoadTime(std::int64_t startTicks);

    std::int64_t mTotalLoadTime = 0;
    std::map<std::string, std::unique_ptr<juce::Drawable>> mDrawables;
    std::unordered_map<std::string, ImageEntry> mImages;
    std::unordered_map<std::string, StripEntry> mStrips;
    std::string mCurrentSize;
    std::string mSharedFolder;
    StringConstants mImageConstants;
};

} // namespace Quorvel::JuceQuorvelLib
