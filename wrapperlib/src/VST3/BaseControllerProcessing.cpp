// The controller's audio-processor face: every host call goes to the processing half, which the
// controller owns and serves through ProcessingHost.

#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/BaseControllerProcessingHost.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/HostProcessing/ControllerProcessing.h"
#include "wrapperlib/src/HostProcessing/HostDetection.h"
#include "wrapperlib/src/HostProcessing/IProcessingController.h"
#include "wrapperlib/src/EngineTimer/ProcessDataDrainTimer.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsMixer.h"
#include "wrapperlib/src/QuorvelProcessor/SlotDescription.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessDataManager.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/MessageThreadCall.h"
#include "wrapperlib/src/VST3/ControllerMessageQueue.h"

#include <juce_events/juce_events.h>

#include <string>

namespace Quorvel::WrapperLib {

void BaseController::CreateProcessing()
{
    mProcessingHost = std::make_unique<ProcessingHost>(*this);
    mProcessing = std::make_unique<ControllerProcessing>(
        *mProcessingHost, ControllerProcessing::BusLists{mAudioInputs, mAudioOutputs, mEventInputs, mEventOutputs});
}

void BaseController::DestroyProcessing()
{
    StopEngineDrain();
    if (mProcessing != nullptr)
        mProcessing->TerminateProcessing();
}

void BaseController::StartEngineDrain()
{
    StopEngineDrain();
    if (ProcessDataManager* data = mProcessing->GetProcessDataManager())
        RunOnMessageThreadAndWait(
            [&] { mDrainTimer = std::make_unique<ProcessDataDrainTimer>(*data, mProcessing->GetPlugInsMixer()); });
}

void BaseController::StopEngineDrain()
{
    if (mDrainTimer != nullptr)
        RunOnMessageThreadAndWait([&] { mDrainTimer.reset(); });
}

void BaseController::PullEngineOutputParams()
{
    if (mProcessing != nullptr)
        mProcessing->PullEngineOutputParams();
}

void BaseController::OnProcessingTimer()
{
    if (mProcessing != nullptr)
        mProcessing->OnTimer();
}

bool BaseController::InitProcessing()
{
    if (!mProcessing->InitProcessing())
        return false;
    // Learned and configured MIDI controllers reach the engine from the audio block itself; the
    // message thread only shows them (it does not push them).
    if (ProcessDataManager* data = mProcessing->GetProcessDataManager())
        data->SetMidiLearnRouter(this);
    return BindSlotToEngine();
}

bool BaseController::BindSlotToEngine()
{
    // Host automation and the controller's values reach the engine only through bound ids; binding
    // also hands the engine every current value of the slot (after a state or a preset).
    if (mProcessing == nullptr)
        return false;
    PlugInsManager* manager = mProcessing->GetPlugInsManager();
    if (manager == nullptr || manager->GetSlots().empty() || manager->GetSlots()[0].mHandler == nullptr)
        return true;
    if (ProcessDataManager* data = mProcessing->GetProcessDataManager())
        data->PrepareSlot(0);
    SlotDescription description;
    description.mInstrumentId = static_cast<std::int32_t>(mInstrumentId);
    description.mSlotIndex = 0;
    mProcessing->LockSlots(true, 0);
    const bool bound = manager->BindSlotParams(manager->GetSlots()[0], false, description);
    mProcessing->LockSlots(false, 0);
    if (!bound)
        CLog::Instance()->Log("init", CLog::kError, "[BindSlotToEngine] slot 0's parameters could not be bound to the engine");
    return bound;
}

std::optional<float> BaseController::GetCurrentFloatValue(std::uint32_t id, const SlotDescription&) const
{
    const ParamValue* value = GetParamRawValue(id);
    if (value != nullptr && value->IsFloat())
        return value->GetFloat();
    return std::nullopt;
}

std::optional<std::pair<const void*, std::uint32_t>> BaseController::GetCurrentData(std::uint32_t id) const
{
    const ParamValue* value = GetParamRawValue(id);
    if (value != nullptr && !value->IsFloat())
        return std::make_pair(static_cast<const void*>(value->GetData()), static_cast<std::uint32_t>(value->GetSize()));
    return std::nullopt;
}

void BaseController::DetectHost()
{
    mHostCode = DetectHostApplication();
    mHostKind = WrapperLib::GetHostCategory(mHostCode);
}

Steinberg::tresult PLUGIN_API BaseController::setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                                 Steinberg::int32 numIns,
                                                                 Steinberg::Vst::SpeakerArrangement* outputs,
                                                                 Steinberg::int32 numOuts)
{
    return mProcessing->setBusArrangements(inputs, numIns, outputs, numOuts);
}

Steinberg::tresult PLUGIN_API BaseController::canProcessSampleSize(Steinberg::int32 symbolicSampleSize)
{
    return mProcessing->canProcessSampleSize(symbolicSampleSize);
}

Steinberg::uint32 PLUGIN_API BaseController::getLatencySamples()
{
    return mProcessing->getLatencySamples();
}

Steinberg::tresult PLUGIN_API BaseController::setupProcessing(Steinberg::Vst::ProcessSetup& setup)
{
    const Steinberg::tresult result = mProcessing->setupProcessing(setup);
    if (result == Steinberg::kResultOk)
        mProcessSetup = mProcessing->GetProcessSetup();
    return result;
}

Steinberg::tresult PLUGIN_API BaseController::setActive(Steinberg::TBool state)
{
    return mProcessing->setActive(state != 0);
}

Steinberg::tresult PLUGIN_API BaseController::setProcessing(Steinberg::TBool state)
{
    return mProcessing->setProcessing(state != 0);
}

Steinberg::tresult PLUGIN_API BaseController::process(Steinberg::Vst::ProcessData& data)
{
    // Whatever the block posts to the message thread is queued without waking it (that takes a
    // lock); the hand-off timer collects it.
    const RealtimeThreadScope realtime;
    HandOverLearnedControllers(data);
    return mProcessing->process(data);
}

} // namespace Quorvel::WrapperLib
