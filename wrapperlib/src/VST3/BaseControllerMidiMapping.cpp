// Host MIDI mapping: which parameter stands for each (bus, channel, controller), what a MIDI
// controller that arrives through its helper parameter does (RPN/NRPN, learning, the assigned
// parameter under its range, relative and takeover rules), and the controller's side of MIDI
// learn. Everything runs on the message thread.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quorvel::WrapperLib {

namespace {

// Reserved host keys of the browsing encoders.
constexpr int kBrowsePresetKey = 5;
constexpr int kBrowseFilterKey = 7;
// The centre of a relative encoder: 64 / 127.
constexpr float kRelativeCentre = 0.503937f;
constexpr std::uint32_t kHostKindLive = 1;

// The value of "ParamIdMidiAssignmentChanged": one change of an assignment.
struct MidiAssignmentChangedRecord
{
    std::int32_t mParamId = -1;
    std::int32_t mNumber = -1;
    std::int32_t mChannel = -1;
    float mMin = 0.0f;
    float mMax = 1.0f;
    bool mRelative = false;
    bool mFallback = false;
    std::uint8_t mPadding[2] = {0, 0};
};
static_assert(sizeof(MidiAssignmentChangedRecord) == 24);

} // namespace

// ---- The learn mode and target, kept in their reserved parameters ------------------------------

bool BaseController::IsMidiAssignModeOn() const
{
    const auto id = GetReservedInternalParamId(ReservedInternalKey::kMidiAssign, 0u);
    const BaseParameter* parameter = id ? FindParameterQuietly(*id, false) : nullptr;
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return mMidiAssignModeOn;
    return parameter->GetValue().GetFloat() >= 0.5f;
}

void BaseController::SetMidiAssignMode(bool on)
{
    mMidiAssignModeOn = on;
    if (const auto id = GetReservedInternalParamId(ReservedInternalKey::kMidiAssign, 0u))
        SetParamValue(kSourceController, *id, ParamValue(on ? 1.0f : 0.0f));
}

int BaseController::GetCurrentParamIdSelectedForMidiCCAssignment() const
{
    const auto id = GetReservedInternalParamId(ReservedInternalKey::kSelectedForAssignment, 0u);
    const BaseParameter* parameter = id ? FindParameterQuietly(*id, false) : nullptr;
    if (parameter == nullptr)
        return mSelectedForMidiAssign;
    if (!parameter->GetValue().IsFloat())
    {
        CLog::Instance()->Log("midi", CLog::kDebug,
                              "MIDICCAssignmentParamChanged - current id selected has a size which is different of 4");
        return -1;
    }
    const float value = parameter->GetValue().GetFloat();
    return value == -1.0f ? -1 : static_cast<int>(value);
}

void BaseController::SetCurrentParamIdSelectedForMidiCCAssignment(int paramId, bool selected)
{
    mSelectedForMidiAssign = paramId;
    if (const auto id = GetReservedInternalParamId(ReservedInternalKey::kSelectedForAssignment, 0u))
        SetParamValue(kSourceController, *id, ParamValue(paramId < 0 ? -1.0f : static_cast<float>(paramId)));
    NotifyParamSelectedForAssignment(paramId, selected);
}

int BaseController::GetAssignedParamId(int number, int channel, bool fallback) const
{
    const JuceQuorvelLib::MidiCCAssignment* assignment = GetCurrentMidiConfig(fallback).FindCC(number, channel);
    return assignment != nullptr ? assignment->mParamId : -1;
}

void BaseController::SetLastSelectedParameterId(std::uint32_t paramId, bool unassign, bool setMode)
{
    if (static_cast<int>(paramId) == GetMidiAssignParamId() && IsMidiAssignModeOn())
    {
        // Touching the learn switch itself while learning: no target any more.
        SetCurrentParamIdSelectedForMidiCCAssignment(-1, false);
        return;
    }
    if ((GetParamDescriptor(paramId).mFlags & ParamFlags::kMidiAssignable) == 0)
        return;
    if (InternalParamIds::IsInternalParam(paramId))
    {
        CLog::Instance()->Log("midi", CLog::kError,
                              "SetLastSelectedParameterId::Framework does not allow to perform MIDI assignment on a "
                              "internal parameter ",
                              GetParamName(static_cast<int>(paramId)));
        return;
    }
    if (setMode)
    {
        if (unassign && IsMidiAssignModeOn())
            SetMidiAssignMode(false);
        else if (!unassign && !IsMidiAssignModeOn())
            SetMidiAssignMode(true);
    }
    if (!IsMidiAssignModeOn())
        return;
    if (unassign)
        SetMIDICCAssigned(static_cast<int>(paramId), -1, -1, false, true);
    else
        SetCurrentParamIdSelectedForMidiCCAssignment(static_cast<int>(paramId), false);
}

