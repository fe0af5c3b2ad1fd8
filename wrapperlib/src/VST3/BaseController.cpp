#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/MessageThreadCall.h"
#include "wrapperlib/src/VST3/BaseControllerProcessingHost.h"
#include "wrapperlib/src/VST3/ControllerPresetHost.h"
#include "wrapperlib/src/VST3/FirstMessageTiming.h"
#include "wrapperlib/src/VST3/NksColorUpdaterTimer.h"
#include "wrapperlib/src/VST3/OutputHWManager.h"
#include "wrapperlib/src/VST3/OutputMidiManager.h"
#include "wrapperlib/src/EngineTimer/ProcessDataDrainTimer.h"
#include "wrapperlib/src/HostProcessing/ControllerProcessing.h"
#include "wrapperlib/src/HostProcessing/HostDetection.h"

#include "basictools/CLog.h"
#include "basictools/ModulePaths.h"
#include "basictools/PathUtils.h"
#include "basictools/Resources.h"
#include "wrapperlib/src/QuorvelProcessor/ContentLoader.h"
#include "wrapperlib/src/VST3/ControllerConstants.h"

#include "pluginterfaces/vst/ivsthostapplication.h"

#include <juce_events/juce_events.h>

#include <sys/stat.h>

#include <exception>
#include <functional>

