// Processing set-up, activation, bus negotiation, latency, engine creation and the engine's
// values back to the controller.
#include "wrapperlib/src/HostProcessing/ControllerProcessing.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/QuorvelProcessor/IEngineController.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsMixer.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessDataManager.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <string>

namespace Quorvel::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr const char* kFile = "ControllerProcessing.cpp";
const std::string kStandaloneHost = "Standalone Quorvel";
const std::string kVst2Wrapper = "VST2 Wrapper";
const std::string kAaxWrapper = "Quorvel AAX Wrapper";

template <class BusType, class... Arguments>
void AddBus(BusList& list, Arguments... arguments)
{
    list.push_back(IPtr<Bus>(new BusType(arguments...), false));
}

} // namespace

ControllerProcessing::ControllerProcessing(IProcessingController& controller, BusLists buses)
    : mController(controller), mBuses(buses)
{
    mProcessSetup.symbolicSampleSize = kSample32;
    mProcessSetup.sampleRate = kDefaultMinSampleRate;
}

ControllerProcessing::~ControllerProcessing()
{
    TerminateProcessing();
}

void ControllerProcessing::TerminateProcessing()
{
    // The mixer runs engines of the manager with queues of the process data: it goes first, the
    // manager (which owns the engines) last.
    mPlugInsMixer.reset();
    mProcessDataManager.reset();
    mPlugInsManager.reset();
}

// ---- Set-up ---------------------------------------------------------------------------------------

tresult ControllerProcessing::canProcessSampleSize(int32 symbolicSampleSize) const
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult ControllerProcessing::setupProcessing(const ProcessSetup& setup)
{
    CLog& log = *CLog::Instance();
    log.LogWithLocation("init", CLog::kNotice, kFile, __LINE__, "setupProcessing");
    tresult result = kResultOk;
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
    {
        log.LogWithLocation("init", CLog::kError, kFile, __LINE__, "setupProcessing",
                            "AudioEffect::setupProcessing failed ");
        result = kResultFalse;
    }
    else
        mProcessSetup = setup;

    float rate = static_cast<float>(setup.sampleRate);
    if (rate >= mMinSampleRate && rate <= mMaxSampleRate)
    {
        if (!mSampleRateSupported.exchange(true))
            mController.PostSampleRateNotice(false, mMinSampleRate, mMaxSampleRate);
    }
    else if (mSampleRateSupported.exchange(false))
        mController.PostSampleRateNotice(true, mMinSampleRate, mMaxSampleRate);
    // A NaN rate takes the minimum.
    rate = !(rate >= mMinSampleRate) ? mMinSampleRate : std::min(rate, mMaxSampleRate);

    if (mPlugInsMixer)
    {
        std::optional<std::uint32_t> blockSize;
        if (mController.GetHostName() != kStandaloneHost && setup.maxSamplesPerBlock >= 1 &&
            setup.maxSamplesPerBlock <= static_cast<int32>(kMaxBlockSizePassed))
            blockSize = static_cast<std::uint32_t>(setup.maxSamplesPerBlock);
        mPlugInsMixer->SetSampleRate(blockSize, rate);
    }
    else
        log.LogWithLocation("init", CLog::kWarning, kFile, __LINE__, "setupProcessing", "No plugin mixer at this stage ");

    if (mProcessDataManager)
    {
        for (std::uint32_t slot = 0; slot < ProcessDataManager::kQueueSlots; ++slot)
            for (auto& stream : mProcessDataManager->GetFeedbackStreams(slot))
                stream.SetSampleRate(rate);
        try
        {
            BindStreamParams(static_cast<std::int32_t>(mController.GetSlotRecord(0, 0).mInstrumentId), 0);
            for (std::uint32_t slot = 1; slot < ManagerSlotCount(); ++slot)
                if (const auto instrument = static_cast<std::int32_t>(mController.GetSlotRecord(0, slot).mInstrumentId); instrument != 0)
                    BindStreamParams(instrument, slot);
        }
        catch (const std::exception& e)
        {
            // A faulty description must not take the host's set-up call down.
            log.LogWithLocation("parameters", CLog::kError, kFile, __LINE__, "setupProcessing", e.what());
        }
    }

    // A host that breaks its announced maximum gets its longer blocks cut into pieces of this
    // size by process(), so that the copies never overflow.
    const std::uint32_t frames = static_cast<std::uint32_t>(std::max(setup.maxSamplesPerBlock, int32{0}));
    for (auto& copy : mInputCopies)
        copy.resize(frames, 0.0f);
    mInputCopyFrames = frames;
    mTransition.SetSampleRate(static_cast<double>(rate));
    return result;
}

