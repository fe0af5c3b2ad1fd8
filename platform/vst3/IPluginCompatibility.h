#pragma once

// The plug-in compatibility interface, which the SDK copy in Debian's JUCE package (3.7.2)
// predates: a host asks the factory's compatibility class which older plug-ins this one
// replaces. Declared here in the SDK's own form so that a newer SDK can take its place.

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"

namespace Steinberg {

class IPluginCompatibility : public FUnknown
{
public:
    // Writes the compatibility JSON text into `stream`.
    virtual tresult PLUGIN_API getCompatibilityJSON(IBStream* stream) = 0;

    static const FUID iid;
};

DECLARE_CLASS_IID(IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)

// Defined inline so that the header alone declares the id, without a source of its own.
#ifndef INIT_CLASS_IID
inline const FUID IPluginCompatibility::iid(IPluginCompatibility_iid);
#endif

} // namespace Steinberg
