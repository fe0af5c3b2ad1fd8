#include "wrapperlib/src/VST3/NksPluginInterfaces.h"

namespace Quorvel::WrapperLib {

using Steinberg::FUnknownPrivate::iidEqual;

void NksPluginInterfaces::Bind(Steinberg::FUnknown* owner, WriteMetadata write, VendorQuery query)
{
    mOwner = owner;
    mWrite = std::move(write);
    mQuery = std::move(query);
}

bool NksPluginInterfaces::IsNksInterface(const Steinberg::TUID iid)
{
    return iidEqual(iid, nks::INKSMetadataPlugin::iid) || iidEqual(iid, nks::INKS1Plugin::iid);
}

Steinberg::tresult NksPluginInterfaces::Query(const Steinberg::TUID iid, void** obj)
{
    if (obj == nullptr)
        return Steinberg::kInvalidArgument;
    *obj = nullptr;
    if (mOwner == nullptr)
        return Steinberg::kNoInterface;
    if (iidEqual(iid, nks::INKSMetadataPlugin::iid))
        *obj = static_cast<nks::INKSMetadataPlugin*>(&mMetadata);
    else if (iidEqual(iid, nks::INKS1Plugin::iid))
        *obj = static_cast<nks::INKS1Plugin*>(&mVendor);
    else
        return Steinberg::kNoInterface;
    mOwner->addRef();
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API NksPluginInterfaces::Metadata::writeMetadata(Steinberg::IBStream* stream)
{
    return mParts.mWrite ? mParts.mWrite(stream) : Steinberg::kResultFalse;
}

Steinberg::int32 PLUGIN_API NksPluginInterfaces::Vendor::query(Steinberg::int32 code, Steinberg::int64 sizeOrValue,
                                                               void* answer)
{
    return mParts.mQuery ? mParts.mQuery(code, sizeOrValue, answer) : 0;
}

} // namespace Quorvel::WrapperLib
