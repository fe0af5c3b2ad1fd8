#include "jucequorvellib/src/Midi/MidiConfigManager.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Midi/MidiAssignmentSnapshot.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Quorvel::JuceQuorvelLib {

namespace {

// Rows of the known MIDI controllers. Rows 0-2 and 14 are fixed; the others are the names
// under which the maker's controller keyboards report themselves.
constexpr std::array<const char*, MidiConfigManager::kNbKnownControllers> kKnownControllerNames = {
    "Generic MIDI Controller", // 0
    "Generic 9 Knobs",         // 1
    "Generic 9 Knobs + 9 Faders",
    "Pellix 2",
    "Pellix 3 25",
    "Pellix 3 49",
    "Pellix 3 61",
    "Pellix 3 88",
    "Tonnard 37",
    "Tonnard 49",
    "Tonnard 61",
    "Tonnard 88",
    "Dravik",
    "Dravik Mini",
    "Factory", // 14
    "Tonnard Mini",
};

constexpr std::array<const char*, 3> kDefaultConfigOfKind = {"Generic", "Pellix 3", "Tonnard"};

// min x scale rounded half away from zero, inside 0..scale.
int RoundFraction(float fraction, int scale)
{
    const float clamped = std::clamp(fraction, 0.0f, 1.0f);
    return static_cast<int>(std::lround(clamped * static_cast<float>(scale)));
}

} // namespace

// ---- Construction ------------------------------------------------------------------------

MidiConfigLocations MidiConfigLocations::Default()
{
    MidiConfigLocations locations;
    locations.mResourcesFolder = [] { return Resources::Instance()->GetResourcesFolder(); };
    locations.mSharedFolder = []() -> std::string {
        try {
            return Resources::Instance()->GetSharedFolder();
        } catch (const std::exception&) {
            return {}; // no shared folder: no shared controller file, not a failed load
        }
    };
    locations.mSharedControllerFileName = GetInstrumentName(kHarloweInstrumentId, true) + ".xml";
    return locations;
}

MidiConfigManager::MidiConfigManager() : MidiConfigManager(MidiConfigLocations::Default()) {}

MidiConfigManager::MidiConfigManager(MidiConfigLocations locations) : mLocations(std::move(locations))
{
    mListeners.max_load_factor(1.0f);
    PublishAssignments();
}

MidiConfigManager::~MidiConfigManager()
{
    // No reader may still be inside a look-up when the owner goes.
    mSnapshot.store(nullptr, std::memory_order_release);
}

// ---- Configuration lists -----------------------------------------------------------------

void MidiConfigManager::RemoveMidiConfig(const MidiConfigKey& key)
{
    const int index = FindMidiConfigIndex(key, mConfigs);
    if (index >= 0) {
        mConfigs.erase(mConfigs.begin() + index);
        if (key.mName == mCurrentConfigName)
            SetCurrentMidiConfigName({"Empty", true});
    }
    if (!key.mFactory) {
        const auto it = std::find(mControllerConfigNames.begin(), mControllerConfigNames.end(), key.mName);
        if (it != mControllerConfigNames.end())
            it->clear();
    }
}

void MidiConfigManager::AddMidiConfig(const MidiConfigKey& key, const MidiAssignmentConfig& config, bool toFallbackList)
{
    AddMidiConfigTo(key, config, toFallbackList ? mFallbackConfigs : mConfigs);
}

void MidiConfigManager::UpdateMidiConfig(const MidiConfigKey& key, const MidiAssignmentConfig& config,
                                         bool inFallbackList)
{
    UpdateMidiConfigIn(key, config, inFallbackList ? mFallbackConfigs : mConfigs);
}

bool MidiConfigManager::MidiConfigExists(const MidiConfigKey& key) const { return MidiConfigExistsIn(key, mConfigs); }

const MidiAssignmentConfig& MidiConfigManager::GetMidiConfig(const MidiConfigKey& key) const
{
    return GetMidiConfigFrom(key, mConfigs);
}

std::vector<std::string> MidiConfigManager::GetMidiConfigNames(bool factory) const
{
    std::vector<std::string> names;
    for (const auto& config : mConfigs)
        if (config.mFactory == factory)
            names.push_back(config.GetName());
    return names;
}

int MidiConfigManager::GetNbMidiConfigs() const { return static_cast<int>(mConfigs.size()); }

const MidiAssignmentConfig& MidiConfigManager::GetCurrentMidiConfig(bool fallback) const
{
    return fallback ? mFallbackConfig : mCurrentConfig;
}

