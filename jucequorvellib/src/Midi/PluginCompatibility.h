#pragma once

#include "platform/vst3/IPluginCompatibility.h"

#include <base/source/fobject.h>

#include <atomic>
#include <string>

namespace Quorvel::JuceQuorvelLib {

// The factory's compatibility class: tells a host that this VST 3 plug-in replaces the VST 2
// version of the instrument, so that projects saved with the old one open with this one. It
// holds no state; every answer is computed from constants.
class PluginCompatibility : public Steinberg::FObject, public Steinberg::IPluginCompatibility
{
public:
    // The plug-in's processor class id, as 16 bytes.
    static constexpr char kProcessorClassId[17] = "QuorPNDTHRLWProc";
    // The VST 2 unique id, read with its first character as the most significant byte.
    static constexpr char kVst2UniqueId[5] = "HRLW";
    static constexpr const char* kProductName = "Harlowe";

    PluginCompatibility() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;
    Steinberg::tresult PLUGIN_API getCompatibilityJSON(Steinberg::IBStream* stream) override;

    // The factory's creation function: a new object, handed out through its compatibility face.
    static Steinberg::FUnknown* createInstance(void* context);

    // 32 upper-case hexadecimal digits each.
    static std::string NewIdentifier();
    static std::string OldIdentifier(const std::string& vst2UniqueId, const std::string& productName);
    // [{"New": "<NEW>","Old": ["<OLD>"]}]
    static std::string CompatibilityJSON();

private:
    ~PluginCompatibility() override = default;

    std::atomic<Steinberg::int32> mReferenceCount{1};
};

} // namespace Quorvel::JuceQuorvelLib