void BaseController::LearnFromController(int number, int channel)
{
    const int target = GetCurrentParamIdSelectedForMidiCCAssignment();
    if (target < 0 || !IsMidiAssignModeOn())
        return;
    const auto assigned = GetCCsOfParam(GetCurrentMidiConfig(false), target, false);
    if (assigned.size() == 1 && assigned.front() == std::make_pair(number, channel))
        return;
    // A controller drives one parameter: the one that had it loses it.
    const int other = GetAssignedParamId(number, channel, false);
    if (other >= 0 && other != target)
        SetMIDICCAssigned(other, -1, -1, false, false);
    SetMIDICCAssigned(target, number, channel, false, true);
}

bool BaseController::SetMIDICCAssigned(int paramId, int number, int channel, bool fallback, bool notifyHost)
{
    // A factory configuration becomes the user's own before it changes.
    SetMidiConfigModified(fallback);
    if (!MidiConfigManager::SetMIDICCAssigned(paramId, number, channel, fallback, true))
        return false;

    MidiAssignmentChangedRecord record;
    record.mFallback = fallback;
    if (number == -1)
        record.mParamId = paramId;
    else
    {
        record.mNumber = number;
        record.mChannel = channel;
        if (const JuceQuorvelLib::MidiCCAssignment* a = GetCurrentMidiConfig(fallback).FindCC(number, channel))
        {
            record.mParamId = a->mParamId;
            record.mMin = static_cast<float>(a->mMin) / 127.0f;
            record.mMax = static_cast<float>(a->mMax) / 127.0f;
            record.mRelative = a->mIsRelative != 0;
        }
    }
    if (const auto id = GetReservedInternalParamId(ReservedInternalKey::kAssignmentChanged, 0u))
        SetParamValue(kSourceController, *id, ParamValue(&record, sizeof record));

    // Live asks again on its own when it hosts the plug-in natively.
    const bool liveNatively = mHostKind == kHostKindLive && !IsWrapperHost();
    if (notifyHost && !liveNatively && componentHandler != nullptr)
        componentHandler->restartComponent(Steinberg::Vst::kMidiCCAssignmentChanged);
    return true;
}

// ---- The host's question ---------------------------------------------------------------------------

