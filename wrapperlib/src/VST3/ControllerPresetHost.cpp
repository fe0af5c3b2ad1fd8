#include "wrapperlib/src/VST3/ControllerPresetHost.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/PlugInPresets/AsyncPresetLoader.h"
#include "wrapperlib/src/PlugInPresets/PresetManager.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include <juce_events/juce_events.h>

namespace Quorvel::WrapperLib {

ControllerPresetHost::ControllerPresetHost(BaseController& owner)
    : mOwner(owner)
    , mManager(std::make_unique<PresetManager>(this))
{
}

ControllerPresetHost::~ControllerPresetHost()
{
    Stop();
    mManager.reset();
}

void ControllerPresetHost::Stop()
{
    if (mManager == nullptr)
        return;
    mManager->RequestStop();
    mManager->GetAsyncLoader().StopLoader();
}

std::int32_t ControllerPresetHost::GetLoaderModeOfCallingThread() const
{
    return mManager != nullptr && mManager->IsApplyingOnLoaderThread() ? 1 : 0;
}

void ControllerPresetHost::ParamChanged(std::uint32_t, std::uint32_t, std::int32_t)
{
    if (mManager != nullptr)
        mManager->MarkCurrentPresetModified();
}

std::uint32_t ControllerPresetHost::GetSlotInstrumentId(std::uint32_t slot, int set) const
{
    if (slot >= BaseController::kSlotCount)
        return 0;
    return mOwner.mSlots[set == kIncomingParamSet ? 1 : 0][slot].mInstrumentId;
}

void ControllerPresetHost::ReplaceSlotParameters(std::uint32_t slot, std::uint32_t instrumentId, bool alternate)
{
    if (slot >= BaseController::kSlotCount || mOwner.mSlots[alternate ? 1 : 0][slot].mInstrumentId == instrumentId)
        return;
    SlotData data{&mOwner.mSlots[alternate ? 1 : 0][slot], &mOwner.mParameterSets.Get(alternate),
                  &mOwner.mListenerRegistry, slot, alternate};
    mOwner.AddParams(data, mOwner.mReservedTables[alternate ? 1 : 0], instrumentId);
}

void ControllerPresetHost::SetSlotInstrument(std::uint32_t slot, std::uint32_t instrumentId)
{
    ReplaceSlotParameters(slot, instrumentId, false);
    ReplaceSlotParameters(slot, instrumentId, true);
}

void ControllerPresetHost::EnsureSlotParameters(std::uint32_t slot, std::uint32_t instrumentId, int set)
{
    ReplaceSlotParameters(slot, instrumentId, set == kIncomingParamSet);
}

const InstrumentParamDescProxy& ControllerPresetHost::GetDescriptorProxy() const { return mOwner.mDescriptorProxy; }

BaseParameter* ControllerPresetHost::FindParameter(std::uint32_t id, int set)
{
    return mOwner.FindParameterQuietly(id, set == kIncomingParamSet);
}

void ControllerPresetHost::SetParamValue(int source, std::uint32_t id, const ParamValue& value)
{
    mOwner.SetParamValue(source, id, value);
}

std::optional<std::uint32_t> ControllerPresetHost::FindWellKnownParam(std::uint32_t slot, const std::string& name) const
{
    if (slot >= BaseController::kSlotCount)
        return std::nullopt;
    const auto local = InstrumentParamDescArray::FindParamIdByName(GetSlotInstrumentId(slot, kCurrentParamSet), name);
    if (!local)
        return std::nullopt;
    return *local + slot * kSlotIdStride;
}

bool ControllerPresetHost::IsRestoringHostState() const { return mOwner.mRestoringState; }

bool ControllerPresetHost::IsApplyingPresetValues() const { return mOwner.mApplyingPresetData.load(); }

void ControllerPresetHost::SetApplyingPresetValues(bool applying) { mOwner.mApplyingPresetData.store(applying); }

SlotRecord& ControllerPresetHost::GetSlotRecord(std::uint32_t slot)
{
    return mOwner.mSlots[0][slot < BaseController::kSlotCount ? slot : 0];
}

bool ControllerPresetHost::BindSlotParamsToEngines(std::uint32_t slot)
{
    return slot != 0 || mOwner.BindSlotToEngine();
}

void ControllerPresetHost::AfterLoadPass(std::uint32_t slot, int code)
{
    // The values were stored without telling anyone: every listener hears the loaded preset now.
    for (std::uint32_t s = 0; s < BaseController::kSlotCount; ++s)
        if ((slot == 0 || s == slot) && mOwner.mSlots[0][s].mInstrumentId != 0)
            mOwner.BroadcastSlotParams(s, code);
    mOwner.ResetAllTakeoverStates();
}

bool ControllerPresetHost::RestartComponent(std::int32_t flags)
{
    if (mOwner.componentHandler == nullptr)
        return false;
    mOwner.componentHandler->restartComponent(flags);
    return true;
}

ITimingSink* ControllerPresetHost::GetTimingSink() { return &mOwner; }

bool ControllerPresetHost::HasMessageThread() const
{
    return juce::MessageManager::getInstanceWithoutCreating() != nullptr;
}

bool ControllerPresetHost::IsMessageThread() const { return mOwner.IsOnMessageThread(); }

void ControllerPresetHost::PostToMessageThread(std::function<void()> call)
{
    // The preset manager guards its own posted steps: a manager gone first makes them no-ops.
    if (!juce::MessageManager::callAsync(std::move(call)))
        CLog::Instance()->Log("preset", CLog::kError, "[ControllerPresetHost] a preset step could not be posted");
}

void ControllerPresetHost::BeginPresetUndoStep(int kind) { mOwner.PrepareUndoForPresetLoad(kind); }

void ControllerPresetHost::EndPresetUndoStep() { mOwner.RecordPresetLoadForUndo(); }

JuceQuorvelLib::IUndoSystem* ControllerPresetHost::GetPresetUndoSystem() { return &mOwner.GetUndoSystem(); }

} // namespace Quorvel::WrapperLib
