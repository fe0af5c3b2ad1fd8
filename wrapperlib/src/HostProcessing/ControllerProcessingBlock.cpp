// The audio thread's entry: one host block through the engine mixer, the fades and swaps that go
// with it, the silence decision, the note marker for the editor and the safety clip.
#include "wrapperlib/src/HostProcessing/ControllerProcessing.h"

#include "wrapperlib/src/HostProcessing/SafetyClip.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsMixer.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessDataManager.h"

#include <pluginterfaces/vst/ivstevents.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

namespace Quorvel::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

void ClipOutputs(ProcessData& data, std::int32_t frames)
{
    if (data.outputs == nullptr || frames <= 0)
        return;
    for (int32 b = 0; b < data.numOutputs; ++b)
    {
        const AudioBusBuffers& bus = data.outputs[b];
        if (bus.channelBuffers32 == nullptr)
            continue;
        for (int32 c = 0; c < bus.numChannels; ++c)
            if (float* channel = bus.channelBuffers32[c])
                SafetyClip::Block(channel, static_cast<std::uint32_t>(frames));
    }
}

// The host may hand the same buffer as input and output of a channel.
bool HasSharedChannel(const ProcessData& data)
{
    if (data.numInputs < 1 || data.inputs == nullptr || data.numOutputs < 1 || data.outputs == nullptr)
        return false;
    const AudioBusBuffers& in = data.inputs[0];
    const AudioBusBuffers& out = data.outputs[0];
    if (in.channelBuffers32 == nullptr || out.channelBuffers32 == nullptr)
        return false;
    const int32 shared = std::min({in.numChannels, out.numChannels, int32{2}});
    for (int32 c = 0; c < shared; ++c)
        if (in.channelBuffers32[c] != nullptr && in.channelBuffers32[c] == out.channelBuffers32[c])
            return true;
    return false;
}

} // namespace

tresult ControllerProcessing::process(ProcessData& data)
{
    mIsProcessing.exchange(1);
    if (mInputCopyFrames > 0 && data.numSamples > static_cast<int32>(mInputCopyFrames) && HasSharedChannel(data))
        return ProcessInPieces(data);
    return ProcessBlock(data);
}

tresult ControllerProcessing::ProcessInPieces(ProcessData& data)
{
    // A host that breaks its announced maximum block size: the block runs in pieces that the
    // private input copies can hold; events and parameter changes go with the first piece.
    mOverlongBlocks.fetch_add(1, std::memory_order_relaxed);
    std::size_t channels = 0;
    const int32 buses = (data.inputs != nullptr ? data.numInputs : 0) + (data.outputs != nullptr ? data.numOutputs : 0);
    for (int32 b = 0; b < data.numInputs && data.inputs != nullptr; ++b)
        channels += static_cast<std::size_t>(std::max(data.inputs[b].numChannels, int32{0}));
    for (int32 b = 0; b < data.numOutputs && data.outputs != nullptr; ++b)
        channels += static_cast<std::size_t>(std::max(data.outputs[b].numChannels, int32{0}));
    if (static_cast<std::size_t>(buses) > kPieceBuses || channels > kPieceChannels)
    {
        Silence(data);
        return kResultOk;
    }

    tresult result = kResultOk;
    const int32 total = data.numSamples;
    for (int32 offset = 0; offset < total; offset += static_cast<int32>(mInputCopyFrames))
    {
        ProcessData piece = data;
        piece.numSamples = std::min(static_cast<int32>(mInputCopyFrames), total - offset);
        if (offset > 0)
        {
            piece.inputParameterChanges = nullptr;
            piece.inputEvents = nullptr;
        }
        std::size_t nextBus = 0;
        std::size_t nextChannel = 0;
        const auto shift = [&](const AudioBusBuffers* source, int32 count) -> AudioBusBuffers* {
            if (source == nullptr)
                return nullptr;
            AudioBusBuffers* first = &mPieceBuses[nextBus];
            for (int32 b = 0; b < count; ++b)
            {
                AudioBusBuffers& bus = mPieceBuses[nextBus++];
                bus = source[b];
                if (source[b].channelBuffers32 == nullptr)
                    continue;
                bus.channelBuffers32 = &mPieceChannels[nextChannel];
                for (int32 c = 0; c < source[b].numChannels; ++c)
                {
                    float* channel = source[b].channelBuffers32[c];
                    mPieceChannels[nextChannel++] = channel != nullptr ? channel + offset : nullptr;
                }
            }
            return first;
        };
        piece.inputs = shift(data.inputs, data.numInputs);
        piece.outputs = shift(data.outputs, data.numOutputs);
        if (ProcessBlock(piece) != kResultOk)
            result = kResultFalse;
    }
    return result;
}

