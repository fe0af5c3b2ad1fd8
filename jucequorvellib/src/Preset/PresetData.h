#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// Metadata record of a preset or of one part of a multi preset. Members below mMetadata are
// stored inside it under their own keys (see PresetArchive); the transient ones are never stored.
class PresetDataId
{
public:
    enum Mode : int32_t
    {
        eMode_Single = 0,
        eMode_Multi = 1,
        eMode_Part = 2,
    };

    PresetDataId() = default;
    PresetDataId(std::string packName, std::string name, std::string type, std::string soundDesigner, int32_t mode);

    // Compares the user-visible identity only (names, taxonomy, flags); ids of variations, legacy
    // fields, product ids, metadata and part fields do not take part.
    bool operator==(const PresetDataId& other) const;
    bool operator!=(const PresetDataId& other) const { return !(*this == other); }

    std::string mName;
    std::string mPackName;
    uint32_t mInstrumentId = 0;
    std::string mSoundDesigner;
    std::string mLegacyType = "Unknown";
    std::string mFallbackType = "Custom"; // transient
    std::vector<std::string> mLegacyCharacteristics;
    bool mIsFactory = false;
    bool mIsFavorite = false;
    std::string mComment;
    uint64_t mReservedNumber = 0;
    std::string mVersion;
    int32_t mVariationIdx = -1;
    uint8_t mFlagA = 0;
    uint8_t mFlagB = 0;
    uint8_t mFlagC = 0;
    int32_t mMode = eMode_Single;
    bool mIsFromHostState = false;    // transient
    std::string mHostVersion;         // transient
    bool mConvertedFromSingle = false; // transient
    bool mIsTwoPartMulti = false;     // transient
    std::vector<int32_t> mProductIds;
    std::string mReservedText;
    std::map<std::string, std::string> mMetadata;
    int32_t mPlaylistPreset = 0;
    int32_t mHardwareVersion = -1;
    int32_t mIsInitPreset = -1;
    std::string mOriginalPackName;
    std::string mOriginalPresetName;
    bool mIsOriginalFactory = false;
    uint32_t mInstrumentPart1 = 0;
    uint32_t mInstrumentPart2 = 0;
    int32_t mInstrumentPart1VariationIdx = -1;
    int32_t mInstrumentPart2VariationIdx = -1;
    std::string mPlexaroVersionFirst;
    std::string mPlexaroVersionLast;
    std::string mInstVersionPart1;
    std::string mInstVersionPart2;
    std::string mArtist;
    std::string mSubtype;
    std::string mType;
    std::map<std::string, std::vector<std::string>> mCharacteristics;
};

// A preset: parameter values plus the metadata of the whole preset and of each part.
class PresetData
{
public:
    PresetData() = default;
    // Save As: the records of source with record put in place of the main record (slot 0) or of
    // part slot, and no parameter values. Throws std::out_of_range for a part source lacks.
    PresetData(const PresetDataId& record, const PresetData& source, unsigned slot, unsigned instrumentId);

    // Brings a freshly read preset up to date in memory: taxonomy, per-instrument migrations,
    // part clean-up. Always true; errors of the steps reach the caller.
    static bool FixUpAfterLoad(PresetData& preset);
    // root / "Factory" or "User" / pack / name; no extension.
    static std::filesystem::path BuildPresetPath(const PresetDataId& record, const std::filesystem::path& root,
                                                 bool factory);
    // The preset info record of usage events; every value is a string.
    static nlohmann::json ToJson(const PresetDataId& record, bool modified);

    std::map<std::string, float> mParameters;
    // Data parameters hold arbitrary bytes (some are four-byte binary integers).
    std::map<std::string, std::string> mData;
    PresetDataId mId;
    std::vector<PresetDataId> mSlotIds;                   // part k at k-1
    std::vector<std::vector<PresetDataId>> mNestedSlotIds; // parts of part k at k-1
};

// Read-only view of a preset file's head: reading one fills only the main record, so a browser can
// list thousands of files without parsing their parameters.
class PresetDataParseHelper : public PresetData
{
};

// The favourite flag of a factory preset, kept in a side file because factory files are never
// rewritten.
struct PresetDataFactoryModified
{
    bool mIsFavorite = false;
};

// One additional file carried in a preset bundle.
struct FileToImport
{
    std::filesystem::path mPath;
    std::string mContent;
};

std::string DescribePresetData(const PresetData& preset);
bool IsVariationIndexValid(int32_t instrumentId, int32_t variationIndex);

} // namespace Quorvel::JuceQuorvelLib