std::string MidiConfigManager::GetCurrentMidiConfigName() const { return mCurrentConfigName; }

void MidiConfigManager::SetCurrentMidiConfigName(const MidiConfigKey& key)
{
    if (key.mName != mCurrentConfigName)
        ResetAllTakeoverStates();
    mCurrentConfigName = key.mName;
    CLog::Instance()->Log("midi", CLog::kNotice, "SetCurrentMidiConfigName ", key.mName);
    const int index = FindMidiConfigIndex(key, mConfigs);
    if (index >= 0)
        mCurrentConfig = mConfigs[static_cast<std::size_t>(index)];
    else if (!mConfigs.empty())
        mCurrentConfig = mConfigs.front();
    PublishAssignments();
}

int MidiConfigManager::FindMidiConfigIndex(const MidiConfigKey& key, const MidiConfigList& list) const
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].mFactory == key.mFactory && key.mName == list[i].mName)
            return static_cast<int>(i);
    return -1;
}

bool MidiConfigManager::MidiConfigExistsIn(const MidiConfigKey& key, const MidiConfigList& list) const
{
    return FindMidiConfigIndex(key, list) != -1;
}

void MidiConfigManager::AddMidiConfigTo(const MidiConfigKey& key, const MidiAssignmentConfig& config,
                                        MidiConfigList& list)
{
    MidiAssignmentConfig copy = config;
    copy.mModified = false;
    const int index = FindMidiConfigIndex(key, list);
    if (index >= 0)
        list[static_cast<std::size_t>(index)] = std::move(copy);
    else
        list.push_back(std::move(copy));
}

void MidiConfigManager::UpdateMidiConfigIn(const MidiConfigKey& key, const MidiAssignmentConfig& working,
                                           MidiConfigList& list)
{
    const int index = FindMidiConfigIndex(key, list);
    if (index < 0)
        return;
    if (&working == &mFallbackConfig)
        mFallbackConfig.mModified = false;
    else if (&working == &mCurrentConfig)
        mCurrentConfig.mModified = false;
    MidiAssignmentConfig& stored = list[static_cast<std::size_t>(index)];
    for (auto& [key2, cc] : stored.mCCs) {
        if (!cc.mEditable)
            continue;
        const auto it = working.mCCs.find(key2);
        if (it != working.mCCs.end()) {
            cc.mParamId = it->second.mParamId;
            cc.mMin = it->second.mMin;
            cc.mMax = it->second.mMax;
            cc.mIsRelative = it->second.mIsRelative != 0 ? 1 : 0;
            cc.mIgnore = it->second.mIgnore;
        } else {
            cc.mParamId = -1;
            cc.mMin = 0;
            cc.mMax = 127;
            cc.mIsRelative = 0;
            cc.mIgnore = false;
        }
    }
    for (const bool nrpn : {false, true}) {
        const auto& workingTable = working.RPNs(nrpn);
        for (auto& [key2, rpn] : stored.RPNs(nrpn)) {
            if (!rpn.mEditable)
                continue;
            const auto it = workingTable.find(key2);
            if (it == workingTable.end())
                continue;
            rpn.mParamId = it->second.mParamId;
            rpn.mMin = static_cast<std::uint16_t>(RoundFraction(it->second.mMin / 16383.0f, 16383));
            rpn.mMax = static_cast<std::uint16_t>(RoundFraction(it->second.mMax / 16383.0f, 16383));
        }
    }
}

const MidiAssignmentConfig& MidiConfigManager::GetMidiConfigFrom(const MidiConfigKey& key,
                                                                 const MidiConfigList& list) const
{
    const int index = FindMidiConfigIndex(key, list);
    return index >= 0 ? list[static_cast<std::size_t>(index)] : mEmptyConfig;
}

// ---- Fallback configuration ----------------------------------------------------------------

void MidiConfigManager::SetCurrentFallbackMidiConfigName(const std::string& name)
{
    bool changed = false;
    if (name != mFallbackConfigName) {
        ResetAllTakeoverStates();
        const int old = FindMidiConfigIndex({mFallbackConfigName, true}, mFallbackConfigs);
        if (old >= 0)
            mFallbackConfigs[static_cast<std::size_t>(old)] = mFallbackConfig;
        changed = true;
    }
    CLog::Instance()->Log("midi", CLog::kNotice, "SetCurrentFallbackMidiConfigName ", name);
    const int index = FindMidiConfigIndex({name, true}, mFallbackConfigs);
    if (index >= 0) {
        mFallbackConfigName = name;
        mFallbackConfig = mFallbackConfigs[static_cast<std::size_t>(index)];
    } else {
        mFallbackConfigName.clear();
        mFallbackConfig = mEmptyConfig;
    }
    PublishAssignments();
    if (changed)
        ForEachListener([](IListener& l) { l.OnFallbackMidiConfigChanged(); });
}