Steinberg::tresult PLUGIN_API BaseController::getMidiControllerAssignment(Steinberg::int32 busIndex,
                                                                         Steinberg::int16 channel,
                                                                         Steinberg::Vst::CtrlNumber number,
                                                                         Steinberg::Vst::ParamID& id)
{
    try
    {
        if (channel < 0 || channel > 15 || number < 0)
            return Steinberg::kResultFalse;
        const auto read = [this](int key, float fallback) {
            const auto found = GetReservedParamId(key, 0u);
            const BaseParameter* p = found ? FindParameterQuietly(*found, false) : nullptr;
            return p != nullptr && p->GetValue().IsFloat() ? p->GetValue().GetFloat() : fallback;
        };
        const bool mpe = read(ReservedKey::kMpeEnabled, 0.0f) >= 0.5f;
        const int globalChannel = read(ReservedKey::kMpeGlobalChannel, 0.0f) <= 0.5f ? 0 : 15;
        const int noteChannels = std::min(15, static_cast<int>(read(ReservedKey::kMpeNoteChannels, 1.0f) * 15.0f) + 1);
        const int slide = std::clamp(static_cast<int>(read(ReservedKey::kMpeSlide, 74.0f / 120.0f) * 120.0f), 0, 119);

        if (!mpe)
        {
            // The parameter itself, not the controller's mirror of it: a value stored without
            // telling listeners (a locked parameter restored) leaves the mirror behind. Read by the
            // mirror's rule, so that the host's mapping and the program changes agree on a channel.
            const auto channelId = GetReservedInternalParamId(ReservedInternalKey::kMidiChannel, 0u);
            const BaseParameter* p = channelId ? FindParameterQuietly(*channelId, false) : nullptr;
            const int setting = p != nullptr && p->GetValue().IsFloat() ? ItemOf(p, p->GetValue().GetFloat()) : 0;
            if (setting != 0 && channel != setting - 1)
                return Steinberg::kResultFalse;
        }
        else if ((globalChannel == 15 && channel < 15 - noteChannels) || (globalChannel == 0 && channel > noteChannels))
            return Steinberg::kResultFalse;

        if (busIndex == 0)
        {
            const ParameterDescriptors* descriptors =
                InstrumentParamDescArray::FindInstrumentDescriptors(mSlots[0][0].mInstrumentId);
            if (descriptors == nullptr)
                return Steinberg::kResultFalse;
            if (mpe && (number == 129 || number == 128 || number == slide))
            {
                const std::int32_t lookupChannel = channel == globalChannel ? ParameterDescriptors::kAnyChannel : channel;
                const std::uint32_t lookupNumber = number == slide ? 74u : static_cast<std::uint32_t>(number);
                if (const auto found = descriptors->FindMpeMapping(lookupChannel, lookupNumber))
                {
                    id = *found;
                    return Steinberg::kResultOk;
                }
            }
            if (const auto* direct = descriptors->FindMidiController(static_cast<std::uint32_t>(number)))
            {
                const std::size_t variant = static_cast<std::size_t>(channel) + 1;
                if (variant < direct->size() && (*direct)[variant])
                {
                    id = *(*direct)[variant];
                    return Steinberg::kResultOk;
                }
                if (!direct->empty() && direct->front())
                {
                    id = *direct->front();
                    return Steinberg::kResultOk;
                }
            }
        }
        if (number > 129)
            return Steinberg::kResultFalse;
        const std::uint32_t first = ParameterDescriptors::GetFirstMIDICCHelperVstIndex(mSlots[0][0].mInstrumentId);
        if (first == kNoParamId)
            return Steinberg::kResultFalse;
        id = first + static_cast<std::uint32_t>(channel) * kMidiHelperControllers + static_cast<std::uint32_t>(number);
        CLog::Instance()->Log("midi", CLog::kDebug, "getMidiControllerAssignment cc ", number, " chan ", channel, " id ", id);
        return Steinberg::kResultOk;
    }
    catch (const std::exception& e)
    {
        CLog::Instance()->Log("midi", CLog::kError, "getMidiControllerAssignment failed: ", e.what());
        return Steinberg::kResultFalse;
    }
}

// ---- A controller arriving through its helper ----------------------------------------------------------

Steinberg::tresult BaseController::OnMidiControllerParam(std::uint32_t id, double value)
{
    if (!IsOnMessageThread())
    {
        // Learning and the assigned parameter change on the message thread, in order.
        ParamValue posted(static_cast<float>(value));
        return mMessageListener != nullptr &&
                       mMessageListener->Post(BaseControllerMessageListener::eSetParamNormalizedFromHost, kSourceHost,
                                              id, posted)
                   ? Steinberg::kResultOk
                   : Steinberg::kResultFalse;
    }
    const std::uint32_t first = ParameterDescriptors::GetFirstMIDICCHelperVstIndex(mSlots[0][0].mInstrumentId);
    if (first == kNoParamId || id < first || id >= first + kMidiHelperCount)
        return Steinberg::kResultFalse;
    // The helper keeps the controller's last value.
    VstParam* helper = FindVstParam(id);
    if (helper != nullptr)
        helper->SetNormalizedFromHost(value);
    const int channel = static_cast<int>((id - first) / kMidiHelperControllers);
    const int number = static_cast<int>((id - first) % kMidiHelperControllers);

    const bool rpnController = RpnAssembler::IsRpnController(number);
    CLog::Instance()->Log("midi", rpnController ? CLog::kDebug : CLog::kInfo, "setParamNormalized: midi cc ", number,
                          " chan ", channel, " val ", value);
    if (rpnController)
    {
        const auto byte = static_cast<std::uint8_t>(std::lround(value * 127.0));
        if (const auto message = mRpnAssembler.Feed(number, byte, channel))
        {
            std::uint32_t target = kNoParamId;
            float normalized = 0.0f;
            if (!ApplyRpnMessage(target, normalized, *message))
                return Steinberg::kResultFalse;
            SetParamValue(kSourceMidiRpn, target, ParamValue(normalized));
            return Steinberg::kResultOk;
        }
    }
    if (number == 0 || number == 32)
        return HandleBankSelect(number, channel, value);

    LearnFromController(number, channel);
    if (IsMidiAssignModeOn())
        return Steinberg::kResultOk;

    const JuceQuorvelLib::MidiAssignmentInfo assignment = MidiConfigManager::FindAssignment(number, channel, true);
    if (!assignment.mFound || assignment.mParamId < 0)
    {
        if (!rpnController)
            CLog::Instance()->Log("midi", CLog::kInfo, " Param midi ", id, " not assigned");
        return Steinberg::kResultOk;
    }
    const auto target = static_cast<std::uint32_t>(assignment.mParamId);
    const auto browsePreset = GetReservedVstParamId(kBrowsePresetKey, 0u);
    const auto browseFilter = GetReservedVstParamId(kBrowseFilterKey, 0u);
    if (helper != nullptr && ((browsePreset && *browsePreset == target) || (browseFilter && *browseFilter == target)))
        helper->SetNormalizedFromHost(0.5);

    const float minimum = assignment.mMin;
    const float maximum = assignment.mMax;
    float wanted = static_cast<float>(value) * (maximum - minimum) + minimum;
    const int mode = assignment.mTakeoverMode;
    if (mode == JuceQuorvelLib::kTakeoverLegacyRelative)
    {
        float computed = wanted;
        MidiConfigManager::ComputeTakeoverValue(0, number, channel, mode, computed, wanted);
        wanted = computed;
    }
    BaseParameter* parameter = FindParameterQuietly(target, false);
    if (parameter == nullptr || !static_cast<const BaseParameter*>(parameter)->GetValue().IsFloat())
        return Steinberg::kResultFalse;
    const float current = static_cast<const BaseParameter*>(parameter)->GetValue().GetFloat();

    float apply = wanted;
    if (assignment.mIsRelative)
        apply = std::clamp((static_cast<float>(value) - kRelativeCentre) * (maximum - minimum) + current, minimum, maximum);
    else if (mode != JuceQuorvelLib::kTakeoverLegacyRelative)
    {
        apply = current;
        const bool takes = MidiConfigManager::ComputeTakeoverValue(0, number, channel, mode, apply, wanted);
        if (!(mode == JuceQuorvelLib::kTakeoverNone && wanted == current))
            SetParamValue(kSourceMidiPreview, target, ParamValue(wanted));
        if (!takes)
            return Steinberg::kResultOk;
    }
    if (!(assignment.mOnlyIfChanged && apply == current))
        SetParamValue(kSourceMidi, target, ParamValue(apply));
    return Steinberg::kResultOk;
}

