#include "jucequorvellib/src/Preset/PresetData.h"

#include "jucequorvellib/src/Preset/InstrumentVariations.h"
#include "jucequorvellib/src/Preset/PresetDataToString.h"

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