std::string MidiConfigManager::GetCurrentFallbackMidiConfigName() const { return mFallbackConfigName; }

bool MidiConfigManager::FallbackMidiConfigExists(const std::string& name) const
{
    return MidiConfigExistsIn({name, true}, mFallbackConfigs);
}

// ---- Assignment edits --------------------------------------------------------------------

void MidiConfigManager::SetCCRelative(bool relative, int number, int channel, bool fallback)
{
    if (MidiCCAssignment* cc = WorkingCopy(fallback).FindCC(number, channel))
        cc->mIsRelative = relative ? 1 : 0;
    SetMidiConfigModified(fallback);
    PublishAssignments();
    ForEachListener([&](IListener& l) { l.OnMidiRelativeChanged(number, fallback); });
}

void MidiConfigManager::SetCCMinMax(int number, int channel, bool fallback, float min, float max)
{
    SetCCRange(WorkingCopy(fallback), number, channel, min, max);
    SetMidiConfigModified(fallback);
    PublishAssignments();
    ForEachListener([&](IListener& l) { l.OnMidiRangeChanged(number, channel, fallback, min, max); });
}

bool MidiConfigManager::SetCCEditable(bool editable, int number, int channel, bool fallback)
{
    MidiCCAssignment* cc = WorkingCopy(fallback).FindCC(number, channel);
    if (cc == nullptr)
        return false;
    cc->mEditable = editable;
    return true;
}

bool MidiConfigManager::SetRPNEditable(bool editable, int number, int channel, bool isNRPN, bool fallback)
{
    MidiRPNAssignment* entry = WorkingCopy(fallback).FindRPN(number, channel, isNRPN);
    if (entry == nullptr)
        return false;
    entry->mEditable = editable;
    return true;
}

bool MidiConfigManager::SetCCNonExclusive(bool nonExclusive, int number, int channel, bool fallback)
{
    MidiCCAssignment* cc = WorkingCopy(fallback).FindCC(number, channel);
    if (cc == nullptr)
        return false;
    cc->mNonExclusive = nonExclusive;
    return true;
}

bool MidiConfigManager::SetRPNNonExclusive(bool nonExclusive, int number, int channel, bool isNRPN, bool fallback)
{
    MidiRPNAssignment* entry = WorkingCopy(fallback).FindRPN(number, channel, isNRPN);
    if (entry == nullptr)
        return false;
    entry->mNonExclusive = nonExclusive;
    return true;
}

void MidiConfigManager::NotifyParamSelectedForAssignment(int paramId, bool selected)
{
    ForEachListener([&](IListener& l) { l.OnParamSelectedForAssignment(paramId, selected); });
}

bool MidiConfigManager::SetMIDICCAssigned(int paramId, int number, int channel, bool fallback, bool /*fromUser*/)
{
    CLog::Instance()->Log("midi", CLog::kInfo, "MidiConfigManager::SetMIDICCAssigned [CC ", number, ",Ch", channel,
                          "]");
    MidiAssignmentConfig& config = WorkingCopy(fallback);
    if (MidiAssignmentConfig::IsValidController(number)) {
        // A channel outside 0..15 would alias another channel's keys.
        if (!MidiAssignmentConfig::IsValidChannel(channel)) {
            CLog::Instance()->ReportFailedAssertion("internal", "channel < MidiAssignmentConfig::kNbChannels",
                                                    "IMidiAssignmentManager", __LINE__, "out of range channel");
            return false;
        }
        AssignCC(config, number, channel, paramId, false, false);
        SetMidiConfigModified(fallback);
        ResetTakeoverStates(number, channel);
        PublishAssignments();
        NotifyMidiAssignmentChanged(paramId, number, channel, fallback, 0.0f, 1.0f);
        return true;
    }
    if (number != -1) {
        CLog::Instance()->ReportFailedAssertion("internal", "false", "IMidiAssignmentManager", __LINE__, "");
        return false;
    }
    const auto all = GetCCsOfParam(config, paramId, false);
    if (all.empty())
        return false;
    const auto shared = GetCCsOfParam(config, paramId, true);
    std::vector<std::pair<int, int>> toRemove;
    if (shared.empty()) {
        toRemove = all;
    } else {
        // Numberless assignments are refused on reading, so no entry can stand for "every
        // controller of this parameter": the key channel x 130 - 1 would be the previous
        // channel's controller 129, which says nothing about this removal.
        for (const auto& cc : all)
            if (std::find(shared.begin(), shared.end(), cc) == shared.end())
                toRemove.push_back(cc);
    }
    for (const auto& [ccNumber, ccChannel] : toRemove) {
        UnassignCC(config, ccNumber, ccChannel);
        SetMidiConfigModified(fallback);
        ResetTakeoverStates(ccNumber, ccChannel);
        PublishAssignments();
        NotifyMidiAssignmentChanged(-1, ccNumber, ccChannel, fallback, 0.0f, 1.0f);
    }
    return true;
}

