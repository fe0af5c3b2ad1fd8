#include "wrapperlib/src/Params/VersionnedPresetConverter.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

#include <stdexcept>

namespace Quorvel::WrapperLib {

VersionnedPresetConverter& VersionnedPresetConverter::GetDefault()
{
    static VersionnedPresetConverter converter;
    return converter;
}

unsigned ConvertPreset(VersionnedPresetConverter& converter, JuceQuorvelLib::PresetData& preset, std::uint32_t slot,
                       const void* callerData, std::uint32_t instrumentId)
{
    ParameterDescriptors& descriptors = InstrumentParamDescArray::GetInstrumentDescriptors(instrumentId);
    // A slot the preset does not have would read past its part list.
    if (slot > preset.mSlotIds.size())
        throw std::out_of_range("ConvertPreset: the preset has no part " + std::to_string(slot));
    JuceQuorvelLib::PresetDataId& slotId = slot == 0 ? preset.mId : preset.mSlotIds[slot - 1];
    PresetConversionContext context{
        callerData,
        descriptors,
        JuceQuorvelLib::GetSlotName(static_cast<int>(slot), JuceQuorvelLib::kPlexaroInstrumentId).paramPrefix,
        slot,
        preset,
        slotId,
    };
    return converter.Convert(context);
}

} // namespace Quorvel::WrapperLib
