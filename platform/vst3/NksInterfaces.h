#pragma once

// The interfaces through which an NKS-capable host and the plug-in find each other. Only their
// identifiers matter to the controller core; the operations belong to the NKS export.

#include "pluginterfaces/base/funknown.h"

namespace nks {

class INKS1Plugin : public Steinberg::FUnknown
{
public:
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID(INKS1Plugin, 0x4E93AF45, 0xA4904C68, 0xBF41B535, 0x443028AE)

class INKSMetadataPlugin : public Steinberg::FUnknown
{
public:
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID(INKSMetadataPlugin, 0x5F2E1675, 0x46C24B61, 0x87684487, 0x53E4FD07)

inline const Steinberg::FUID INKS1Plugin::iid(INKS1Plugin_iid);
inline const Steinberg::FUID INKSMetadataPlugin::iid(INKSMetadataPlugin_iid);

} // namespace nks
