// Parameter edits and automation: the one path every value change takes, whatever its source.
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessDataManager.h"
#include "wrapperlib/src/HostProcessing/ControllerProcessing.h"

#include "basictools/CLog.h"

#include <cmath>
#include <exception>

namespace Quorvel::WrapperLib {

namespace {

// Host kinds (the controller's families of host applications).
constexpr std::uint32_t kHostProTools = 7;
constexpr std::uint32_t kHostFLStudio = 3;

bool StoresWithoutSideEffects(int source)
{
    return source == BaseController::kSourceVst2Host || source == BaseController::kSourceLockRestore ||
           source == BaseController::kSourceMapping;
}

// Resets the automated parameter however the write ends.
class AutomationReset
{
public:
    AutomationReset(std::uint32_t& automated, std::uint32_t id, bool active)
        : mAutomated(automated), mId(id), mActive(active)
    {
    }
    ~AutomationReset()
    {
        if (mActive && mAutomated == mId)
        {
            CLog::Instance()->Log("parameters", CLog::kInfo, "Reset mParamIdAutomation to -1");
            mAutomated = kNoParamId;
        }
    }
    AutomationReset(const AutomationReset&) = delete;
    AutomationReset& operator=(const AutomationReset&) = delete;

private:
    std::uint32_t& mAutomated;
    std::uint32_t mId;
    bool mActive;
};

} // namespace

Steinberg::Vst::ParamValue PLUGIN_API BaseController::getParamNormalized(Steinberg::Vst::ParamID tag)
{
    VstParam* parameter = FindVstParam(tag);
    if (parameter == nullptr)
        return 0.0;
    return static_cast<double>(static_cast<const BaseParameter*>(parameter)->GetValue().GetFloat());
}

Steinberg::tresult PLUGIN_API BaseController::setParamNormalized(Steinberg::Vst::ParamID tag,
                                                                Steinberg::Vst::ParamValue value)
{
    try
    {
        if (mPresetManager != nullptr && mPresetManager->IsPresetLoading())
        {
            CLog::Instance()->Log("parameters", CLog::kInfo, "Preset is loading : do not process host event.");
            return Steinberg::kResultFalse;
        }
        CLog::Instance()->Log("parameters", CLog::kInfo, "Controller::setParamNormalized(cc:", tag, ") ", value);
        if (!(value >= 0.0 && value <= 1.0))
            // -1 is what the MIDI controller helpers are reset to: a host echoing it is answered.
            return value == -1.0 ? Steinberg::kResultOk : Steinberg::kResultFalse;

        const std::uint32_t firstHelper =
            ParameterDescriptors::GetFirstMIDICCHelperVstIndex(mSlots[0][0].mInstrumentId);
        if (firstHelper != kNoParamId && tag >= firstHelper && tag < firstHelper + kMidiHelperCount)
            return OnMidiControllerParam(tag, value);

        if (!IsOnMessageThread())
        {
            // Parameters change on the message thread: the rest of the work goes there, in order
            // with every other write.
            if (Steinberg::Vst::SwappableParameterContainer::GetAt(mParameterSets.GetCurrent(),
                                                                   static_cast<Steinberg::int32>(tag)) == nullptr)
                return Steinberg::kResultFalse;
            ParamValue posted(static_cast<float>(value));
            if (mMessageListener == nullptr ||
                !mMessageListener->Post(BaseControllerMessageListener::eSetParamNormalizedFromHost, kSourceHost, tag, posted))
                return Steinberg::kResultFalse;
            return Steinberg::kResultOk;
        }
        return ApplyHostValue(tag, value);
    }
    catch (const std::exception& e)
    {
        CLog::Instance()->ReportFailedCheck("parameters", "setParamNormalized", "BaseControllerEdits.cpp", __LINE__,
                                            e.what());
    }
    catch (...)
    {
        CLog::Instance()->ReportFailedCheck("parameters", "setParamNormalized", "BaseControllerEdits.cpp", __LINE__,
                                            "unknown exception");
    }
    return Steinberg::kResultFalse;
}

Steinberg::tresult BaseController::ApplyHostValue(std::uint32_t tag, double value)
{
    const std::uint32_t firstHelper = ParameterDescriptors::GetFirstMIDICCHelperVstIndex(mSlots[0][0].mInstrumentId);
    // A MIDI controller handed over from another thread.
    if (firstHelper != kNoParamId && tag >= firstHelper && tag < firstHelper + kMidiHelperCount)
        return OnMidiControllerParam(tag, value);
    if (HandleProgramChange(tag, mMirrors.mMidiChannelSetting, static_cast<float>(value)))
        return Steinberg::kResultOk;
    // The host moved the parameter: controllers assigned to it forget their last value.
    for (const auto& [number, channel] : GetCCsOfParam(GetCurrentMidiConfig(false), static_cast<int>(tag), false))
    {
        CLog::Instance()->Log("midi", CLog::kInfo, "setParamNormalized] Unassigned param id ", tag, " cc ", number,
                              " chan ", channel);
        if (firstHelper == kNoParamId)
            continue;
        ParamValue reset(-1.0f);
        SetParamValue(kSourceHost,
                      firstHelper + static_cast<std::uint32_t>(channel) * kMidiHelperControllers +
                          static_cast<std::uint32_t>(number),
                      reset);
    }

    if (static_cast<double>(GetParamFloatValue(tag)) == value)
    {
        CLog::Instance()->Log("parameters", CLog::kInfo, " setParamNormalized ", tag, "] IGNORED (equal value) ", value);
        return Steinberg::kResultOk;
    }
    if (tag == mEditedParamId)
    {
        CLog::Instance()->Log("parameters", CLog::kInfo, " setParamNormalized ", tag,
                              "] IGNORED (param under edition) ", value);
        return Steinberg::kResultOk;
    }
    auto* parameter = static_cast<VstParam*>(Steinberg::Vst::SwappableParameterContainer::GetAt(
        mParameterSets.GetCurrent(), static_cast<Steinberg::int32>(tag)));
    if (parameter == nullptr)
        return Steinberg::kResultFalse;
    parameter->SetNormalizedFromHost(value);
    ParamValue newValue(static_cast<float>(value));
    SetParamValue(kSourceHost, tag, newValue);
    return Steinberg::kResultOk;
}

bool BaseController::SetParamValue(int source, std::uint32_t id, ParamValue& value)
{
    if (!IsOnMessageThread())
    {
        // Values change on the message thread only; never on the caller's, not even before a
        // message loop runs: the queue keeps the order.
        if (mMessageListener == nullptr)
            return false;
        return mMessageListener->Post(BaseControllerMessageListener::eSetParamValue, source, id, value);
    }
    const std::uint32_t slot = InternalParamIds::GetSlot(id);
    if (id == kNoParamId || slot >= kSlotCount)
    {
        CLog::Instance()->Log("internal", CLog::kError, "out of range slot id ", "\n[LOG] ## outSlotId = ", slot,
                              "\n[LOG] ## mSlotNb = ", kSlotCount);
        return false;
    }
    BaseParameter* parameter = FindParameterQuietly(id, false);
    if (parameter == nullptr)
        LogParamNotFound(id, SlotData{&mSlots[0][slot], &mParameterSets.GetCurrent(), &mListenerRegistry, slot, false});
    return ApplyParamChange(source, id, value, parameter, slot);
}

void BaseController::SetParamValue(int source, std::uint32_t id, const ParamValue& value)
{
    ParamValue copy(value);
    SetParamValue(source, id, copy);
}

bool BaseController::ApplyParamChange(int source, std::uint32_t id, ParamValue& value, BaseParameter* parameter,
                                      std::uint32_t slot)
{
    if (parameter == nullptr)
        return false;
    if (source == kSourceSingleEdit)
        beginEdit(id);
    if (!StoresWithoutSideEffects(source))
        RecordUndoStep(source, id, value);

    const ParamDescriptor& descriptor = GetParamDescriptor(id);
    const ParamValue& stored = static_cast<const BaseParameter*>(parameter)->GetValue();
    if (value.IsFloat() != descriptor.mDefaultValue.IsFloat())
    {
        CLog::Instance()->Log("parameters", CLog::kError, "Invalid parameter type ", descriptor.mName);
        return false;
    }
    // A data parameter's size is bounded by its default's unless any size is allowed.
    const std::uint64_t limit = descriptor.mDefaultValue.IsFloat() ? 4 : descriptor.mDefaultValue.GetSize();
    if (!value.IsFloat() && (descriptor.mFlags & kFlagAnyDataSize) == 0 && limit > 0 && value.GetSize() > limit)
    {
        CLog::Instance()->Log("parameters", CLog::kError, "parameter value size set (", value.GetSize(),
                              ") is bigger than the param data descriptor size (", limit, ")", descriptor.mName);
        return false;
    }

    const bool hostParam = !InternalParamIds::IsInternalParam(id);
    const bool trackAutomation = source == kSourceHost && hostParam && mParamIdAutomation == kNoParamId;
    if (trackAutomation)
    {
        CLog::Instance()->Log("parameters", CLog::kInfo, "Set mParamIdAutomation to ", id);
        mParamIdAutomation = id;
    }
    AutomationReset automationReset(mParamIdAutomation, id, source == kSourceHost);

    if (mPresetManager != nullptr && !StoresWithoutSideEffects(source) &&
        (source != kSourceEngine || descriptor.mUpdatePresetChangeFromEngine) &&
        (descriptor.mFlags & kFlagPresetPart) != 0 && (descriptor.mFlags & kFlagNotPresetPart) == 0 &&
        !mPresetManager->IsPresetLoading() && !mMappingUpdate && !mMapping->IsUpdatingCurrentSlot())
    {
        bool building = false;
        for (const auto& record : mSlots[0])
            building = building || record.mIsBuildingView;
        if (!building && (source == kSourceHost || !stored.Equals(value)))
            mPresetManager->ParamChanged(id, slot, 0);
    }

    if (source == kSourceMidiPreview)
    {
        parameter->NotifyListeners(value, kSourceMidiPreview);
        return false;
    }
    const bool notify = source != kSourceVst2Host && source != kSourceLockRestore;
    parameter->SetValue(std::move(value), source, notify ? NotifyMode::kAlways : NotifyMode::kDeferred);
    const ParamValue& now = static_cast<const BaseParameter*>(parameter)->GetValue();
    // A quiet store tells no listener, but MIDI filtering reads the mirrors at once.
    if (!notify && IsOnMessageThread())
        UpdateMirrorsFromParam(id, now);
    OnPreferenceParamChanged(slot, id, descriptor, source);

    if (now.IsFloat())
    {
        std::vector<std::pair<std::uint32_t, float>> dependents;
        CollectDependentParamChanges(slot, id, dependents, now.GetFloat());
        for (const auto& [dependentId, dependentValue] : dependents)
        {
            ParamValue dependent(dependentValue);
            SetParamValue(source, dependentId, dependent);
        }
    }

    if (source >= kSourceMacro && GetReservedInternalParamId(ReservedInternalKey::kMidiChannel, 0u) == id)
        if (const auto allSoundsOff = GetMidiHelperParamId(MidiHelperKey::kAllSoundsOff, 0))
        {
            ParamValue on(1.0f);
            SetParamValue(kSourceController, *allSoundsOff, on);
            ParamValue off(0.0f);
            SetParamValue(kSourceController, *allSoundsOff, off);
        }

    const bool running = mInitialized && !mTerminating.load();
    bool push = (descriptor.mFlags & kFlagAlwaysPush) != 0;
    if (!push && running)
        push = source == kSourceController || source == kSourceMappingEdit || source == kSourceSingleEdit ||
               source >= kSourceMacro || (source == kSourceMidi && mHostKind == kHostFLStudio) ||
               (source == kSourceHost &&
                (IsMidiHelperVariant(id, MidiHelperKey::kPitchBend) || IsMidiHelperVariant(id, MidiHelperKey::kModWheel)) &&
                (descriptor.mMappingRoles & ParamMappingRoles::kMappable) == 0);
    if (push)
    {
        if (hostParam && slot == 0)
        {
            if (mHostKind == kHostProTools && mParamIdAutomation != kNoParamId && mParamIdAutomation != id)
            {
                CLog::Instance()->Log("parameters", CLog::kWarning, "dont performEdit ", id, " (", descriptor.mName,
                                      ") during parameter ", mParamIdAutomation,
                                      " automation. Send directly to the processor.");
                PushParamToEngine(id, now);
            }
            else
            {
                mParamIdPerformingEdit = id;
                CLog::Instance()->Log("parameters", CLog::kNotice, "[performEdit] ", id, " ", descriptor.mName);
                const Steinberg::tresult result = performEdit(id, static_cast<double>(now.GetFloat()));
                mParamIdPerformingEdit = kNoParamId;
                if (result != Steinberg::kResultOk && !mMappingUpdate)
                    CLog::Instance()->Log("message", CLog::kWarning, "could not send vst param perform edit : id ", id,
                                          " name ", descriptor.mName, " value ", now.GetFloat());
            }
        }
        else
            PushParamToEngine(id, now);
    }
    if (source == kSourceSingleEdit)
        endEdit(id);
    return true;
}

void BaseController::PushParamToEngine(std::uint32_t id, const ParamValue& value)
{
    ProcessDataManager* data = mProcessing != nullptr ? mProcessing->GetProcessDataManager() : nullptr;
    if (data != nullptr)
    {
        if (value.IsFloat())
        {
            const float f = value.GetFloat();
            if (data->PushParamDataToProcessorFromUIThread(id, &f, sizeof(f)))
                return;
        }
        else if (data->PushParamDataToProcessorFromUIThread(id, value.GetData(), static_cast<std::uint32_t>(value.GetSize())))
            return;
    }
    CLog::Instance()->Log("parameters", CLog::kError, "Processor: could not process internal paramdata (id:", id,
                          ", name:", GetParamName(static_cast<int>(id)),
                          ") PluginManager or ProcessDataMgr not initialized");
}

void BaseController::BeginEdit(int source, std::uint32_t target)
{
    if (PassesUndoFilter(source, target))
        GetUndoSystem().BeginGesture(target);
    const std::uint32_t id = mMapping->ResolveEditTarget(target);
    if (InternalParamIds::IsInternalParam(id) || id >= kSlotIdStride || id == mEditedParamId)
        return;
    if (mEditedParamId != kNoParamId)
        CLog::Instance()->Log("parameters", CLog::kError, "[BeginEdit] Currently editing param ", mEditedParamId,
                              " while receiving another param ", id);
    mEditedParamId = id;
    CLog::Instance()->Log("parameters", CLog::kNotice, "[BeginEdit] ", id);
    beginEdit(id);
}

void BaseController::EndEdit(int source, std::uint32_t target)
{
    // Whatever the filter says now: a gesture once opened is always closed.
    (void)source;
    if (GetUndoSystem().HasOpenGesture(target))
        GetUndoSystem().EndGesture(target);
    const std::uint32_t id = mMapping->ResolveEditTarget(target);
    if (InternalParamIds::IsInternalParam(id) || id >= kSlotIdStride || mEditedParamId == kNoParamId)
        return;
    if (id != mEditedParamId)
        CLog::Instance()->Log("parameters", CLog::kError, "[EndEdit] Trying to end parameter ", id,
                              " while the edited parameter is ", mEditedParamId);
    CLog::Instance()->Log("parameters", CLog::kNotice, "[EndEdit] ", id);
    endEdit(id);
    mEditedParamId = kNoParamId;
}

std::uint32_t BaseController::RegisterParamListener(std::uint32_t id, IParamListener* listener)
{
    if (id != kNoParamId && listener != nullptr)
        mListenerRegistry.AddListener(id, listener, ParamListenerRegistry::Group::kLive);
    return mNextSourceId++;
}

int BaseController::RegisterController(std::uint32_t id, IParamListener* controller, Widget*)
{
    return static_cast<int>(RegisterParamListener(id, controller));
}

void BaseController::UnregisterController(std::uint32_t id, IParamListener* controller)
{
    if (id == kNoParamId)
        return;
    if (FindParameter(id) == nullptr)
    {
        CLog::Instance()->Log("internal", CLog::kError, "\n[LOG] ## inParamId = ", id,
                              "\n[LOG] ## InternalParamIds::GetParamIndex(inParamId) = ",
                              InternalParamIds::GetParamIndex(id));
        return;
    }
    if (controller != nullptr && controller->FindRegistration(id) != nullptr)
        ParamListenerRegistry::RemoveRegisteredListener(id, controller);
}

void BaseController::ChangeRegisteredController(IParamListener* controller, std::uint32_t oldId, std::uint32_t newId)
{
    if (oldId != kNoParamId)
    {
        if (FindParameter(oldId) == nullptr)
            CLog::Instance()->Log("internal", CLog::kError, "\n[LOG] ## inOldParamId = ", oldId,
                                  "\n[LOG] ## InternalParamIds::GetParamIndex(inOldParamId) = ",
                                  InternalParamIds::GetParamIndex(oldId));
        else if (controller != nullptr && controller->FindRegistration(oldId) != nullptr)
            ParamListenerRegistry::RemoveRegisteredListener(oldId, controller);
    }
    if (newId == kNoParamId || controller == nullptr)
        return;
    mListenerRegistry.AddListener(newId, controller, ParamListenerRegistry::Group::kLive);
}

void BaseController::BroadcastSlotParams(std::uint32_t slot, int reason)
{
    if (slot >= kSlotCount)
        return;
    const auto presetLoading = GetReservedParamId(ReservedKey::kPresetLoading, slot);
    if (slot != 0 && !mRestoringState && presetLoading)
    {
        CLog::Instance()->Log("gui", CLog::kNotice, "[Controller] set param PresetLoading to 1");
        ParamValue one(1.0f);
        SetParamValue(kSourceMapping, *presetLoading, one);
    }
    SlotRecord& record = mSlots[0][slot];
    record.mRefreshPending = false;
    if (const ParameterDescriptors* d = InstrumentParamDescArray::FindInstrumentDescriptors(record.mInstrumentId))
    {
        const std::uint32_t base = slot * kSlotIdStride;
        std::uint32_t index = 0;
        for (const ParamDescriptor& descriptor : d->mInternalParamDescriptors)
        {
            BaseParameter* parameter = FindParameterQuietly(kInternalParamBit + base + index++, false);
            if (parameter == nullptr || (descriptor.mFlags & kFlagNoBroadcast) != 0)
                continue;
            if (reason == 4 && (descriptor.mFlags & 0x2) == 0 &&
                !((descriptor.mFlags & 0x1) != 0 && mInitialized && mRestoringState))
                continue;
            parameter->NotifyListeners(static_cast<const BaseParameter*>(parameter)->GetValue(), reason);
        }
        index = 0;
        for (const ParamDescriptor& descriptor : d->mVstParamDescriptors)
        {
            BaseParameter* parameter = FindParameterQuietly(base + index++, false);
            if (parameter == nullptr || (descriptor.mFlags & kFlagNoBroadcast) != 0)
                continue;
            if (reason == 4 && (descriptor.mFlags & 0x2) == 0)
                continue;
            parameter->NotifyListeners(static_cast<const BaseParameter*>(parameter)->GetValue(), reason);
        }
    }
    if (slot != 0 && presetLoading && !mRestoringState)
    {
        CLog::Instance()->Log("gui", CLog::kNotice, "[Controller] set param PresetLoading to 0");
        ParamValue zero(0.0f);
        SetParamValue(kSourceMapping, *presetLoading, zero);
    }
}

void BaseController::RefreshSlots(std::uint32_t slot, int reason)
{
    const bool everySlot = slot == 0 || slot == kNoParamId;
    for (std::uint32_t s = 0; s < kSlotCount; ++s)
        if ((everySlot || s == slot) && mSlots[0][s].mRefreshPending && (!everySlot || mSlots[0][s].mInstrumentId != 0))
            BroadcastSlotParams(s, reason);
    if (reason == 4)
        ResetAllTakeoverStates();
}

bool BaseController::PostToMessageThread(int source, std::uint32_t id, ParamValue& value)
{
    if (!IsOnMessageThread())
        return mMessageListener != nullptr &&
               mMessageListener->Post(BaseControllerMessageListener::eSetParamValueIfChanged, source, id, value);
    const std::uint32_t slot = InternalParamIds::GetSlot(id);
    if (id == kNoParamId || slot >= kSlotCount)
    {
        CLog::Instance()->Log("internal", CLog::kError, " [GetSlotIdFromParamId] out of range slot id ",
                              "\n[LOG] ## outSlotId = ", slot, "\n[LOG] ## mSlotNb = ", kSlotCount);
        return false;
    }
    BaseParameter* parameter = FindParameterQuietly(id, false);
    if (parameter == nullptr || static_cast<const BaseParameter*>(parameter)->GetValue().IsFloat() != value.IsFloat())
        return false;
    if (static_cast<const BaseParameter*>(parameter)->GetValue().Equals(value))
        return true;
    return ApplyParamChange(source, id, value, parameter, slot);
}

void BaseController::PostControllerMessage(std::int32_t code, std::int32_t value, float number)
{
    std::uint32_t second = kNoParamId;
    float carried = number;
    if (code == BaseControllerMessageListener::eRefreshSlots)
    {
        for (auto& record : mSlots[0])
            record.mRefreshPending = true;
        second = 0;
        carried = 0.0f;
    }
    if (mMessageListener == nullptr)
        return;
    if (!IsOnMessageThread())
    {
        ParamValue payload(carried);
        mMessageListener->Post(code, value, second, payload);
        return;
    }
    BaseControllerMessageListener::PostMessageToMessageQueue message{code, value, second, ParamValue(carried)};
    mMessageListener->HandleMessage(message);
}

} // namespace Quorvel::WrapperLib
