#include "vozarodu/src/controller/HarloweFactory.h"

#include "basictools/CLog.h"
#include "jucequorvellib/src/Midi/PluginCompatibility.h"
#include "platform/vst3entry/PluginFactory.h"
#include "vozarodu/src/controller/VozarOduController.h"
#include "wrapperlib/src/VST3/ControllerConstants.h"

#include <new>

namespace Quorvel::VozarOdu {

using namespace Steinberg;

namespace {

PClassInfo2 MakeClassInfo(const TUID cid, const char* category)
{
    return PClassInfo2(cid, PClassInfo::kManyInstances, category, kProductName, 0, kSubCategories, "",
                       kProductVersion, kSdkVersion);
}

void RegisterClasses(Platform::PluginFactory& factory)
{
    factory.registerClass(AudioModuleClassInfo(), CreateAudioModule);
    factory.registerClass(CompatibilityClassInfo(), &JuceQuorvelLib::PluginCompatibility::createInstance);
}

} // namespace

const PClassInfo2& AudioModuleClassInfo()
{
    static const PClassInfo2 info = [] {
        TUID cid;
        WrapperLib::ControllerConstants::GetProcessorClassId().toTUID(cid);
        return MakeClassInfo(cid, kAudioModuleCategory);
    }();
    return info;
}

const PClassInfo2& CompatibilityClassInfo()
{
    static const PClassInfo2 info = [] {
        TUID cid;
        IPluginCompatibility::iid.toTUID(cid);
        return MakeClassInfo(cid, kCompatibilityCategory);
    }();
    return info;
}

PFactoryInfo FactoryInfo()
{
    return PFactoryInfo(kVendor, "https://www.quorvel.invalid", "mailto:support@quorvel.invalid",
                        PFactoryInfo::kUnicode);
}

void LogControllerCreationFailure()
{
    CLog::Instance()->Log("internal", CLog::kError, "could not create instance of controller\n");
}

FUnknown* CreateAudioModule(void*)
{
    return CreateGuardedInstance<VozarOduController>();
}

IPluginFactory* AcquireHarloweFactory()
{
    return Platform::PluginFactory::AcquireFactory(FactoryInfo(), RegisterClasses);
}

} // namespace Quorvel::VozarOdu