void BaseController::HandOverLearnedControllers(const Steinberg::Vst::ProcessData& data)
{
    Steinberg::Vst::IParameterChanges* changes = data.inputParameterChanges;
    const std::uint32_t first = mFirstMidiHelper.load(std::memory_order_acquire);
    if (changes == nullptr || first == kNoParamId || mMessageListener == nullptr)
        return;
    // Read as the other audio-thread readers of reserved values do: no look-up by name, no lock.
    const auto assign = GetReservedInternalParamId(ReservedInternalKey::kMidiAssign, 0u);
    const ParamValue* mode = assign ? GetParamRawValue(*assign) : nullptr;
    if (mode == nullptr || !mode->IsFloat() || mode->GetFloat() < 0.5f)
        return;
    const Steinberg::int32 count = changes->getParameterCount();
    for (Steinberg::int32 i = 0; i < count; ++i)
    {
        Steinberg::Vst::IParamValueQueue* queue = changes->getParameterData(i);
        if (queue == nullptr || queue->getPointCount() <= 0)
            continue;
        const std::uint32_t id = queue->getParameterId();
        if (id < first || id >= first + kMidiHelperCount)
            continue;
        Steinberg::int32 offset = 0;
        Steinberg::Vst::ParamValue value = 0.0;
        if (queue->getPoint(queue->getPointCount() - 1, offset, value) != Steinberg::kResultOk)
            continue;
        ParamValue posted(static_cast<float>(value));
        mMessageListener->Post(BaseControllerMessageListener::eSetParamNormalizedFromHost, kSourceHost, id, posted);
    }
}

bool BaseController::ApplyRpnMessage(std::uint32_t& id, float& value, const RpnMessage& message)
{
    const JuceQuorvelLib::MidiRPNAssignment* assignment =
        GetCurrentMidiConfig(true).FindRPN(message.mNumber, message.mChannel, message.mIsNrpn);
    if (assignment == nullptr || assignment->mParamId < 0)
        return false;
    // The 14-bit value over the whole range of the parameter.
    value = std::min(static_cast<float>(message.mValue) / 16383.0f, 1.0f);
    id = static_cast<std::uint32_t>(assignment->mParamId);
    CLog::Instance()->Log("midi", CLog::kNotice, "midi ", message.mIsNrpn ? "NRPN " : "RPN ", message.mNumber, " val ",
                          value);
    return true;
}

} // namespace Quorvel::WrapperLib