namespace Quorvel::WrapperLib {

namespace {

bool FileExists(const std::string& path)
{
    struct stat info{};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ToUtf8(const Steinberg::Vst::String128 text)
{
    std::string result;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
    {
        const auto c = static_cast<std::uint32_t>(text[i]);
        if (c < 0x80)
            result += static_cast<char>(c);
        else if (c < 0x800)
        {
            result += static_cast<char>(0xC0 | (c >> 6));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            result += static_cast<char>(0xE0 | (c >> 12));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return result;
}

void LogMissingDescription(const char* what, const char* member, const std::string& fileName, const std::string& value)
{
    CLog::Instance()->Log("description", CLog::kError, "Condition failed  => fileStatus\nin file : BaseController:",
                          __LINE__, "\n[XML] File not found, unlock and exit.\n[LOG] ## ", what, " = ", fileName,
                          "\n[LOG] ## ", member, " = ", value);
}

} // namespace

// Parameters are created and released where they are changed. An exception travels back to
// the caller.
void RunOnMessageThreadAndWait(const std::function<void()>& fn)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->isThisTheMessageThread())
    {
        fn();
        return;
    }
    struct Call
    {
        const std::function<void()>* mFn;
        std::exception_ptr mError;
    } call{&fn, nullptr};
    manager->callFunctionOnMessageThread(
        [](void* data) -> void* {
            auto* c = static_cast<Call*>(data);
            try
            {
                (*c->mFn)();
            }
            catch (...)
            {
                c->mError = std::current_exception();
            }
            return nullptr;
        },
        &call);
    if (call.mError)
        std::rethrow_exception(call.mError);
}

BaseController::BaseController(std::uint32_t instrumentId)
    : mInstrumentId(instrumentId)
    , mDescriptorProxy(static_cast<std::int32_t>(kSlotCount), instrumentId)
{
    // The first controller of the process reads "log.conf"; the last one silences the log.
    CLog::AttachClient();
    CLog::Instance()->Log("init", CLog::kDebug, "In : BaseController:", __LINE__, " [BaseController] ",
                          static_cast<const void*>(this));
    LoadDescriptionXml(GetProductFileStem(GetDyLibFullPath()));
    mAccessibilityStatePath = Resources::Instance()->GetProgramDataFolder() + "/Quorvel/AccessibilityState.txt";
    // Lives as long as the controller: writes from other threads are queued even before
    // initialize, never applied on the caller's thread.
    mMessageListener = std::make_unique<BaseControllerMessageListener>(this);
    CreateProcessing();
    mFirstMessageTiming = std::make_unique<FirstMessageTiming>(mPerformanceManager);
}

bool BaseController::HasPostedFirstMessageTiming() const
{
    return mFirstMessageTiming != nullptr && mFirstMessageTiming->HasPosted();
}

BaseController::~BaseController()
{
    // Posted and delayed callbacks find the controller gone from here on (a running one ends first).
    mLifetime.Expire();
    ReleaseEditor();
    CLog::Instance()->Log("exit", CLog::kDebug, "In : BaseController:", __LINE__, " [~BaseController] ",
                          static_cast<const void*>(this), " FirstCtorLastDtor::Id ", CLog::ClientCount());
    if (mPlugView != nullptr)
        CLog::Instance()->Log("internal", CLog::kError, "Condition failed  => mPlugView == 0\nin file : BaseController:",
                              __LINE__, "\nPlugView should have been reset in terminate");
    // The engines go before anything they report to.
    DestroyProcessing();
    // The listener's timers and wake-ups run on the message thread: it goes there too.
    mMessageListener->DetachOwner();
    if (!IsOnMessageThread() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        auto* listener = mMessageListener.release();
        juce::MessageManager::getInstance()->callFunctionOnMessageThread(
            [](void* data) -> void* {
                delete static_cast<BaseControllerMessageListener*>(data);
                return nullptr;
            },
            listener);
    }
    else
        mMessageListener.reset();
    // No listener may keep a pointer into parameters that go now.
    for (auto& group : mSlots)
        for (auto& record : group)
        {
            record.mInternalParameters.clear();
            record.mSlotVstParameters.clear();
        }
    for (int set = 1; set >= 0; --set)
        mParameterSets.Get(set == 1).removeAll();
    CLog::DetachClient();
}

std::string BaseController::GetProductFileStem(const std::string& executablePath)
{
    std::string name = GetFileName(executablePath);
    if (name.rfind("lib", 0) == 0)
        name = name.substr(3);
    return name;
}

void BaseController::LoadDescriptionXml(const std::string& stem)
{
    const std::string name = RemoveExtension(stem);
    Resources& resources = *Resources::Instance();

    std::string found;
    if (resources.FindFile(name + ".xml", found, false, true))
        mParamXML = found;
    else
        LogMissingDescription("filename", "mParamXML", name + ".xml", mParamXML);

    found.clear();
    if (resources.FindFile(name + "_actions.xml", found, false, true))
        mActionsXML = found;
    else
        CLog::Instance()->Log("description", CLog::kNotice, "There's no parameter actions XML.");

    const std::string folder = GetParentFolder(mParamXML);
    mControllersMidiConfig.clear();
    if (!mParamXML.empty())
    {
        if (FileExists(folder + "/controllers/controllers.prefmidi.xml"))
            mControllersMidiConfig = folder + "/controllers/controllers.prefmidi.xml";
        else if (FileExists(folder + "/controllers/controllers-common.prefmidi.xml"))
            mControllersMidiConfig = folder + "/controllers/controllers-common.prefmidi.xml";
    }

    found.clear();
    if (resources.FindFile(name + "_gui.xml", found, false, true))
        mGUIXML = found;
    else
        LogMissingDescription("filename_gui", "mGUIXML", name + "_gui.xml", mGUIXML);

    if (!mParamXML.empty())
    {
        CLog::Instance()->Log("description", CLog::kNotice, "Set Resources Folder to : ", folder);
        resources.SetResourcesFolder(folder);
        for (auto& group : mSlots)
            group[0].mPreferences.SetFilePath(resources.GetResourcesFolder());
    }
}

Steinberg::tresult BaseController::InitializeSteps(Steinberg::FUnknown* context)
{
    CLog::Instance()->Log("init", CLog::kDebug, "In : BaseController:", __LINE__, " [initialize] ");
    const Steinberg::tresult result = SingleComponentEffect::initialize(context);
    if (result != Steinberg::kResultOk)
        return result;

    Steinberg::FUnknownPtr<Steinberg::Vst::IHostApplication> host(context);
    if (host)
    {
        Steinberg::Vst::String128 name{};
        if (host->getName(name) == Steinberg::kResultOk)
            mHostName = ToUtf8(name);
    }
    mNksHost = HostOffersNksInterface(context);
    mTerminating.store(false);
    mListenerRegistry.Reopen();
    CreateOutputMidiManager();
    DetectHost();

    CreateOutputHWManager();
    // The controllers the controllers' configuration describes are the "MIDI Controller" items.
    if (!mControllersMidiConfig.empty())
        if (auto names = OutputMidiManager::ParseControllerNames(mControllersMidiConfig, true); !names.empty())
            mMidiControllerNames = std::move(names);
    mContentLoader = CreateContentLoader(mInstrumentId, 1, mMidiControllerNames);
    if (mParamXML.empty() || ReadParameterDescription() != 1)
    {
        // A host that gets an exception out of initialize goes down with it: refuse instead.
        CLog::Instance()->Log("init", CLog::kError, "[initialize] cannot read the parameter description ", mParamXML);
        SingleComponentEffect::terminate();
        return Steinberg::kResultFalse;
    }
    RunOnMessageThreadAndWait([this] {
        SlotData slot0{&mSlots[0][0], &mParameterSets.GetCurrent(), &mListenerRegistry, 0, false};
        AddParams(slot0, mReservedTables[0], mInstrumentId);
        mSlots[1][0].mInstrumentId = mInstrumentId;
        BuildUnits();
    });
    CreatePresetManager();
    // MIDI learn: the factory and the user's configurations; the current one wins over the
    // controller fallbacks.
    RunOnMessageThreadAndWait([this] {
        LoadMIDIConfigFiles(true);
        SetCurrentConfigHasPriority(true);
    });

    // The engine is created last; without it the instrument stays silent but the host keeps
    // a working instance (its state, parameters and editor), so this is logged, not refused.
    if (!InitProcessing())
        CLog::Instance()->Log("init", CLog::kError, "[initialize] the sound engine could not be loaded");
    StartEngineDrain();

    RunningControllers::Add(this);
    mInitialized = true;
    // A fresh instance opens with the default preset; a host restoring a project replaces it by
    // its state right after.
    try
    {
        ApplyDefaultPreset();
        RunOnMessageThreadAndWait([this] {
            FinishSlotSetUp();
            BindSlotToEngine();
        });
    }
    catch (const std::exception& e)
    {
        CLog::Instance()->Log("init", CLog::kError, "[initialize] the default preset could not be applied: ", e.what());
    }
    RunOnMessageThreadAndWait([this] { FinishInitialize(); });
    CLog::Instance()->Log("init", CLog::kDebug, "Out : BaseController:", __LINE__, " [initialize] ");
    return Steinberg::kResultOk;
}

Steinberg::tresult BaseController::TerminateSteps()
{
    CLog::Instance()->Log("exit", CLog::kDebug, "In : BaseController:", __LINE__, " [terminate] ");
    mTerminating.store(true);
    const bool wasInitialized = mInitialized;
    mInitialized = false;
    RunningControllers::Remove(this);
    DestroyPresetManager();
    if (wasInitialized)
        RunOnMessageThreadAndWait([this] {
            for (std::uint32_t slot = 0; slot < kSlotCount; ++slot)
                SaveSlotPreferences(slot);
            for (const std::uint32_t id : mListenedReservedIds)
                mListenerRegistry.RemoveListener(id, this);
            mListenedReservedIds.clear();
        });
    RunOnMessageThreadAndWait([this] {
        for (bool alternate : {true, false})
            for (std::uint32_t slot = kSlotCount; slot-- > 0;)
            {
                SlotData data{&mSlots[alternate ? 1 : 0][slot], &mParameterSets.Get(alternate), &mListenerRegistry,
                              slot, alternate};
                AddParams(data, mReservedTables[alternate ? 1 : 0], 0);
            }
    });
    StopEngineDrain();
    DestroyProcessing();
    if (mOutputMidi != nullptr && mOutputMidi->IsRunning())
        mOutputMidi->CloseOutputPorts();
    SetOutputHWManager(nullptr);
    mOutputHW.reset();
    mContentLoader.reset();
    CLog::Instance()->Log("exit", CLog::kDebug, "Out : BaseController:", __LINE__, " [terminate] ");
    return SingleComponentEffect::terminate();
}

bool BaseController::IsOnMessageThread() const
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

void BaseController::ReportTiming(const std::string& label, const std::string& unit, double scale, double value)
{
    CLog::Instance()->Log("timing", CLog::kInfo, label, " : ", value * scale, " ", unit);
}

Steinberg::tresult PLUGIN_API BaseController::getUnitByBus(Steinberg::Vst::MediaType type,
                                                           Steinberg::Vst::BusDirection dir, Steinberg::int32 busIndex,
                                                           Steinberg::int32 channel, Steinberg::Vst::UnitID& unitId)
{
    if (type == Steinberg::Vst::kEvent && dir == Steinberg::Vst::kInput && busIndex == 0 && channel >= 0 &&
        channel < 16)
    {
        unitId = channel + 1;
        return Steinberg::kResultOk;
    }
    return Steinberg::kResultFalse;
}

int BaseController::GetMidiAssignParamId() const
{
    const auto id = GetReservedInternalParamId(ReservedInternalKey::kMidiAssign, 0u);
    return id ? static_cast<int>(*id) : -1;
}

int BaseController::GetMidiAssignmentChangedValue() const
{
    const auto id = GetReservedInternalParamId(4, 0u);
    return id ? static_cast<int>(*id) : -1;
}

MidiLearnAssignment BaseController::FindAssignment(int controller, int channel) const noexcept
{
    const JuceQuorvelLib::MidiAssignmentInfo info = MidiConfigManager::FindAssignment(controller, channel, true);
    MidiLearnAssignment result;
    if (info.mFound)
    {
        result.mParamId = info.mParamId;
        result.mFound = true;
        result.mMin = info.mMin;
        result.mMax = info.mMax;
        result.mTakeoverMode = info.mTakeoverMode;
        result.mIsRelative = info.mIsRelative;
    }
    return result;
}

bool BaseController::ComputeTakeoverValue(int controller, int channel, int mode, float& value, float incoming) noexcept
{
    return MidiConfigManager::ComputeTakeoverValue(0, controller, channel, mode, value, incoming);
}

std::int32_t BaseController::GetSlotInstrument(std::uint32_t slot) const
{
    return slot < kSlotCount ? static_cast<std::int32_t>(mSlots[0][slot].mInstrumentId) : 0;
}

const ParamValue* BaseController::GetParamRawValue(std::uint32_t id) const
{
    BaseParameter* parameter = FindParameterQuietly(id, false);
    return parameter != nullptr ? &static_cast<const BaseParameter*>(parameter)->GetValue() : nullptr;
}

bool BaseController::IsParamInputLocked() const
{
    const auto id = GetReservedParamId(67, 0u);
    if (!id)
        return false;
    const BaseParameter* parameter = FindParameterQuietly(*id, false);
    return parameter != nullptr && parameter->GetValue().IsFloat() && parameter->GetValue().GetFloat() > 0.5f;
}

const IParametersModifier::InternalParamTable* BaseController::GetInternalParamIds(int table, std::uint32_t slot) const
{
    if (table < 0 || table > 1 || slot >= kSlotCount)
        return nullptr;
    return &mReservedTables[static_cast<std::size_t>(table)].mReservedParamIds[slot];
}

} // namespace Quorvel::WrapperLib
