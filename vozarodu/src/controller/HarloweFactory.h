#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace Quorvel::VozarOdu {

inline constexpr const char* kVendor = "Quorvel";
inline constexpr const char* kProductName = "Harlowe";
inline constexpr const char* kProductVersion = "1.0.5.6366";
inline constexpr const char* kSdkVersion = "VST 3.7.5";
inline constexpr const char* kSubCategories = "Instrument|Synth";
inline constexpr const char* kAudioModuleCategory = "Audio Module Class";
inline constexpr const char* kCompatibilityCategory = "Plugin Compatibility Class";

// The two class records of the bundle's factory, built once per process: the audio module and the
// plug-in compatibility class. They differ only in class id and category.
const Steinberg::PClassInfo2& AudioModuleClassInfo();
const Steinberg::PClassInfo2& CompatibilityClassInfo();
Steinberg::PFactoryInfo FactoryInfo();

// The audio module's create function: a new controller through its edit-controller face, or null
// (and one log line) when its construction throws.
Steinberg::FUnknown* CreateAudioModule(void* context);

// Logs that a controller could not be made (category "internal", error).
void LogControllerCreationFailure();

// Makes a `Controller` and hands it out through its edit-controller face; an exception from its
// construction never reaches the host: it gets null and the log one line.
template <class Controller>
Steinberg::FUnknown* CreateGuardedInstance()
{
    try
    {
        return static_cast<Steinberg::Vst::IEditController*>(new Controller());
    }
    catch (...)
    {
        LogControllerCreationFailure();
        return nullptr;
    }
}

// The process-wide factory with one more reference for the caller (what the exported entry
// returns).
Steinberg::IPluginFactory* AcquireHarloweFactory();

} // namespace Quorvel::VozarOdu