void MidiConfigManager::NotifyMidiConfigChanged()
{
    ForEachListener([](IListener& l) { l.OnMidiConfigChanged(); });
}

void MidiConfigManager::NotifyMidiAssignmentChanged(int paramId, int number, int channel, bool fallback, float min,
                                                    float max)
{
    ForEachListener([&](IListener& l) { l.OnMidiAssignmentChanged(paramId, number, channel, fallback, min, max); });
}

// ---- Assignment building blocks ------------------------------------------------------------

void MidiConfigManager::AssignCC(MidiAssignmentConfig& config, int number, int channel, int paramId, bool ignore,
                                 bool onlyIfChanged)
{
    if (!MidiAssignmentConfig::IsValidController(number) || !MidiAssignmentConfig::IsValidChannel(channel))
        return; // its key would alias another controller's
    UnassignCC(config, number, channel);
    RemoveParamOtherAssignments(config, paramId, {number, channel}, kKindControlChange);
    config.mParamIndex.emplace(paramId, MidiParamAssignmentRef{paramId, number, channel, kKindControlChange});
    MidiCCAssignment& cc = config.mCCs[MidiAssignmentConfig::ControllerKey(number, channel)];
    cc.mParamId = paramId;
    cc.mIsRelative = 0;
    cc.mMin = 0;
    cc.mMax = 127;
    cc.mIgnore = ignore;
    cc.mOnlyIfChanged = onlyIfChanged;
}

namespace {

void RemoveReference(MidiAssignmentConfig& config, int paramId, int number, int channel, std::uint8_t kind)
{
    auto [first, last] = config.mParamIndex.equal_range(paramId);
    for (auto it = first; it != last; ++it) {
        const MidiParamAssignmentRef& ref = it->second;
        if (ref.mKind == kind && ref.mNumber == number && ref.mChannel == channel) {
            config.mParamIndex.erase(it);
            return;
        }
    }
}

} // namespace

void MidiConfigManager::UnassignCC(MidiAssignmentConfig& config, int number, int channel)
{
    if (!MidiAssignmentConfig::IsValidController(number) || !MidiAssignmentConfig::IsValidChannel(channel))
        return;
    const auto it = config.mCCs.find(MidiAssignmentConfig::ControllerKey(number, channel));
    if (it == config.mCCs.end() || it->second.mIgnore)
        return;
    const int oldParam = it->second.mParamId;
    if (it->second.mEditable || it->second.mNonExclusive)
        it->second.mParamId = -1;
    else
        config.mCCs.erase(it);
    RemoveReference(config, oldParam, number, channel, kKindControlChange);
}

void MidiConfigManager::UnassignRPN(MidiAssignmentConfig& config, int number, int channel, bool isNRPN)
{
    if (!MidiAssignmentConfig::IsValidRPN(number) || !MidiAssignmentConfig::IsValidChannel(channel))
        return;
    auto& table = config.RPNs(isNRPN);
    const auto it = table.find(MidiAssignmentConfig::RPNKey(number, channel));
    if (it == table.end())
        return;
    const int oldParam = it->second.mParamId;
    if (it->second.mEditable || it->second.mNonExclusive)
        it->second.mParamId = -1;
    else
        table.erase(it);
    RemoveReference(config, oldParam, number, channel, isNRPN ? kKindNRPN : kKindRPN);
}

