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
    class Metadata final : public nks::INKSMetadataPlugin
    {
    public:
        explicit Metadata(NksPluginInterfaces& parts) : mParts(parts) {}
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override;
        Steinberg::uint32 PLUGIN_API release() override;
        Steinberg::tresult PLUGIN_API writeMetadata(Steinberg::IBStream* stream) override;

    private:
        NksPluginInterfaces& mParts;
    };
    class Vendor final : public nks::INKS1Plugin
    {
    public:
        explicit Vendor(NksPluginInterfaces& parts) : mParts(parts) {}
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override;
        Steinberg::uint32 PLUGIN_API release() override;
        Steinberg::int32 PLUGIN_API query(Steinberg::int32 code, Steinberg::int64 sizeOrValue, void* answer) override;

    private:
        NksPluginInterfaces& mParts;
    };

    Steinberg::FUnknown* mOwner = nullptr;
    WriteMetadata mWrite;
    VendorQuery mQuery;
    Metadata mMetadata{*this};
    Vendor mVendor{*this};
};

} // namespace Quorvel::WrapperLib
