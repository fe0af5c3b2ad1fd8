// The bundle's exported entry points, the only symbols the plug-in module shows a host.

#include "platform/vst3entry/ModuleLifetime.h"
#include "vozarodu/src/controller/HarloweFactory.h"

#define HARLOWE_EXPORT extern "C" __attribute__((visibility("default")))

HARLOWE_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return Quorvel::VozarOdu::AcquireHarloweFactory();
}

HARLOWE_EXPORT bool ModuleEntry(void* sharedLibraryHandle)
{
    return Quorvel::Platform::EnterModule(sharedLibraryHandle);
}

HARLOWE_EXPORT bool ModuleExit()
{
    return Quorvel::Platform::ExitModule();
}