void MidiConfigManager::RemoveParamOtherAssignments(MidiAssignmentConfig& config, int paramId,
                                                    std::pair<int, int> controller, int kind)
{
    const auto [number, channel] = controller;
    bool keep = false;
    if (kind == kKindControlChange) {
        if (const MidiCCAssignment* cc = config.FindCC(number, channel))
            keep = cc->mNonExclusive;
    } else {
        const MidiRPNAssignment* entry = config.FindRPN(number, channel, kind == kKindNRPN);
        keep = entry != nullptr && entry->mNonExclusive;
    }
    if (keep)
        return;

    // Collect first: unassigning edits the index being walked.
    std::vector<MidiParamAssignmentRef> toRemove;
    auto [first, last] = config.mParamIndex.equal_range(paramId);
    for (auto it = first; it != last; ++it) {
        const MidiParamAssignmentRef& ref = it->second;
        if (ref.mNumber == -1)
            continue;
        bool nonExclusive = false;
        if (ref.mKind == kKindControlChange) {
            const MidiCCAssignment* cc = config.FindCC(ref.mNumber, ref.mChannel);
            nonExclusive = cc != nullptr && cc->mNonExclusive;
        } else {
            const MidiRPNAssignment* entry = config.FindRPN(ref.mNumber, ref.mChannel, ref.mKind == kKindNRPN);
            nonExclusive = entry != nullptr && entry->mNonExclusive;
        }
        if (!nonExclusive)
            toRemove.push_back(ref);
    }
    for (const auto& ref : toRemove) {
        RemoveReference(config, paramId, ref.mNumber, ref.mChannel, ref.mKind);
        if (ref.mKind == kKindControlChange)
            UnassignCC(config, ref.mNumber, ref.mChannel);
        else
            UnassignRPN(config, ref.mNumber, ref.mChannel, ref.mKind == kKindNRPN);
    }
}

// ---- Non-virtual operations ----------------------------------------------------------------

int MidiConfigManager::GetControllerIndex(int number, int channel) const
{
    if (!(number >= 0 && number < MidiAssignmentConfig::kNbControllersPerChannel)) {
        CLog::Instance()->ReportFailedAssertion("internal", "inMidiCC < MidiAssignmentConfig::kNbControllersPerChannel",
                                                "IMidiAssignmentManager", __LINE__, "out of range CC");
        return -1;
    }
    if (!(channel >= 0 && channel < MidiAssignmentConfig::kNbChannels)) {
        CLog::Instance()->ReportFailedAssertion("internal", "channel < MidiAssignmentConfig::kNbChannels",
                                                "IMidiAssignmentManager", __LINE__, "out of range channel");
        return -1;
    }
    return MidiAssignmentConfig::ControllerKey(number, channel);
}

const std::array<const char*, MidiConfigManager::kNbKnownControllers>& MidiConfigManager::KnownControllerNames()
{
    return kKnownControllerNames;
}

int MidiConfigManager::GetControllerNameIndex(const std::string& name) const
{
    for (int row = 0; row < kNbKnownControllers; ++row)
        if (name == kKnownControllerNames[static_cast<std::size_t>(row)])
            return row;
    if (!name.empty())
        CLog::Instance()->Log("midi", CLog::kError, "Unknown midi controller name required ", name);
    return 0;
}

int MidiConfigManager::GetControllerKind(const std::string& name)
{
    if (name.find("Generic") != std::string::npos)
        return 0;
    if (name.find("Pellix 3") != std::string::npos)
        return 1;
    if (name.find("Tonnard") != std::string::npos)
        return 2;
    return 0;
}

bool MidiConfigManager::IsGenericControllerName(const std::string& name)
{
    return name == "Generic 9 Knobs" || name == "Generic 9 Knobs + 9 Faders" || name == "Generic MIDI Controller";
}

void MidiConfigManager::SelectControllerConfig(const std::string& name)
{
    const int kind = GetControllerKind(name);
    const int row = GetControllerNameIndex(name);
    const std::string& chosen = mControllerConfigNames[static_cast<std::size_t>(row)];
    if (!chosen.empty())
        SetCurrentMidiConfigName({chosen, false});
    else
        SetCurrentMidiConfigName({kDefaultConfigOfKind[static_cast<std::size_t>(kind)], true});
    NotifyMidiConfigChanged();
}

std::vector<std::pair<int, int>> MidiConfigManager::GetCCsOfParam(const MidiAssignmentConfig& config, int paramId,
                                                                  bool onlyNonExclusive)
{
    std::vector<std::pair<int, int>> result;
    for (int channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel) {
        for (int number = 0; number < MidiAssignmentConfig::kNbControllersPerChannel; ++number) {
            const MidiCCAssignment* cc = config.FindCC(number, channel);
            if (cc != nullptr && cc->mParamId == paramId && (!onlyNonExclusive || cc->mNonExclusive))
                result.emplace_back(number, channel);
        }
    }
    return result;
}

