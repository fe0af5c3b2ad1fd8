#include "jucequorvellib/src/Preset/PresetData.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/InstrumentVariations.h"
#include "jucequorvellib/src/Preset/PresetDataToString.h"

#include <nlohmann/json.hpp>

namespace Quorvel::JuceQuorvelLib {

PresetDataId::PresetDataId(std::string packName, std::string name, std::string type, std::string soundDesigner,
                           int32_t mode)
    : mName(std::move(name))
    , mPackName(std::move(packName))
    , mSoundDesigner(std::move(soundDesigner))
    , mMode(mode)
    , mType(std::move(type))
{
}

bool PresetDataId::operator==(const PresetDataId& o) const
{
    return mName == o.mName && mSoundDesigner == o.mSoundDesigner && mPackName == o.mPackName
        && mArtist == o.mArtist && mType == o.mType && mSubtype == o.mSubtype
        && mInstrumentId == o.mInstrumentId && mIsFavorite == o.mIsFavorite
        && mCharacteristics == o.mCharacteristics && mComment == o.mComment && mIsFactory == o.mIsFactory
        && mReservedNumber == o.mReservedNumber && mVersion == o.mVersion && mFlagA == o.mFlagA
        && mFlagB == o.mFlagB && mFlagC == o.mFlagC && mMode == o.mMode;
}

namespace {

// How many parts a preset saved as this instrument has; 0 when it has none of its own.
size_t SaveAsPartCount(unsigned instrumentId)
{
    switch (instrumentId)
    {
    case 1: case 7: case 50: case 60: return 2;
    case 13: return 12;
    case 26: return 10;
    default: return 0;
    }
}

// A component is joined below the path even when it is absolute: a record named "/x" must not
// move a preset out of the presets root.
void AppendComponent(std::filesystem::path& path, const std::string& component)
{
    path /= std::filesystem::path(component).relative_path();
}

} // namespace

PresetData::PresetData(const PresetDataId& record, const PresetData& source, unsigned slot, unsigned instrumentId)
    : mId(source.mId)
    , mSlotIds(source.mSlotIds)
    , mNestedSlotIds(source.mNestedSlotIds)
{
    if (slot == 0)
    {
        mId = record;
        mId.mInstrumentId = instrumentId;
        const size_t parts = SaveAsPartCount(instrumentId);
        if (instrumentId == 26)
            mId.mMode = PresetDataId::eMode_Multi;
        if (parts != 0 && mId.mMode == PresetDataId::eMode_Multi)
        {
            mSlotIds.resize(parts);
            if (instrumentId != kPlexaroInstrumentId)
            {
                for (auto& part : mSlotIds)
                {
                    part.mMode = PresetDataId::eMode_Single;
                    part.mInstrumentId = instrumentId;
                }
            }
        }
    }
    else
    {
        if (source.mId.mMode == PresetDataId::eMode_Single)
        {
            mId = record;
            mId.mInstrumentPart1 = mId.mInstrumentId;
            mId.mInstVersionPart1 = mId.mVersion;
            mId.mInstrumentId = kPlexaroInstrumentId;
            mId.mVersion = mId.mPlexaroVersionLast;
            mId.mMode = PresetDataId::eMode_Single;
        }
        mSlotIds.at(slot - 1) = record;
    }
    mId.mConvertedFromSingle = false;
    mId.mIsTwoPartMulti = false;
}

std::filesystem::path PresetData::BuildPresetPath(const PresetDataId& record, const std::filesystem::path& root,
                                                  bool factory)
{
    std::filesystem::path path = root / (factory ? "Factory" : "User");
    AppendComponent(path, record.mPackName);
    AppendComponent(path, record.mName);
    return path;
}

nlohmann::json PresetData::ToJson(const PresetDataId& record, bool modified)
{
    nlohmann::json info = nlohmann::json::object();
    std::filesystem::path path(GetInstrumentName(record.mInstrumentId, true));
    path /= BuildPresetPath(record, {}, record.mIsFactory);
    info["path"] = path.string();
    if (!record.mIsFactory)
    {
        info["preset_name"] = record.mName;
        info["type_name"] = record.mType;
        info["instrument_name"] = GetInstrumentBaseName(record.mInstrumentId);
    }
    if (modified)
        info["preset_modified"] = "1";
    return info;
}

std::string DescribePresetData(const PresetData& preset)
{
    std::string text = PresetDataToString(preset.mId);
    for (const auto& slot : preset.mSlotIds)
        text += "\n Single - " + PresetDataToString(slot);
    return text;
}

bool IsVariationIndexValid(int32_t instrumentId, int32_t variationIndex)
{
    const InstrumentVariations* variations = FindInstrumentVariations(instrumentId);
    if (variations == nullptr)
        return true;
    return variationIndex >= 0 && static_cast<size_t>(variationIndex) < variations->variationNames.size();
}

} // namespace Quorvel::JuceQuorvelLib
