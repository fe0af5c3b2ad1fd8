#pragma once

// The two NKS interfaces of the plug-in object. They are parts of the controller, not objects of
// their own: reference counting and further queries go to the controller.

#include "platform/vst3/NksInterfaces.h"

#include <functional>

namespace Quorvel::WrapperLib {

class NksPluginInterfaces
{
public:
    using WriteMetadata = std::function<Steinberg::tresult(Steinberg::IBStream*)>;
    using VendorQuery = std::function<Steinberg::int32(Steinberg::int32, Steinberg::int64, void*)>;

    NksPluginInterfaces() = default;
    NksPluginInterfaces(const NksPluginInterfaces&) = delete;
    NksPluginInterfaces& operator=(const NksPluginInterfaces&) = delete;

    // Binds the interfaces to their owner (the controller) before the first answer.
    void Bind(Steinberg::FUnknown* owner, WriteMetadata write, VendorQuery query);
    bool IsBound() const { return mOwner != nullptr; }
    static bool IsNksInterface(const Steinberg::TUID iid);
    // For an NKS identifier: adds a reference to the owner and answers the interface.
    Steinberg::tresult Query(const Steinberg::TUID iid, void** obj);

private:
    // One interface of the owner: reference counting and further queries are the owner's.
    template <class Interface>
    class Part : public Interface
    {
    public:
        explicit Part(NksPluginInterfaces& parts) : mParts(parts) {}
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
        {
            return mParts.mOwner->queryInterface(iid, obj);
        }
        Steinberg::uint32 PLUGIN_API addRef() override { return mParts.mOwner->addRef(); }
        Steinberg::uint32 PLUGIN_API release() override { return mParts.mOwner->release(); }

    protected:
        NksPluginInterfaces& mParts;
    };
    class Metadata final : public Part<nks::INKSMetadataPlugin>
    {
    public:
        using Part::Part;
        Steinberg::tresult PLUGIN_API writeMetadata(Steinberg::IBStream* stream) override;
    };
    class Vendor final : public Part<nks::INKS1Plugin>
    {
    public:
        using Part::Part;
        Steinberg::int32 PLUGIN_API query(Steinberg::int32 code, Steinberg::int64 sizeOrValue, void* answer) override;
    };

    Steinberg::FUnknown* mOwner = nullptr;
    WriteMetadata mWrite;
    VendorQuery mQuery;
    Metadata mMetadata{*this};
    Vendor mVendor{*this};
};

} // namespace Quorvel::WrapperLib