MidiAssignmentInfo MidiConfigManager::GetCCAssignmentInfo(const MidiAssignmentConfig& config, int number, int channel)
{
    MidiAssignmentInfo info;
    const MidiCCAssignment* cc = config.FindCC(number, channel);
    if (cc == nullptr || !MidiAssignmentConfig::IsValidController(number) ||
        !MidiAssignmentConfig::IsValidChannel(channel))
        return info;
    info.mParamId = cc->mParamId;
    info.mFound = true;
    info.mMin = cc->mMin / 127.0f;
    info.mMax = cc->mMax / 127.0f;
    info.mTakeoverMode = cc->mTakeover;
    info.mIsRelative = cc->mIsRelative != 0;
    info.mIgnore = cc->mIgnore;
    info.mOnlyIfChanged = cc->mOnlyIfChanged;
    return info;
}

void MidiConfigManager::SetCCRange(MidiAssignmentConfig& config, int number, int channel, float min, float max)
{
    MidiCCAssignment* cc = config.FindCC(number, channel);
    if (cc == nullptr)
        return;
    cc->mMin = static_cast<std::uint8_t>(RoundFraction(min, 127));
    cc->mMax = static_cast<std::uint8_t>(RoundFraction(max, 127));
}

void MidiConfigManager::ClearMidiAssignmentConfig(MidiAssignmentConfig& config) { config.Reset(); }

void MidiConfigManager::SetMidiConfigModified(bool fallback)
{
    if (fallback) {
        mFallbackConfig.mModified = true;
        return;
    }
    if (!mCurrentConfig.mModified && mCurrentConfig.mFactory) {
        // A factory configuration never changes: the user's edit goes to a user copy.
        const std::string base = mCurrentConfigName;
        std::string candidate = base;
        for (int i = 1; i < 100 && MidiConfigExistsIn({candidate, false}, mConfigs); ++i)
            candidate = base + "_" + std::to_string(i);
        mCurrentConfigName = candidate;
        mCurrentConfig.SetName(candidate);
        mCurrentConfig.mFactory = false;
    }
    mCurrentConfig.mModified = true;
}

void MidiConfigManager::StoreMidiConfigInList(bool fallback)
{
    MidiAssignmentConfig& working = WorkingCopy(fallback);
    if (!working.mModified)
        return;
    working.mModified = false;
    MidiConfigList& list = fallback ? mFallbackConfigs : mConfigs;
    const MidiConfigKey key{fallback ? mFallbackConfigName : mCurrentConfigName, working.mFactory};
    const int index = FindMidiConfigIndex(key, list);
    if (index >= 0) {
        list[static_cast<std::size_t>(index)] = working;
    } else {
        list.push_back(working);
        CLog::Instance()->Log("midi", CLog::kWarning, "Cannot find current midi config in list. A new one will be created.");
    }
}

void MidiConfigManager::SetCurrentConfigHasPriority(bool priority)
{
    mCurrentConfigHasPriority = priority;
    PublishAssignments();
}

void MidiConfigManager::SetGlobalTakeoverMode(int mode) noexcept
{
    // The global mode stands in for "global" itself, so it can never be "global".
    mGlobalTakeoverMode.store(std::clamp(mode, 0, 2), std::memory_order_relaxed);
}

const std::string& MidiConfigManager::GetControllerConfigName(int row) const
{
    static const std::string kNone;
    if (row < 0 || row >= kNbKnownControllers)
        return kNone;
    return mControllerConfigNames[static_cast<std::size_t>(row)];
}

void MidiConfigManager::SetControllerConfigName(int row, const std::string& name)
{
    if (row >= 0 && row < kNbKnownControllers)
        mControllerConfigNames[static_cast<std::size_t>(row)] = name;
}

void MidiConfigManager::AddListener(IListener* listener)
{
    if (listener != nullptr)
        mListeners.insert(listener);
}

void MidiConfigManager::RemoveListener(IListener* listener) { mListeners.erase(listener); }

template <class Fn>
void MidiConfigManager::ForEachListener(Fn&& fn)
{
    // A copy, so a listener may remove itself while it is told.
    const std::vector<IListener*> listeners(mListeners.begin(), mListeners.end());
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            fn(*listener);
}

} // namespace Quorvel::JuceQuorvelLib
