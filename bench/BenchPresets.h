#pragma once

#include "jucequorvellib/src/Preset/PresetData.h"

#include <string>

namespace PresetBench {

// The largest preset the macro system allows: 4 macros x 36 destinations, each with a mapping
// entry and two bounds, on top of the instrument's own parameters.
inline Quorvel::JuceQuorvelLib::PresetData WorstCasePreset()
{
    using namespace Quorvel::JuceQuorvelLib;
    PresetData preset;
    preset.mId = PresetDataId("Factory", "Worst Case", "Electric Piano", "Sound Design", 0);
    preset.mId.mInstrumentId = 92;
    preset.mId.mVersion = "1.0.5";
    preset.mId.mCharacteristics = {{"Genres", {"Jazz/Blues", "Soul/R&B"}}, {"Styles", {"Warm", "Mellow"}}};
    for (int i = 0; i < 400; ++i)
        preset.mParameters["Param_" + std::to_string(i)] = static_cast<float>(i) / 400.0f;
    for (int m = 1; m <= 4; ++m)
    {
        for (int d = 1; d <= 36; ++d)
        {
            preset.mData["Macro" + std::to_string(m) + "_Mapped" + std::to_string(d)] = "Param_" + std::to_string(d * m);
            preset.mParameters["Macro" + std::to_string(m) + "_MinValue" + std::to_string(d)] = 0.125f;
            preset.mParameters["Macro" + std::to_string(m) + "_MaxValue" + std::to_string(d)] = 0.875f;
        }
    }
    return preset;
}

// Preset number i of a library of ordinary presets, 50 packs, 40 parameters each.
inline Quorvel::JuceQuorvelLib::PresetData LibraryPreset(int i)
{
    using namespace Quorvel::JuceQuorvelLib;
    PresetData preset;
    preset.mId = PresetDataId("Pack " + std::to_string(i % 50), "Preset " + std::to_string(i), "Keys", "Ann", 0);
    preset.mId.mInstrumentId = 92;
    for (int p = 0; p < 40; ++p)
        preset.mParameters["Param_" + std::to_string(p)] = 0.5f;
    return preset;
}

} // namespace PresetBench
