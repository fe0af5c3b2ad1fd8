#pragma once

// The default preset manager for hosts without a plug-in manager: one process-wide instance with
// its own factory-editing flag, a loader bound to it and the empty parameter wrapper.

#include "jucequorvellib/src/Preset/IPresetManager.h"

#include "basictools/CSingleton.h"

namespace Quorvel::JuceQuorvelLib {

class BasicPresetManager : public IPresetManager, public CSingleton<BasicPresetManager>
{
public:
    BasicPresetManager();

    bool IsFactoryEditingEnabled() const override { return mFactoryEditing; }
    void SetFactoryEditingEnabled(bool enabled) override { mFactoryEditing = enabled; }

private:
    bool mFactoryEditing = false;
};

} // namespace Quorvel::JuceQuorvelLib
