#include "jucequorvellib/src/Preset/BasicPresetManager.h"

namespace Quorvel::JuceQuorvelLib {

BasicPresetManager::BasicPresetManager()
{
    mLoader = std::make_unique<PresetLoader>(*this);
    SetPresetParamWrapper(std::make_unique<BasicPresetParamWrapper>());
}

} // namespace Quorvel::JuceQuorvelLib