tresult ControllerProcessing::setBusArrangements(const SpeakerArrangement* inputs, int32 numIns,
                                                 const SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns > 0 && (inputs == nullptr || SpeakerArr::getChannelCount(inputs[0]) != 2))
        return kResultFalse;
    if (numOuts > 0 && (outputs == nullptr || SpeakerArr::getChannelCount(outputs[0]) != 2))
        return kResultFalse;
    return kResultOk;
}

tresult ControllerProcessing::setActive(bool state)
{
    if (mPlugInsMixer)
        mPlugInsMixer->SetEngineThreadRunning(state);
    if (!state)
    {
        // No audio thread runs any more: a swap request must not wait for one.
        mIsProcessing.store(0);
        for (std::uint32_t s = 0; s < ManagerSlotCount(); ++s)
        {
            mTransition.mSlotPhase[s] = 0;
            mTransition.mFadeKind[s] = SlotTransitionState::kNoFade;
            SlotRecord& record = mController.GetSlotRecord(0, s);
            record.fadeState.store(SlotRecord::kFadeNormal);
            record.swapState.store(SlotRecord::kSwapFinished);
        }
    }
    else if (mController.GetHostName() == kAaxWrapper)
        if (const auto panic = mController.FindReservedParamId("Panic", 0))
        {
            mController.SetParamValue(IProcessingController::kSourceEditor, *panic, ParamValue(1.0f));
            mController.SetParamValue(IProcessingController::kSourceEditor, *panic, ParamValue(0.0f));
        }
    return kResultOk;
}

tresult ControllerProcessing::setProcessing(bool state)
{
    if (!state)
        mIsProcessing.store(0);
    return kResultOk;
}

uint32 ControllerProcessing::getLatencySamples() const
{
    if (!mPlugInsManager || mPlugInsManager->GetSlots().empty())
        return 0;
    const PlugInHandler* handler = mPlugInsManager->GetSlots()[0].mHandler.get();
    if (handler == nullptr)
        return 0;
    const Processor::Info_V6& info = handler->GetInfo();
    if (info.mVersion >= 4 && handler->GetProcessor() != nullptr)
        return static_cast<Processor::IProcessor_V4*>(handler->GetProcessor())->GetLatency();
    return info.mLatency;
}

// ---- Engine creation --------------------------------------------------------------------------------

std::unique_ptr<ProcessDataManager> ControllerProcessing::CreateProcessDataManager()
{
    return std::make_unique<ProcessDataManager>();
}

void ControllerProcessing::DeclareBuses()
{
    for (BusList* list : {&mBuses.mAudioInputs, &mBuses.mAudioOutputs, &mBuses.mEventInputs, &mBuses.mEventOutputs})
        list->clear();
    AddBus<AudioBus>(mBuses.mAudioOutputs, STR16("Stereo Out"), kMain, BusInfo::kDefaultActive,
                     SpeakerArrangement{SpeakerArr::kStereo});
    AddBus<EventBus>(mBuses.mEventInputs, STR16("Midi In"), kMain, BusInfo::kDefaultActive, int32{16});
}

