// The host-facing life cycle: initialize and terminate never let an exception reach the host,
// the instance's preset manager, and the units and program lists the host shows.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "basictools/ModulePaths.h"
#include "basictools/PathUtils.h"
#include "wrapperlib/src/HostProcessing/HostDetection.h"
#include "wrapperlib/src/PlugInPresets/LoadStepTimer.h"
#include "wrapperlib/src/QuorvelProcessor/ContentLoader.h"
#include "jucequorvellib/src/Preset/PresetFolders.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/PlugInPresets/PresetManager.h"
#include "wrapperlib/src/VST3/ControllerConstants.h"
#include "wrapperlib/src/VST3/ControllerPresetHost.h"

#include <exception>
#include <map>
#include <string>

namespace Quorvel::WrapperLib {

namespace {

constexpr Steinberg::int32 kFirstGroupUnitId = 17;

void ToString128(const std::string& text, Steinberg::Vst::String128 out)
{
    CopyUtf8ToString128(text, out, 128);
}

} // namespace

bool BaseController::IsWrapperHost() const
{
    return mHostName == "VST2 Wrapper" || mHostName == "VST3-AU Wrapper" || mHostName == "Standalone Quorvel" ||
           IsAAXWrapper();
}

Steinberg::tresult PLUGIN_API BaseController::initialize(Steinberg::FUnknown* context)
{
    // A plain host calling twice gets the instance it already has; a wrapper's second call runs
    // again and is refused when its context is still held.
    if (mInitialized && !IsWrapperHost())
    {
        CLog::Instance()->Log("init", CLog::kNotice, "[initialize] already initialized");
        return Steinberg::kResultOk;
    }
    try
    {
        return InitializeSteps(context);
    }
    catch (const std::exception& e)
    {
        CLog::Instance()->Log("init", CLog::kError, "[initialize] failed with exception : ", e.what());
    }
    catch (...)
    {
        CLog::Instance()->Log("init", CLog::kError, "[initialize] failed with an unknown exception");
    }
    // What the failed steps created stays until terminate or the release of the object.
    return Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API BaseController::terminate()
{
    try
    {
        return TerminateSteps();
    }
    catch (const std::exception& e)
    {
        CLog::Instance()->Log("internal", CLog::kError, "could not terminate with exception : ", e.what());
    }
    catch (...)
    {
        CLog::Instance()->Log("internal", CLog::kError, "could not terminate");
    }
    RunningControllers::Remove(this);
    try
    {
        SingleComponentEffect::terminate();
    }
    catch (...)
    {
    }
    return Steinberg::kResultFalse;
}

int BaseController::ReadParameterDescription()
{
    LoadStepTimer timer("Read Parameter XML " + GetFileName(mParamXML), this);
    return mContentLoader->Load(mParamXML, GetDetectedHostName(mHostCode, GetHostFullPath()));
}

// ---- Preset manager ----------------------------------------------------------------------------

void BaseController::CreatePresetManager()
{
    DestroyPresetManager();
    mPresetHost = std::make_unique<ControllerPresetHost>(*this);
    mPresetHost->GetManager().SetPresetsRoot(JuceQuorvelLib::GetPresetsFolder());
    SetPresetManager(mPresetHost.get());
    mFirstMidiHelper.store(ParameterDescriptors::GetFirstMIDICCHelperVstIndex(mSlots[0][0].mInstrumentId),
                           std::memory_order_release);
}

void BaseController::DestroyPresetManager()
{
    if (mPresetHost == nullptr)
        return;
    // A load waiting for an earlier one gives up and the loader thread ends before anything
    // it reaches goes.
    mPresetHost->Stop();
    mFirstMidiHelper.store(kNoParamId, std::memory_order_release);
    SetPresetManager(nullptr);
    mPresetHost.reset();
}

PresetManager* BaseController::GetPlugInPresetManager() const
{
    return mPresetHost != nullptr ? &mPresetHost->GetManager() : nullptr;
}

// ---- Units and program lists ---------------------------------------------------------------------

void BaseController::BuildUnits()
{
    for (const auto& list : programLists)
        if (list)
            list->removeDependent(this);
    programLists.clear();
    programIndexMap.clear();
    units.clear();

    Steinberg::Vst::String128 name{};
    ToString128("Root", name);
    addUnit(new Steinberg::Vst::Unit(name, Steinberg::Vst::kRootUnitId, Steinberg::Vst::kNoParentUnitId,
                                     Steinberg::Vst::kNoProgramListId));

    if (const auto firstProgramChange = GetReservedVstParamId(ReservedKey::kProgramChange1, 0u))
    {
        for (Steinberg::int32 channel = 1; channel <= 16; ++channel)
        {
            ToString128("Program Ch" + std::to_string(channel), name);
            addUnit(new Steinberg::Vst::Unit(name, channel, Steinberg::Vst::kRootUnitId, channel - 1));
            if (auto* parameter = getParameterObject(*firstProgramChange + static_cast<std::uint32_t>(channel - 1)))
                parameter->getInfo().unitId = channel;
            ToString128("ProgramList Ch" + std::to_string(channel), name);
            auto* list = new Steinberg::Vst::ProgramList(name, channel - 1, channel);
            for (int program = 1; program <= 128; ++program)
            {
                ToString128("ProgramChange " + std::to_string(program), name);
                list->addProgram(name);
            }
            addProgramList(list);
        }
    }

    // One unit per parameter group of slot 0, in the order the groups first appear.
    const ParameterDescriptors* descriptors = InstrumentParamDescArray::FindInstrumentDescriptors(mInstrumentId);
    if (descriptors == nullptr)
        return;
    std::map<std::string, Steinberg::int32> groupUnits;
    Steinberg::int32 nextUnit = kFirstGroupUnitId;
    std::uint32_t index = 0;
    for (const ParamDescriptor& d : descriptors->mVstParamDescriptors)
    {
        const std::uint32_t id = index++;
        if (d.mGroupName.empty())
            continue;
        auto [unit, added] = groupUnits.emplace(d.mGroupName, nextUnit);
        if (added)
        {
            ToString128(d.mGroupName, name);
            addUnit(new Steinberg::Vst::Unit(name, nextUnit++, Steinberg::Vst::kRootUnitId,
                                             Steinberg::Vst::kNoProgramListId));
        }
        if (auto* parameter = getParameterObject(id))
            parameter->getInfo().unitId = unit->second;
    }
}

} // namespace Quorvel::WrapperLib