tresult ControllerProcessing::ProcessBlock(ProcessData& data)
{
    const int32 frames = std::max(data.numSamples, int32{0});

    // In-place protection: an engine that writes its outputs before reading its inputs must still
    // read what the host gave.
    float** hostInputArray = nullptr;
    if (data.numInputs >= 1 && data.inputs != nullptr && data.inputs[0].numChannels <= 2 && data.numOutputs >= 1 &&
        data.outputs != nullptr && data.inputs[0].channelBuffers32 != nullptr &&
        data.outputs[0].channelBuffers32 != nullptr)
    {
        AudioBusBuffers& in = data.inputs[0];
        const AudioBusBuffers& out = data.outputs[0];
        const int32 shared = std::min(in.numChannels, out.numChannels);
        if (shared >= 1)
        {
            bool copied = false;
            for (int32 c = 0; c < in.numChannels && c < 2; ++c)
            {
                float* source = in.channelBuffers32[c];
                const bool same = c < shared && source != nullptr && source == out.channelBuffers32[c];
                if (same && static_cast<std::uint32_t>(frames) <= mInputCopyFrames)
                {
                    float* copy = mInputCopies[static_cast<std::size_t>(c)].data();
                    std::memcpy(copy, source, sizeof(float) * static_cast<std::size_t>(frames));
                    mPointerPair[static_cast<std::size_t>(c)] = copy;
                    copied = true;
                }
                else
                    mPointerPair[static_cast<std::size_t>(c)] = source;
            }
            if (copied)
            {
                hostInputArray = in.channelBuffers32;
                in.channelBuffers32 = mPointerPair.data();
            }
        }
    }

    tresult result = kResultOk;
    try
    {
        RunBlock(data);
    }
    catch (const std::exception& e)
    {
        RecordException(e.what());
        result = kResultFalse;
    }
    catch (...)
    {
        RecordException(nullptr);
        result = kResultFalse;
    }

    if (result == kResultOk)
        MarkNotes(data);
    ClipOutputs(data, frames);

    if (hostInputArray != nullptr)
        data.inputs[0].channelBuffers32 = hostInputArray;
    mPointerPair = {nullptr, nullptr};
    return result;
}

void ControllerProcessing::RunBlock(ProcessData& data)
{
    if (data.numSamples <= 0 || data.numOutputs <= 0 || data.outputs == nullptr)
    {
        if (data.inputParameterChanges != nullptr && mPlugInsMixer)
            mPlugInsMixer->PushParametersToAllSlots(data.inputParameterChanges);
        return;
    }
    if (!mPlugInsManager || !mPlugInsMixer)
    {
        // Nothing to play yet: what the host left in its buffers is not ours to pass on.
        Silence(data);
        return;
    }
    const bool audio = !mController.IsApplyingPresetData() && RunMixerPath(data);
    if (!(audio && mController.IsInitialized() && mSampleRateSupported.load(std::memory_order_relaxed)))
        Silence(data);
}