bool ControllerProcessing::InitProcessing()
{
    CLog& log = *CLog::Instance();
    // A second call replaces everything: the old objects go in the order they depend on each
    // other, before the new ones are made, and the buses are declared afresh.
    TerminateProcessing();
    DeclareBuses();

    mPlugInsManager = std::make_unique<PlugInsManager>();
    mProcessDataManager = CreateProcessDataManager();
    mPlugInsMixer = std::make_unique<PlugInsMixer>(*mPlugInsManager, *mProcessDataManager);
    mController.ApplyVoiceConfig(92, 0);

    bool ok = true;
    if (!mPlugInsManager->Init(mController.GetParametersModifier(), mController.GetTimingSink()))
    {
        log.Log("init", CLog::kError, "mPlugInsManager->Init(this) failed: ", kFile, ":", __LINE__);
        ok = false;
    }
    const auto start = std::chrono::steady_clock::now();
    if (mPlugInsManager->LoadPlugInsFactories())
    {
        const auto nanos =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        mController.NotifyHostTiming("Audio Engine Creation", "ms", static_cast<float>(nanos / 1000000));
    }
    else
    {
        log.Log("init", CLog::kError, "mPlugInsManager->LoadPlugInsFactories() failed: ", kFile, ":", __LINE__);
        ok = false;
    }

    if (const auto settings = mController.GetEngineCacheSettings())
    {
        mPlugInsManager->GetCacheQuota() = settings->mQuotas;
        mPlugInsManager->SetInstanceLimit(settings->mMaxCount);
        if (settings->mEnabled)
            mPlugInsManager->InitEngineCache();
        mPlugInsManager->SetTransitionKind(settings->mTransitionKind);
        mPlugInsManager->SetWaitForAsyncLoad(settings->mWaitForAsyncLoad);
    }
    mProcessDataManager->SetUp(&mController.GetEngineController(), mPlugInsManager.get());
    if (const auto cpu = mController.FindReservedInternalParamId("CPU", 0))
        mPlugInsMixer->SetCpuParamId(*cpu);
    else
        // The engine plays without its load meter rather than not at all.
        log.Log("init", CLog::kError, "ParamInterface for reserved internal CPU not found");

    if (ManagerSlotCount() == 0)
        return ok;
    SpinLockSlot(0);
    struct Unlock
    {
        ControllerProcessing& mOwner;
        ~Unlock() { mOwner.UnlockSlot(0); }
    } unlock{*this};
    const PlugInHandler* handler = mPlugInsManager->GetSlots()[0].mHandler.get();
    if (handler == nullptr)
        return ok;
    mProcessDataManager->ResizeFeedbackStreams(0, static_cast<std::uint32_t>(handler->GetFeedbackBufferCount()));
    for (auto& stream : mProcessDataManager->GetFeedbackStreams(0))
        stream.SetSampleRate(0.0f);
    const Processor::Info_V6& info = handler->GetInfo();
    mMinSampleRate = info.mMinSampleRate;
    mMaxSampleRate = info.mMaxSampleRate;
    mController.NotifyHost(17, static_cast<std::int32_t>(mMinSampleRate));
    mController.NotifyHost(18, static_cast<std::int32_t>(mMaxSampleRate));

    const std::string host = mController.GetHostName();
    if (info.mInputChannels > 0)
        AddBus<AudioBus>(mBuses.mAudioInputs, STR16("Stereo In"), kMain, BusInfo::kDefaultActive,
                         SpeakerArrangement{SpeakerArr::kStereo});
    if (info.mVersion >= 4 && info.mAdditionalInputChannels > 0)
    {
        BusType type = kAux;
        if (host == kVst2Wrapper || (host == kStandaloneHost && info.mInputChannels == 0))
            type = kMain;
        const SpeakerArrangement arrangement = host == kAaxWrapper ? SpeakerArr::kMono : SpeakerArr::kStereo;
        AddBus<AudioBus>(mBuses.mAudioInputs, STR16("Sidechain"), type, BusInfo::kDefaultActive, arrangement);
    }
    if (info.mVersion >= 5 && info.mOptionFlag != 0)
        AddBus<EventBus>(mBuses.mEventOutputs, STR16("Midi Out"), kMain, BusInfo::kDefaultActive, int32{0});
    return ok;
}

// ---- Data streams -----------------------------------------------------------------------------------

void ControllerProcessing::BindStreamParams(std::int32_t instrumentId, std::uint32_t slot)
{
    const ParameterDescriptors* descriptors =
        InstrumentParamDescArray::FindInstrumentDescriptors(static_cast<std::uint32_t>(instrumentId));
    if (descriptors == nullptr || !mProcessDataManager || slot >= ProcessDataManager::kQueueSlots)
        return;
    auto& streams = mProcessDataManager->GetFeedbackStreams(slot);
    std::set<std::int32_t> used;
    for (const std::uint32_t entry : descriptors->mStreamIds)
    {
        const bool internal = IsInternalParamId(entry);
        const std::uint32_t local = entry & kParamIndexMask;
        const std::size_t count = internal ? descriptors->GetInternalParamCount() : descriptors->GetVstParamCount();
        if (local >= count)
        {
            CLog::Instance()->Log("parameters", CLog::kError, "Can't send engine value to controller: param ", entry,
                                  " doesn't exist in slot ", slot);
            return;
        }
        const std::int32_t stream = descriptors->GetDescriptor(entry).mStreamValue;
        if (!used.insert(stream).second)
            QUORVEL_THROW("Multiple streams define the same id for their \"stream\" attribute.");
        if (stream < 0 || static_cast<std::size_t>(stream) >= streams.size())
            continue;
        const std::uint32_t id = MakeSlotParamId(slot, local) | (internal ? kInternalParamBit : 0u);
        const void* address = &streams[static_cast<std::size_t>(stream)];
        mController.SetParamValue(IProcessingController::kSourceEngine, id, ParamValue(&address, sizeof(address)));
    }
}

