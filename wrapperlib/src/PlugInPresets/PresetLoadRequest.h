#pragma once

// A preset load request as the plug-in issues it: the preset model's request plus whether it
// goes through the loader thread and whether the loaded preset must be marked modified.

#include "jucequorvellib/src/Preset/PresetLoader.h"

namespace Quorvel::WrapperLib {

struct PresetLoadRequest : JuceQuorvelLib::PresetLoader::PresetToLoadInfo
{
    PresetLoadRequest() = default;
    PresetLoadRequest(const JuceQuorvelLib::PresetLoader::PresetToLoadInfo& info, bool asynchronous)
        : PresetToLoadInfo(info)
        , mAsynchronous(asynchronous)
    {
    }

    // Marks the loaded preset modified and tells the listeners (after an asynchronous load).
    bool mMarkModified = false;
    // Queued on the loader thread; otherwise loaded on the caller's thread.
    bool mAsynchronous = false;
};

} // namespace Quorvel::WrapperLib