bool ControllerProcessing::RunMixerPath(ProcessData& data)
{
    SlotTransitionState& t = mTransition;
    t.mHostClass = mController.GetHostCategory();
    t.mMultiCore = mMultiCore.load(std::memory_order_relaxed);
    t.mWaitForAsyncLoad = mPlugInsManager->GetWaitForAsyncLoad();
    const std::int32_t mode = mPlugInsManager->GetTransitionKind();
    if (mode == 0)
        t.mTransitionKind = SlotTransitionState::kNoTransition;
    else
    {
        if (mode == 1 || mode == 2)
            t.mTransitionKind = static_cast<std::uint32_t>(mode);
        mSlotSwapped = {};
        if (ManagerSlotCount() > 0)
            ServiceSwaps(mode);
    }
    ServiceFadesBeforeMixer();

    const bool audio = mPlugInsMixer->Process(data, t);
    mMainSlotFadeDone = false;
    AdvanceFadesAfterMixer(static_cast<std::uint32_t>(data.numSamples));

    bool active = false;
    for (std::size_t s = 0; s < 3; ++s)
        active = active || t.mSlotPhase[s] != 0 || t.mSlotLoading[s];
    mEngineSwapActive.store(active ? 1 : 0);
    return audio;
}

void ControllerProcessing::ServiceFadesBeforeMixer()
{
    SlotTransitionState& t = mTransition;
    const std::uint32_t slots = ManagerSlotCount();
    if (t.mTransitionKind == SlotTransitionState::kNoTransition)
    {
        for (std::uint32_t s = 0; s < slots; ++s)
        {
            int requested = SlotRecord::kFadeRequested;
            mController.GetSlotRecord(0, s).fadeState.compare_exchange_strong(requested, SlotRecord::kFading);
        }
    }
    else
    {
        auto& current = mPlugInsManager->GetSlots();
        auto& pending = mPlugInsManager->GetPendingSlots();
        for (std::uint32_t s = 0; s < slots; ++s)
        {
            SlotRecord& record = mController.GetSlotRecord(0, s);
            if (record.fadeState.load() != SlotRecord::kFadeRequested)
                continue;
            if (t.mSlotPhase[s] != 1)
            {
                record.fadeState.store(SlotRecord::kFading);
                continue;
            }
            // The fade asked for lands on an engine that has not sounded yet: the prepared one
            // comes back instead. Slot 0 takes every slot with it.
            const std::uint32_t first = s;
            const std::uint32_t last = s == 0 ? slots : s + 1;
            std::uint32_t taken = first;
            while (taken < last && TryLockSlot(taken))
                ++taken;
            if (taken < last)
            {
                for (std::uint32_t j = first; j < taken; ++j)
                    UnlockSlot(j);
                continue; // tried again next block
            }
            for (std::uint32_t j = first; j < last; ++j)
            {
                mController.GetSlotRecord(0, j).fadeState.store(SlotRecord::kFadeNormal);
                std::swap(current[j], pending[j]);
                UnlockSlot(j);
            }
        }
    }
    for (std::uint32_t s = 0; s < slots && s < 3; ++s)
    {
        const int state = mController.GetSlotRecord(0, s).fadeState.load();
        if (state == SlotRecord::kFading && t.mFadeKind[s] == SlotTransitionState::kNoFade)
        {
            t.mFadeRequest = 0;
            t.mFadeGain[s] = 1.0f;
            t.mFadeKind[s] = SlotTransitionState::kFastFade;
        }
        else if (state == SlotRecord::kFadeNormal)
            t.mFadeKind[s] = SlotTransitionState::kNoFade;
    }
}