void ControllerProcessing::UnbindStreamParams(std::int32_t instrumentId, std::uint32_t slot)
{
    const ParameterDescriptors* descriptors =
        InstrumentParamDescArray::FindInstrumentDescriptors(static_cast<std::uint32_t>(instrumentId));
    if (descriptors == nullptr)
        return;
    const std::uint64_t empty = 0;
    for (const std::uint32_t entry : descriptors->mStreamIds)
    {
        const bool internal = IsInternalParamId(entry);
        const std::uint32_t local = entry & kParamIndexMask;
        const std::size_t count = internal ? descriptors->GetInternalParamCount() : descriptors->GetVstParamCount();
        if (local >= count)
            continue;
        const std::uint32_t id = MakeSlotParamId(slot, local) | (internal ? kInternalParamBit : 0u);
        mController.SetParamValue(IProcessingController::kSourceEngine, id, ParamValue(&empty, sizeof(empty)));
    }
}

// ---- Engine values back to the controller -------------------------------------------------------

void ControllerProcessing::PullEngineOutputParams()
{
    if (mController.IsLoadingPreset() || !mPlugInsManager)
        return;
    auto& lists = mPlugInsManager->SwapReadBackLists();
    for (std::uint32_t slot = 0; slot < PlugInsManager::kMaxSlots; ++slot)
    {
        const auto instrument = static_cast<std::int32_t>(mController.GetSlotRecord(0, slot).mInstrumentId);
        if (instrument == 0)
            continue;
        const ParameterDescriptors* descriptors =
            InstrumentParamDescArray::FindInstrumentDescriptors(static_cast<std::uint32_t>(instrument));
        if (descriptors == nullptr)
            continue;
        const bool visible = mController.IsSlotEditorVisible(slot);
        for (const auto* list : {&lists[slot].mSaved, &lists[slot].mOther})
        {
            if (list == &lists[slot].mOther && !visible)
                continue;
            for (const ReadBackEntry& entry : *list)
            {
                const std::uint32_t id = MakeSlotParamId(slot, entry.mLocalId);
                if (!entry.mValue.IsFloat())
                {
                    mController.SetParamValue(IProcessingController::kSourceEngine, id, entry.mValue);
                    continue;
                }
                const float value = PlugInHandler::ScaleIProcessorValueToParam(
                    descriptors->GetDescriptor(entry.mLocalId), entry.mValueCount, entry.mValue.GetFloat());
                const ParamValue* present = mController.GetParamRawValue(id);
                if (present != nullptr && present->IsFloat() && present->GetFloat() == value)
                    continue;
                mController.SetParamValue(IProcessingController::kSourceEngine, id, ParamValue(value));
            }
        }
    }
}

// ---- Message thread -------------------------------------------------------------------------------

void ControllerProcessing::OnTimer()
{
    if (mNoteSeen.exchange(false))
        if (const auto id = mController.FindReservedParamId("MidiEvent", 0))
            mController.SetParamValue(IProcessingController::kSourceHost, *id, ParamValue(1.0f));
    if (const std::uint32_t count = mExceptions.exchange(0))
    {
        std::string text = "Unknown error in BaseController process";
        if (mExceptionTextState.load(std::memory_order_acquire) == 2)
        {
            if (mExceptionText[0] != '\0')
                text = std::string("Error in BaseController process : ") + mExceptionText.data();
            mExceptionTextState.store(0, std::memory_order_release);
        }
        CLog::Instance()->Log("internal", CLog::kError, "assert fail  => false\nat file : ", kFile, "\n", text, " (",
                              count, count == 1 ? " block)" : " blocks)");
    }
    if (const std::uint32_t count = mOverlongBlocks.exchange(0))
        CLog::Instance()->Log("process", CLog::kError, "The host sent blocks longer than its announced maximum of ",
                              mInputCopyFrames, " samples (", count, " blocks); they were processed in pieces");
    if (mPlugInsMixer)
        mPlugInsMixer->ReportAudioThreadErrors();
}

} // namespace Quorvel::WrapperLib
