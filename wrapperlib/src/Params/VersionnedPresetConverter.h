#pragma once

#include "jucequorvellib/src/Preset/PresetData.h"

#include <cstdint>
#include <string>

namespace Quorvel::WrapperLib {

class ParameterDescriptors;

// What a converter sees of the preset, or of one part of a multi preset, it converts.
struct PresetConversionContext
{
    const void* mCallerData;
    ParameterDescriptors& mDescriptors;
    std::string mSlotPrefix;
    std::uint32_t mSlot;
    JuceQuorvelLib::PresetData& mPreset;
    JuceQuorvelLib::PresetDataId& mSlotId;
};

// The hook through which an instrument converts presets of older description versions before
// their values are applied or sent to a controller keyboard. The default converts nothing.
class VersionnedPresetConverter
{
public:
    virtual ~VersionnedPresetConverter() = default;
    // 0: nothing converted.
    virtual unsigned Convert(PresetConversionContext&) { return 0; }

    // The process-wide default converter.
    static VersionnedPresetConverter& GetDefault();
};

// Builds the context of `slot` (0: the preset itself, n: part n) and asks the converter.
// Throws std::out_of_range for an unregistered instrument and for a part the preset lacks.
unsigned ConvertPreset(VersionnedPresetConverter& converter, JuceQuorvelLib::PresetData& preset, std::uint32_t slot,
                       const void* callerData, std::uint32_t instrumentId);

} // namespace Quorvel::WrapperLib
