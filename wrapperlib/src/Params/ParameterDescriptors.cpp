#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <array>
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

namespace Quorvel::WrapperLib {

const std::array<ParameterDescriptors::MidiControllerName, 14> ParameterDescriptors::kVst3MidiControllers = {{
    {"VST3_PitchBend", 129},
    {"VST3_AfterTouch", 128},
    {"VST3_CtrlSustainOnOff", 64},
    {"VST3_CtrlSustenutoOnOff", 66},
    {"VST3_CtrlSoftPedalOnOff", 67},
    {"VST3_CtrlExpression", 11},
    {"VST3_CtrlModWheel", 1},
    {"VST3_CtrlBreath", 2},
    {"VST3_CtrlAllNotesOff", 123},
    {"VST3_CtrlAllSoundsOff", 120},
    {"VST3_CtrlOmniModeOff", 124},
    {"VST3_CtrlOmniModeOn", 125},
    {"VST3_CtrlPolyModeOnOff", 126},
    {"VST3_CtrlPolyModeOn", 127},
}};

const ParamDescriptor* ParameterDescriptors::FindDescriptor(std::uint32_t localId) const
{
    if (IsInternalParamId(localId)) {
        const std::uint32_t index = localId & kParamIndexMask;
        return index < mInternalParamDescriptors.size() ? &mInternalParamDescriptors[index] : nullptr;
    }
    return localId < mVstParamDescriptors.size() ? &mVstParamDescriptors[localId] : nullptr;
}

ParamDescriptor* ParameterDescriptors::FindMutableDescriptor(std::uint32_t localId)
{
    return const_cast<ParamDescriptor*>(FindDescriptor(localId));
}

const ParamDescriptor& ParameterDescriptors::GetDescriptor(std::uint32_t localId) const
{
    if (const ParamDescriptor* found = FindDescriptor(localId))
        return *found;
    // Read from the audio thread as well: nothing is formatted unless the line passes.
    if (IsInternalParamId(localId))
        QUORVEL_LOG("internal", CLog::kError, "out of range internal param idx ", "\n[LOG] ## param_idx = ",
                    localId & kParamIndexMask, "\n[LOG] ## mInternalParamDescriptors.size() = ",
                    mInternalParamDescriptors.size());
    else
        QUORVEL_LOG("internal", CLog::kError, "out of range vst param id ", "\n[LOG] ## inId = ", localId,
                    "\n[LOG] ## mVstParamDescriptors.size() = ", mVstParamDescriptors.size());
    return mInvalidDescriptor;
}

const ParamDescriptor& ParameterDescriptors::GetDescriptorForQuorvelMandatoryParameter(std::uint32_t localId) const
{
    if (const ParamDescriptor* found = FindDescriptor(localId))
        return *found;
    QUORVEL_THROW("GetDescriptorForQuorvelMandatoryParameter");
}

void ParameterDescriptors::Reserve(std::uint32_t vstCount, std::uint32_t internalCount)
{
    // Deques do not reserve; the name index is what would otherwise rehash while loading.
    mNames.max_load_factor(1.0f);
    mNames.reserve(static_cast<std::size_t>(vstCount) + internalCount);
}

void ParameterDescriptors::AddParamName(const std::string& name, std::uint32_t localId)
{
    const auto [it, inserted] = mNames.try_emplace(name, localId);
    if (!inserted)
        QUORVEL_THROW(it->first + ": duplicate parameter name.");
}

void ParameterDescriptors::AddDescriptor(Target target, const ParamDescriptor& descriptor, std::uint32_t localId)
{
    AddDescriptorImpl(target, descriptor, localId);
}

void ParameterDescriptors::AddDescriptor(Target target, ParamDescriptor&& descriptor, std::uint32_t localId)
{
    AddDescriptorImpl(target, std::move(descriptor), localId);
}

std::uint32_t ParameterDescriptors::AppendDescriptor(Target target, ParamDescriptor descriptor)
{
    const std::uint32_t localId = target == Target::kInternal
                                      ? kInternalParamBit | static_cast<std::uint32_t>(mInternalParamDescriptors.size())
                                      : static_cast<std::uint32_t>(mVstParamDescriptors.size());
    AddDescriptorImpl(target, std::move(descriptor), localId);
    return localId;
}

template <class Descriptor>
void ParameterDescriptors::AddDescriptorImpl(Target target, Descriptor&& descriptor, std::uint32_t localId)
{
    AddParamName(descriptor.mName, localId);
    auto& list = target == Target::kInternal ? mInternalParamDescriptors : mVstParamDescriptors;
    list.push_back(std::forward<Descriptor>(descriptor));
    FileByFlags(localId, &list.back());
}

void ParameterDescriptors::FileByFlags(std::uint32_t localId, const ParamDescriptor* d)
{
    const std::uint32_t index = localId & kParamIndexMask;
    if ((d->mMappingRoles & ParamMappingRoles::kAllRoles) != 0)
        mMappingRoleParams.emplace_back(localId, d);
    if (d->HasFlag(ParamFlags::kSavedInPrefFile))
        mPrefFileParams.emplace_back(localId, d);
    if (!d->HasFlag(ParamFlags::kSavedInPreset)) {
        if (d->HasFlag(ParamFlags::kSavedInState))
            mStateOnlyIds.push_back(localId);
        else if (!d->HasFlag(ParamFlags::kResetOnLoad))
            mUnsavedIds.push_back(localId);
    }
    if (d->HasFlag(ParamFlags::kOptimizeLoad))
        mOptimizeLoadIds.push_back(localId);
    if (!d->mVersionedEntries.empty())
        mVersionedParams.push_back(d);
    if (d->IsTransmitted()) {
        if (d->mEngineListener)
            mEngineListeners.emplace_back(localId, d);
        EngineLists& group = !IsInternalParamId(localId) ? mVstEngineLists
                             : d->mDefaultValue.IsFloat() ? mInternalFloatEngineLists
                                                          : mInternalDataEngineLists;
        const bool samplePath = d->HasFlag(ParamFlags::kAudioSamplePath);
        const bool loaded = !d->HasFlag(ParamFlags::kIgnoreOnLoad);
        if (samplePath || (loaded && d->HasFlag(ParamFlags::kSavedInState)))
            group.mState.emplace_back(index, d);
        if (samplePath || (loaded && d->HasFlag(ParamFlags::kSavedInPreset)))
            group.mPreset.emplace_back(index, d);
    }
    if (d->mStream)
        mStreamIds.insert(localId);
}

ParamItemList& ParameterDescriptors::AddItemList()
{
    mItemLists.push_back(std::make_unique<ParamItemList>());
    return *mItemLists.back();
}

void ParameterDescriptors::AddCustomMapping(const std::string& name, std::vector<float> values)
{
    // The table checks its points before the name is looked at, as a bad table is the first fault.
    auto table = std::make_unique<MappingTools::TablePotardMapping>(std::vector<float>(values));
    const auto [it, inserted] = mCustomMappings.try_emplace(name, std::move(values));
    if (!inserted)
        QUORVEL_THROW("Custom mapping '" + name + "' already defined");
    mTableMappings[name] = std::move(table);
}

const MappingTools::TablePotardMapping* ParameterDescriptors::FindTableMapping(const std::string& name) const
{
    const auto it = mTableMappings.find(name);
    return it != mTableMappings.end() ? it->second.get() : nullptr;
}

void ParameterDescriptors::UnfileByFlags(std::uint32_t localId)
{
    const std::uint32_t index = localId & kParamIndexMask;
    const bool internal = IsInternalParamId(localId);
    const auto eraseId = [](std::vector<std::uint32_t>& ids, std::uint32_t id) { std::erase(ids, id); };
    const auto erasePair = [](std::vector<IdDescriptor>& pairs, std::uint32_t id) {
        std::erase_if(pairs, [id](const IdDescriptor& p) { return p.first == id; });
    };
    erasePair(mMappingRoleParams, localId);
    erasePair(mPrefFileParams, localId);
    eraseId(mStateOnlyIds, localId);
    eraseId(mUnsavedIds, localId);
    eraseId(mOptimizeLoadIds, localId);
    erasePair(mEngineListeners, localId);
    // The engine lists hold the index without the top bit, so only the lists of the id's own
    // side are searched.
    const std::array<EngineLists*, 2> groups = internal
                                                   ? std::array<EngineLists*, 2>{&mInternalFloatEngineLists,
                                                                                 &mInternalDataEngineLists}
                                                   : std::array<EngineLists*, 2>{&mVstEngineLists, nullptr};
    for (EngineLists* group : groups) {
        if (group == nullptr)
            continue;
        erasePair(group->mState, index);
        erasePair(group->mPreset, index);
    }
    mStreamIds.erase(localId);
    const ParamDescriptor* d = FindDescriptor(localId);
    std::erase(mVersionedParams, d);
}

bool ParameterDescriptors::SetDescriptorFlags(std::uint32_t localId, std::uint64_t flags)
{
    ParamDescriptor* d = FindMutableDescriptor(localId);
    if (d == nullptr)
        return false;
    UnfileByFlags(localId);
    d->mFlags = flags;
    FileByFlags(localId, d);
    return true;
}

const std::vector<float>* ParameterDescriptors::FindCustomMapping(const std::string& name) const
{
    const auto it = mCustomMappings.find(name);
    return it != mCustomMappings.end() ? &it->second : nullptr;
}

void ParameterDescriptors::MarkMidiControllerParam(std::uint32_t localId)
{
    if (IsInternalParamId(localId) || localId >= mVstParamDescriptors.size())
        return;
    ParamDescriptor& d = mVstParamDescriptors[localId];
    d.mHostFlags = HostParamFlags::kNone;
    d.mFlags &= ~ParamFlags::kMidiAssignable;
    d.mIsMidiControllerParam = true;
}

void ParameterDescriptors::RegisterMidiControllerParam(const std::string& name, std::uint32_t controller)
{
    const auto base = FindParamIdByName(name);
    if (!base)
        return;
    auto& ids = mMidiControllers[controller];
    ids.reserve(17);
    ids.emplace_back(*base);
    for (std::uint32_t channel = 1; channel <= 16; ++channel) {
        const std::string channelName = "Channel" + std::to_string(channel) + "_" + name;
        const auto id = FindParamIdByName(channelName);
        if (!id) {
            if (channel != 1)
                CLog::Instance()->Log("parameters", CLog::kError, "A MIDI channel VST3 param is missing: ",
                                      channelName);
            break;
        }
        ids.emplace_back(*id);
        MarkMidiControllerParam(*id);
    }
    MarkMidiControllerParam(*base);
}

void ParameterDescriptors::AddMpeMapping(const std::string& name, std::int32_t channel, std::uint32_t controller)
{
    if (const auto id = FindParamIdByName(name))
        mMpeMappings[{channel, controller}] = *id;
}

void ParameterDescriptors::RegisterStandardMidiMappings()
{
    for (const auto& entry : kVst3MidiControllers)
        RegisterMidiControllerParam(entry.mName, entry.mController);
    for (int c = 0; c < 16; ++c) {
        const std::string n = std::to_string(c);
        AddMpeMapping("MPE_PitchBend_" + n, c, 129);
        AddMpeMapping("MPE_Aftertouch_" + n, c, 128);
        AddMpeMapping("MPE_Brightness_" + n, c, 74);
    }
    AddMpeMapping("MPE_GlobalBrightness", kAnyChannel, 74);
    AddMpeMapping("VST3_PitchBend", kAnyChannel, 129);
    AddMpeMapping("VST3_AfterTouch", kAnyChannel, 128);
}

std::optional<std::uint32_t> ParameterDescriptors::FindMpeMapping(std::int32_t channel, std::uint32_t controller) const
{
    const auto it = mMpeMappings.find({channel, controller});
    if (it == mMpeMappings.end())
        return std::nullopt;
    return it->second;
}

bool ParameterDescriptors::IsReservedParam(std::uint32_t localId) const
{
    if (IsInternalParamId(localId)) {
        const std::uint64_t count = mInternalParamDescriptors.size();
        return (localId & kParamIndexMask) + std::uint64_t{kReservedInternalParamCount} >= count;
    }
    const std::uint64_t first = mFirstMIDIHelper != kNoParamId ? mFirstMIDIHelper : mVstParamDescriptors.size();
    return std::uint64_t{localId} + kReservedVstParamCount >= first;
}

bool ParameterDescriptors::CheckSetterIndex(std::uint32_t localId, const char* function) const
{
    if (FindDescriptor(localId) != nullptr)
        return true;
    auto* log = CLog::Instance();
    if (IsInternalParamId(localId))
        log->LogWithLocation("parameters", CLog::kError, "ParameterDescriptors.cpp", __LINE__, function,
                             "out of range internal param index ", "\n[LOG] ## param_index = ",
                             localId & kParamIndexMask);
    else
        log->LogWithLocation("parameters", CLog::kError, "ParameterDescriptors.cpp", __LINE__, function,
                             "out of range vst param index ", "\n[LOG] ## inParamId = ", localId);
    return false;
}

bool ParameterDescriptors::SetDescriptorPlugInsBinding(std::uint32_t localId,
                                                       std::optional<std::int32_t> secondaryEngineId,
                                                       std::int32_t engineId)
{
    if (!CheckSetterIndex(localId, "SetDescriptorPlugInsBinding"))
        return false;
    ParamDescriptor& d = *FindMutableDescriptor(localId);
    d.mPlugInsBinding = engineId;
    mPlugInsBindings[engineId] = localId;
    if (secondaryEngineId) {
        d.mSecondaryBinding = secondaryEngineId;
        mPlugInsBindings[*secondaryEngineId] = localId;
    }
    return true;
}

bool ParameterDescriptors::SetShouldBeSentToEngine(std::uint32_t localId, bool send)
{
    if (!CheckSetterIndex(localId, "SetShouldBeSentToEngine"))
        return false;
    FindMutableDescriptor(localId)->mTransmissionTarget =
        send ? TransmissionTarget::kProcessor : TransmissionTarget::kNotTransmitted;
    return true;
}

std::uint32_t ParameterDescriptors::GetFirstMIDICCHelperVstIndex(std::uint32_t instrumentId)
{
    const ParameterDescriptors* descriptors = InstrumentParamDescArray::FindInstrumentDescriptors(instrumentId);
    if (descriptors == nullptr)
        return kNoParamId;
    const std::uint32_t first = descriptors->mFirstMIDIHelper;
    if (first == kNoParamId)
        CLog::Instance()->ReportFailedCheck("internal", "mFirstMIDIHelper != static_cast<uint32_t>(~0)",
                                            "ParameterDescriptors.cpp", __LINE__,
                                            "First midi helper index is not initialized ");
    return first;
}

std::optional<std::uint32_t> ParameterDescriptors::FindParamIdByName(const std::string& name) const
{
    const auto it = mNames.find(name);
    if (it == mNames.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::uint32_t> ParameterDescriptors::FindPlugInsBinding(std::int32_t engineId) const
{
    const auto it = mPlugInsBindings.find(engineId);
    if (it == mPlugInsBindings.end())
        return std::nullopt;
    return it->second;
}

const std::vector<std::optional<std::uint32_t>>* ParameterDescriptors::FindMidiController(std::uint32_t controller) const
{
    const auto it = mMidiControllers.find(controller);
    return it != mMidiControllers.end() ? &it->second : nullptr;
}

} // namespace Quorvel::WrapperLib