void ControllerProcessing::AdvanceFadesAfterMixer(std::uint32_t frames)
{
    SlotTransitionState& t = mTransition;
    const std::uint32_t slots = std::min<std::uint32_t>(ManagerSlotCount(), 3);
    for (std::uint32_t s = 0; s < slots; ++s)
        if (t.mFadeKind[s] != SlotTransitionState::kNoFade)
            mController.GetSlotRecord(0, s).fadeState.store(SlotRecord::kFading);
    t.AdvanceFades(frames);
    for (std::uint32_t s = 0; s < slots; ++s)
    {
        SlotRecord& record = mController.GetSlotRecord(0, s);
        if (record.fadeState.load() != SlotRecord::kFading || t.mFadeGain[s] != 0.0f)
            continue;
        record.fadeState.store(SlotRecord::kFadedOut);
        if (t.mTransitionKind == SlotTransitionState::kNoTransition)
            continue;
        const bool mainRequested = mController.GetSlotRecord(0, 0).swapState.load() == SlotRecord::kSwapRequested;
        if (s != 0)
        {
            t.mSlotPhase[s] = 0;
            t.mFadeKind[s] = SlotTransitionState::kNoFade;
            if (!mainRequested && record.swapState.load() != SlotRecord::kSwapRequested)
                record.swapState.store(SlotRecord::kSwapFinished);
            continue;
        }
        // The main slot's outgoing engine is silent: the multi-slot handlers follow the new one.
        if (PlugInHandler* handler = mPlugInsManager->GetSlots()[0].mHandler.get())
            handler->SetPreProcessorActive(true);
        auto& retiredLock = mPlugInsManager->GetOutgoingProcessLocks()[0];
        std::uint32_t expected = 0;
        if (!mPlugInsManager->GetOutgoingWaitingFlags()[0].load() && retiredLock.compare_exchange_strong(expected, 1))
        {
            if (PlugInHandler* handler = mPlugInsManager->GetOutgoingSlots()[0].mHandler.get())
                handler->SetPreProcessorActive(false);
            retiredLock.store(0);
        }
        mMainSlotFadeDone = true;
        for (std::uint32_t j = 0; j < 3; ++j)
        {
            t.mSlotPhase[j] = 0;
            t.mFadeKind[j] = SlotTransitionState::kNoFade;
        }
        if (!mainRequested)
            for (std::uint32_t j = 0; j < slots; ++j)
                mController.GetSlotRecord(0, j).swapState.store(SlotRecord::kSwapFinished);
    }
}

void ControllerProcessing::Silence(ProcessData& data) const
{
    const int32 frames = std::max(data.numSamples, int32{0});
    if (data.outputs == nullptr || frames == 0)
        return;
    const bool copyInput = mController.IsProductKindNine();
    for (int32 b = 0; b < data.numOutputs; ++b)
    {
        const AudioBusBuffers& bus = data.outputs[b];
        if (bus.channelBuffers32 == nullptr)
            continue;
        for (int32 c = 0; c < bus.numChannels; ++c)
        {
            float* channel = bus.channelBuffers32[c];
            if (channel == nullptr)
                continue;
            const float* source = nullptr;
            if (copyInput && b == 0 && data.numInputs > 0 && data.inputs != nullptr &&
                data.inputs[0].channelBuffers32 != nullptr && c < data.inputs[0].numChannels)
                source = data.inputs[0].channelBuffers32[c];
            if (source == channel)
                continue;
            if (source != nullptr)
                std::memmove(channel, source, sizeof(float) * static_cast<std::size_t>(frames));
            else
                std::fill(channel, channel + frames, 0.0f);
        }
    }
}

void ControllerProcessing::MarkNotes(ProcessData& data)
{
    if (data.inputEvents == nullptr)
        return;
    const int32 count = data.inputEvents->getEventCount();
    for (int32 i = 0; i < count; ++i)
    {
        Event event{};
        if (data.inputEvents->getEvent(i, event) != kResultOk)
            continue;
        if (event.type == Event::kNoteOnEvent || event.type == Event::kNoteOffEvent)
        {
            // The parameter write is the message thread's (OnTimer).
            mNoteSeen.store(true, std::memory_order_relaxed);
            return;
        }
    }
}

void ControllerProcessing::RecordException(const char* text) noexcept
{
    mExceptions.fetch_add(1, std::memory_order_relaxed);
    mExceptionsTotal.fetch_add(1, std::memory_order_relaxed);
    int free = 0;
    if (!mExceptionTextState.compare_exchange_strong(free, 1, std::memory_order_acquire))
        return; // the text of an earlier one is still waiting for the timer
    if (text != nullptr)
    {
        std::strncpy(mExceptionText.data(), text, mExceptionText.size() - 1);
        mExceptionText.back() = '\0';
    }
    else
        mExceptionText[0] = '\0';
    mExceptionTextState.store(2, std::memory_order_release);
}

} // namespace Quorvel::WrapperLib
