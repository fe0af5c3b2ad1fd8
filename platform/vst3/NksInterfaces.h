#pragma once

// The interfaces through which an NKS-capable host and the plug-in find each other: the host
// asks for the metadata document and sends vendor-specific queries.

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"

namespace nks {

class INKS1Plugin : public Steinberg::FUnknown
{
public:
    // A vendor-specific query: its code, a size or a value, and the answer's buffer.
    virtual Steinberg::int32 PLUGIN_API query(Steinberg::int32 code, Steinberg::int64 sizeOrValue, void* answer) = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID(INKS1Plugin, 0x4E93AF45, 0xA4904C68, 0xBF41B535, 0x443028AE)

class INKSMetadataPlugin : public Steinberg::FUnknown
{
public:
    // Writes the metadata document into the host's stream.
    virtual Steinberg::tresult PLUGIN_API writeMetadata(Steinberg::IBStream* stream) = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID(INKSMetadataPlugin, 0x5F2E1675, 0x46C24B61, 0x87684487, 0x53E4FD07)

inline const Steinberg::FUID INKS1Plugin::iid(INKS1Plugin_iid);
inline const Steinberg::FUID INKSMetadataPlugin::iid(INKSMetadataPlugin_iid);

} // namespace nks
