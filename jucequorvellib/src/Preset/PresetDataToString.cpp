#include "jucequorvellib/src/Preset/PresetDataToString.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/PresetData.h"

namespace Quorvel::JuceQuorvelLib {

std::string PresetDataToString(const PresetDataId& id)
{
    std::string characteristics;
    for (const auto& [kind, names] : id.mCharacteristics)
    {
        for (const auto& name : names)
        {
            if (!characteristics.empty())
                characteristics += ", ";
            characteristics += name;
        }
    }
    return "p : " + id.mName + " sd : " + id.mSoundDesigner + " pk : " + id.mPackName + " i : "
         + GetInstrumentName(id.mInstrumentId, true) + " " + std::to_string(id.mVariationIdx) + " t : " + id.mType
         + " st : " + id.mSubtype + " m : " + (id.mMode == 0 ? "Single" : "Multi") + " c : [" + characteristics
         + "] (" + (id.mIsFactory ? "Factory" : "User") + ")";
}

} // namespace Quorvel::JuceQuorvelLib
