// The slot mixer: per host block, which engine of which slot runs on which lane, with which
// MIDI gate, inputs and outputs, and how outgoing engines fade.
#include "wrapperlib/src/QuorvelProcessor/PlugInsMixer.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessDataManager.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <cstring>

namespace Quorvel::WrapperLib {

using namespace Quorvel::Processor;
using Steinberg::Vst::ProcessContext;

namespace {

constexpr std::size_t kChannelFloats = PlugInsMixer::kMaxFrames;

void AddInto(float* destination, const float* source, std::uint32_t frames)
{
    for (std::uint32_t i = 0; i < frames; ++i)
        destination[i] += source[i];
}

bool IsNoteOff(const MIDIPacket& packet)
{
    const std::uint8_t type = packet.mData[0] & 0xF0;
    return type == 0x80 || (type == 0x90 && packet.mData[2] == 0);
}

} // namespace

PlugInsMixer::PlugInsMixer(PlugInsManager& slotManager, ProcessDataManager& processDataManager)
    : mPlugInsManager(slotManager), mProcessDataManager(processDataManager),
      mScratchContext(std::make_unique<ProcessDataWithBuffers>()),
      mAudio(std::make_unique<float[]>(kChannelFloats * 9 + 16))
{
    // 64-byte aligned channels: the fades and sums work on whole vectors.
    auto base = reinterpret_cast<std::uintptr_t>(mAudio.get());
    float* aligned = reinterpret_cast<float*>((base + 63) & ~std::uintptr_t{63});
    for (std::size_t b = 0; b < 3; ++b)
        for (std::size_t c = 0; c < 2; ++c)
            mSlotBuffers[b][c] = aligned + (b * 2 + c) * kChannelFloats;
    mSilence = aligned + 6 * kChannelFloats;
    mWorkerBuffers = {aligned + 7 * kChannelFloats, aligned + 8 * kChannelFloats};
    std::fill(mAudio.get(), mAudio.get() + kChannelFloats * 9 + 16, 0.0f);
    for (Lane& lane : mLanes)
    {
        lane.mContext = std::make_unique<ProcessDataWithBuffers>();
        lane.mContext->mOutputs = lane.mOutputTable.data();
        lane.mContext->mInputs = lane.mInputTable.data();
        lane.mContext->mAdditionalInputs = lane.mAuxTable.data();
    }
}

std::uint32_t PlugInsMixer::SlotCount() const
{
    return static_cast<std::uint32_t>(mPlugInsManager.GetSlots().size());
}

bool PlugInsMixer::IsTransitionReady(const SlotTransitionState& t) const
{
    if (t.mTransitionKind == SlotTransitionState::kNoTransition)
        return true;
    const std::uint32_t c = SlotCount();
    if (c == 0)
        return false;
    for (std::uint32_t s = 0; s < std::min<std::uint32_t>(c, 3); ++s)
        if (!t.mSlotUsable[s])
            return false;
    return mPlugInsManager.GetSlots()[0].HasHandler();
}

bool PlugInsMixer::AcquireCurrentEngine(std::uint32_t slot, Lane& lane, SlotTransitionState& t)
{
    auto& locks = mPlugInsManager.GetSlotProcessLocks();
    bool taken = false;
    if (slot < PlugInsManager::kMaxSlots && !mPlugInsManager.GetSlotWaitingFlags()[slot].load())
    {
        std::uint32_t expected = 0;
        taken = locks[slot].compare_exchange_strong(expected, 1);
    }
    lane.mActive = taken;
    if (slot < 3)
    {
        t.mSlotUsable[slot] = taken;
        t.mSlotLoading[slot] = false;
    }
    if (!taken)
        return false;
    lane.mSlot = slot;
    lane.mFromOutgoing = false;
    if (slot < SlotCount())
    {
        lane.mHandler = mPlugInsManager.GetSlots()[slot].mHandler.get();
        lane.mActive = lane.mHandler != nullptr && lane.mHandler->IsInitialized();
        if (lane.mActive)
            t.mSlotLoading[slot] = lane.mHandler->CheckAsyncLoad();
    }
    else
    {
        mInvalidSlots.fetch_add(1, std::memory_order_relaxed);
        lane.mHandler = nullptr;
        lane.mActive = false;
    }
    if (!lane.mActive)
        locks[slot].store(0);
    return lane.mActive;
}

std::uint32_t PlugInsMixer::AcquireLaneEngine(const Steinberg::Vst::ProcessData& host, std::uint32_t laneIndex,
                                              SlotTransitionState& t)
{
    Lane& lane = mLanes[laneIndex];
    const std::uint32_t s = lane.mSlot;
    if (!lane.mFromOutgoing)
        return AcquireCurrentEngine(s, lane, t) ? SetUpSlot(host, laneIndex, t) : 0;

    auto& locks = mPlugInsManager.GetOutgoingProcessLocks();
    if (s < PlugInsManager::kMaxSlots && !mPlugInsManager.GetOutgoingWaitingFlags()[s].load())
    {
        std::uint32_t expected = 0;
        if (locks[s].compare_exchange_strong(expected, 1))
        {
            if (s < SlotCount())
            {
                lane.mHandler = mPlugInsManager.GetOutgoingSlots()[s].mHandler.get();
                lane.mActive = lane.mHandler != nullptr && lane.mHandler->IsInitialized();
                if (lane.mActive)
                    return SetUpSlot(host, laneIndex, t);
            }
            else
            {
                mInvalidSlots.fetch_add(1, std::memory_order_relaxed);
                lane.mHandler = nullptr;
            }
            locks[s].store(0);
        }
    }
    lane.mActive = false;
    if (IsTransitionReady(t) && s < 3)
    {
        t.mFadeKind[s] = SlotTransitionState::kFastFade;
        t.mFadeGain[s] = 0.0f;
    }
    return 0;
}

std::uint32_t PlugInsMixer::SetUpSlot(const Steinberg::Vst::ProcessData& host, std::uint32_t laneIndex,
                                      SlotTransitionState& t)
{
    Lane& lane = mLanes[laneIndex];
    PlugInHandler& h = *lane.mHandler;
    ProcessDataWithBuffers& context = *lane.mContext;
    const Info_V6& info = h.GetInfo();
    const std::uint32_t c = SlotCount();
    const std::uint32_t slot = lane.mSlot;

    // 1. The lane's own channel tables.
    context.mOutputs = lane.mOutputTable.data();
    context.mOutputCount = 2;
    context.mInputs = lane.mInputTable.data();
    context.mInputCount = info.mInputChannels;
    if (info.mVersion >= 4)
    {
        context.mAdditionalInputs = lane.mAuxTable.data();
        context.mAdditionalInputCount = info.mAdditionalInputChannels;
    }
    if (info.mVersion >= 5)
        context.mMidiOutputPortCount = std::min(info.mMidiOutputPorts, ProcessDataWithBuffers::kMaxMidiOutputPorts);
    context.mFrameCount = mFrames;

    // 2. Timing.
    if (const ProcessContext* pc = host.processContext)
    {
        const bool modern = info.mVersion >= 3;
        const bool tempoValid = (pc->state & ProcessContext::kTempoValid) != 0;
        const float tempo = tempoValid ? static_cast<float>(pc->tempo) : 120.0f;
        const bool playing = (pc->state & ProcessContext::kPlaying) != 0;
        if (modern)
        {
            context.mSampleRate = static_cast<float>(pc->sampleRate);
            context.mTempo = tempo;
            context.mPlaying = playing ? 1 : 0;
            if (playing && (!tempoValid || (pc->state & ProcessContext::kProjectTimeMusicValid) == 0))
                context.mSongPosition = static_cast<float>(pc->projectTimeSamples) * tempo /
                                        (60.0f * static_cast<float>(pc->sampleRate));
            else
                context.mSongPosition = static_cast<float>(pc->projectTimeMusic);
        }
        else
        {
            context.mSampleRateV1 = static_cast<float>(pc->sampleRate);
            context.mTempoV1 = tempo;
            context.mPlayingV1 = playing ? 1 : 0;
        }
    }
    const std::uint32_t offline = host.processMode == Steinberg::Vst::kOffline ? 1 : 0;
    (info.mVersion >= 3 ? context.mOffline : context.mOfflineV1) = offline;

    // 3. Gate.
    std::uint32_t gate = ProcessDataManager::kGateOpen;
    if (lane.mFromOutgoing && t.mTransitionKind != SlotTransitionState::kNoTransition && slot < 3)
    {
        const bool ready = IsTransitionReady(t);
        if (t.mTransitionKind == SlotTransitionState::kSwitchAtFirstNote)
        {
            if (ready)
                gate = t.mFadeKind[0] == 0 && t.mFadeKind[slot] == 0 ? ProcessDataManager::kGateArming
                                                                     : ProcessDataManager::kGateHolding;
        }
        else if (t.mSlotPhase[slot] == 1)
            gate = ready ? ProcessDataManager::kGateArming : ProcessDataManager::kGateOpen;
        else
            gate = ProcessDataManager::kGateEnding;
    }

    // 4. Content.
    if (lane.mFromOutgoing && slot < 3 && t.mSlotPhase[slot] == 2)
    {
        ProcessDataManager::ClearListCounts(context);
        mProcessDataManager.SetUpAudio(host, context, h);
        if (info.mMidiOutputPorts > ProcessDataWithBuffers::kMaxMidiOutputPorts)
            mTooManyPorts.fetch_add(1, std::memory_order_relaxed);
        for (std::uint32_t p = 0; p < std::min(info.mMidiOutputPorts, ProcessDataWithBuffers::kMaxMidiOutputPorts); ++p)
            context.mMidiOutputPorts[p]->mCount = 0;
        context.mMidiInputCount = 0;
        context.mMidiOutputCount = 0;
    }
    else
        mProcessDataManager.SetUpQuorvelProcessData(host, context, slot, h, !lane.mFromOutgoing);

    // 5. Outputs of the secondary lanes, and of the main slot's old engine while both play.
    if (laneIndex == 1 || laneIndex == 2 || (laneIndex == 3 && t.mSlotPhase[0] == 2))
    {
        context.mOutputs = lane.mOutputTable.data();
        lane.mOutputTable[0] = mSlotBuffers[laneIndex - 1][0];
        lane.mOutputTable[1] = mSlotBuffers[laneIndex - 1][1];
        context.mOutputCount = std::min<std::uint32_t>(2, info.mOutputChannels);
    }

    // 6. The main slot's inputs: the secondary slots' audio.
    if (slot == 0 && c >= 2)
    {
        context.mInputs = lane.mInputTable.data();
        context.mInputCount = 2 * (c - 1);
        std::array<int, 2> pairs{0, 1}; // slot buffer of each pair, -1 silent
        const bool kind0 = t.mTransitionKind == SlotTransitionState::kNoTransition;
        const bool mainBoth = t.mSlotPhase[0] == 2;
        const bool lane3 = laneIndex == 3;
        if (kind0)
            pairs = {0, 1};
        else if (mainBoth && t.mSlotPhase[1] == 2)
            pairs = lane3 ? std::array<int, 2>{0, -1} : std::array<int, 2>{1, -1};
        else if (mainBoth && t.mSlotPhase[2] == 2)
            pairs = lane3 ? std::array<int, 2>{-1, 1} : std::array<int, 2>{-1, 0};
        else if (mainBoth && t.mSlotPhase[1] == 1)
            pairs = lane3 ? std::array<int, 2>{0, -1} : std::array<int, 2>{-1, 1};
        else if (mainBoth)
            pairs = lane3 ? std::array<int, 2>{-1, 1} : std::array<int, 2>{0, -1};
        else if (t.mSlotPhase[1] == 2)
            pairs = {0, -1};
        else if (t.mSlotPhase[2] == 2)
            pairs = {-1, 1};
        for (std::uint32_t k = 0; k + 1 < c && k < 2; ++k)
            for (std::uint32_t ch = 0; ch < 2; ++ch)
                lane.mInputTable[2 * k + ch] = pairs[k] < 0 ? mSilence : mSlotBuffers[static_cast<std::size_t>(pairs[k])][ch];
    }
    return gate;
}

void PlugInsMixer::SetUpSlotMidi(const Steinberg::Vst::ProcessData& host, Lane& lane, SlotTransitionState& t,
                                 std::uint32_t& gate)
{
    const std::uint32_t g0 = gate;
    const std::uint32_t slot = lane.mSlot;
    ProcessDataWithBuffers& context = *lane.mContext;
    if (lane.mFromOutgoing && slot < 3 && t.mSlotPhase[slot] == 2)
    {
        if (slot == 0)
        {
            const ProcessDataWithBuffers& main = *mLanes[0].mContext;
            for (std::uint32_t i = 0; i < main.mMidiInputCount; ++i)
            {
                const MIDIPacket& packet = main.mMidiInputs[i];
                if (!IsNoteOff(packet) || context.mMidiInputCount >= ProcessDataWithBuffers::kMidiInputCapacity)
                    continue;
                context.mMidiInputs[context.mMidiInputCount++] = packet;
                const std::uint32_t note = packet.mData[1] & 0x7Fu;
                std::uint64_t& word = t.mHeldNotes[note / 64];
                const std::uint64_t bit = std::uint64_t{1} << (note % 64);
                if ((word & bit) != 0)
                {
                    word &= ~bit;
                    --t.mHeldNoteCount;
                }
            }
        }
    }
    else
        mProcessDataManager.SetUpMidi(host, context, slot, *lane.mHandler, &gate);

    const std::uint32_t g1 = gate;
    if (g0 == ProcessDataManager::kGateArming && g1 == ProcessDataManager::kGateHolding)
    {
        if (t.mTransitionKind == SlotTransitionState::kPlayBoth)
            t.mFirstNotePlayBoth = true;
        else if (t.mTransitionKind == SlotTransitionState::kSwitchAtFirstNote && (slot == 0 || t.mSlotPhase[slot] != 0))
        {
            t.mFadeRequest = 0;
            t.StartFastFade(t.mSlotPhase[0] != 0 ? 0 : slot);
        }
    }
    else if (t.mTransitionKind == SlotTransitionState::kPlayBoth && g0 == ProcessDataManager::kGateEnding)
    {
        const std::int64_t held = lane.mFromOutgoing && t.mSlotPhase[slot] == 2
                                      ? t.mHeldNoteCount
                                      : mProcessDataManager.GetHeldNoteCount(slot);
        if (held == 0)
        {
            if (slot == 0)
            {
                t.mFadeRequest = 0;
                t.StartSlowFade(0);
            }
            else if (t.mSlotPhase[0] != 2)
            {
                t.mFadeRequest = 0;
                t.StartSlowFade(slot);
            }
        }
    }
}

void PlugInsMixer::TearDownSlot(const Steinberg::Vst::ProcessData& host, Lane& lane, SlotTransitionState& t)
{
    if (lane.mHandler == nullptr)
        return;
    ProcessDataWithBuffers& context = *lane.mContext;
    mProcessDataManager.TearDownQuorvelProcessData(context, host, lane.mSlot, *lane.mHandler, !lane.mFromOutgoing);
    if (t.mTransitionKind != SlotTransitionState::kNoTransition && !lane.mFromOutgoing)
        return;
    if (lane.mSlot >= 3)
        return;
    const std::int32_t kind = t.mFadeKind[lane.mSlot];
    if (kind == SlotTransitionState::kNoFade)
        return;
    const float step = kind == SlotTransitionState::kFastFade ? t.mFastFadeStep : t.mSlowFadeStep;
    const float gain = t.mFadeGain[lane.mSlot];
    for (std::uint32_t ch = 0; ch < context.mOutputCount; ++ch)
    {
        float* out = context.mOutputs[ch];
        if (out == nullptr)
            continue;
        if (gain <= 0.0f)
        {
            std::fill(out, out + mFrames, 0.0f);
            continue;
        }
        for (std::uint32_t i = 0; i < mFrames; ++i)
            out[i] *= std::min(std::max(gain - static_cast<float>(i) * step, 0.0f), 1.0f);
    }
}

bool PlugInsMixer::PushParametersToSlot(Steinberg::Vst::IParameterChanges* changes, std::uint32_t slot,
                                        PlugInHandler& handler)
{
    ProcessDataWithBuffers& context = slot == 0 ? *mLanes[0].mContext : *mScratchContext;
    ProcessDataManager::ClearListCounts(context);
    mProcessDataManager.SetUpParams(changes, context, slot, handler);
    bool trigger = false;
    for (std::uint32_t i = 0; i < context.mParameterInputCount; ++i)
        trigger = handler.SetParameterValue(context.mParameterInputs[i]) || trigger;
    context.mParameterInputCount = 0;
    for (std::uint32_t i = 0; i < context.mDataInputCount; ++i)
    {
        const DataPacket& packet = context.mDataInputs[i];
        auto size = static_cast<std::uint32_t>(packet.mSize);
        handler.SetParameterData(packet.mId, packet.mData, size);
        // The bytes go back to the message thread, which frees them.
        mProcessDataManager.GetQueues(slot).mReleaseQueue.Push(packet);
    }
    context.mDataInputCount = 0;
    return trigger;
}

void PlugInsMixer::UpdateIdleSlot(const Steinberg::Vst::ProcessData& host, std::uint32_t slot, SlotTransitionState& t)
{
    if (slot >= 3)
        return;
    auto& locks = mPlugInsManager.GetSlotProcessLocks();
    std::uint32_t expected = 0;
    if (mPlugInsManager.GetSlotWaitingFlags()[slot].load() || !locks[slot].compare_exchange_strong(expected, 1))
    {
        t.mSlotUsable[slot] = false;
        t.mSlotLoading[slot] = false;
        return;
    }
    bool ready = true;
    if (slot < SlotCount())
    {
        PlugInHandler* h = mPlugInsManager.GetSlots()[slot].mHandler.get();
        if (h != nullptr && h->IsInitialized())
        {
            if (host.inputParameterChanges != nullptr)
            {
                const bool trigger = PushParametersToSlot(host.inputParameterChanges, slot, *h);
                t.mFadeRequest = t.mFadeRequest == 1 ? 1 : (trigger ? 1 : 0);
            }
            if (h->CheckAsyncLoad())
            {
                if (h->GetInfo().mVersion >= 7 && h->GetProcessor() != nullptr)
                    static_cast<IProcessor_V7*>(h->GetProcessor())->FinishPendingLoads();
                ready = false;
            }
        }
    }
    else
        mInvalidSlots.fetch_add(1, std::memory_order_relaxed);
    t.mSlotLoading[slot] = !ready;
    t.mSlotUsable[slot] = !t.mWaitForAsyncLoad || ready;
    locks[slot].store(0);
}

void PlugInsMixer::PushParametersToAllSlots(Steinberg::Vst::IParameterChanges* changes)
{
    auto& locks = mPlugInsManager.GetSlotProcessLocks();
    for (std::uint32_t i = 0; i < SlotCount() && i < PlugInsManager::kMaxSlots; ++i)
    {
        std::uint32_t expected = 0;
        if (mPlugInsManager.GetSlotWaitingFlags()[i].load() || !locks[i].compare_exchange_strong(expected, 1))
            continue;
        PlugInHandler* h = mPlugInsManager.GetSlots()[i].mHandler.get();
        if (h != nullptr && h->IsInitialized())
            PushParametersToSlot(changes, i, *h);
        locks[i].store(0);
    }
}

void PlugInsMixer::ReleaseLaneLocks()
{
    auto& current = mPlugInsManager.GetSlotProcessLocks();
    auto& outgoing = mPlugInsManager.GetOutgoingProcessLocks();
    for (std::uint32_t index : {1u, 2u, 3u, 0u})
    {
        if (index == 2 && mWorkerStalled)
            continue;
        const Lane& lane = mLanes[index];
        if (lane.mSlot >= PlugInsManager::kMaxSlots)
            continue;
        auto& lock = lane.mFromOutgoing ? outgoing[lane.mSlot] : current[lane.mSlot];
        std::uint32_t held = 1;
        lock.compare_exchange_strong(held, 0);
    }
}

bool PlugInsMixer::Process(const Steinberg::Vst::ProcessData& host, SlotTransitionState& t)
{
    const std::uint32_t n = host.numSamples > 0 ? static_cast<std::uint32_t>(host.numSamples) : 0;
    const std::uint32_t c = SlotCount();
    mBlockStart = std::chrono::steady_clock::now();
    if (n > kMaxFrames)
    {
        mBlocksTooLong.fetch_add(1, std::memory_order_relaxed);
        mLastTooLong.store(n, std::memory_order_relaxed);
        return false;
    }
    mFrames = n;

    // A worker that overran an earlier block gives its lane back once it is done.
    if (mWorkerStalled && mLanes[2].mWorkerDone.load(std::memory_order_acquire) == 1)
    {
        mWorkerStalled = false;
        mLanes[2].mActive = false;
        ReleaseLaneLocks();
    }

    const bool offline = host.processMode == Steinberg::Vst::kOffline;
    if (host.processContext != nullptr)
        if (IEngineController* controller = mProcessDataManager.GetController())
        {
            const bool playing = (host.processContext->state & ProcessContext::kPlaying) != 0 || offline;
            if (playing && !mTakeoverReset)
            {
                controller->ResetMidiTakeover();
                mTakeoverReset = true;
            }
            if (!playing)
                mTakeoverReset = false;
        }

    if (!offline || t.mHostClass == 4)
    {
        mReadBackCounter += static_cast<std::int32_t>(n);
        if (mReadBackCounter > mReadBackPeriod)
        {
            mReadBackDue = {true, true, true};
            while (mReadBackCounter > mReadBackPeriod)
                mReadBackCounter -= mReadBackPeriod;
        }
    }
    mWorkerLoadMax = 0.0f;
    if (c >= 2 && n > 0)
        for (std::uint32_t b = 0; b + 1 < c && b < 3; ++b)
            for (float* channel : mSlotBuffers[b])
                std::fill(channel, channel + n, 0.0f);

    Lane& lane0 = mLanes[0];
    Lane& lane3 = mLanes[3];
    if (t.mSlotPhase[0] == 1)
    {
        lane0.mActive = false;
        UpdateIdleSlot(host, 0, t);
    }
    else if (lane0.mActive)
        t.mSlotUsable[0] = true;
    else
        UpdateIdleSlot(host, 0, t);
    for (std::uint32_t s = 1; s < c && s < 3; ++s)
    {
        t.mSlotUsable[s] = true;
        if (t.mSlotPhase[s] == 1)
            UpdateIdleSlot(host, s, t);
    }

    try
    {
        if (t.mSlotPhase[0] != 1 && AcquireCurrentEngine(0, lane0, t))
        {
            std::uint32_t gate0 = SetUpSlot(host, 0, t);
            SetUpSlotMidi(host, lane0, t, gate0);
        }
        if (t.mSlotPhase[0] == 0)
            lane3.mActive = false;
        else
        {
            lane3.mActive = false;
            auto& outgoing = mPlugInsManager.GetOutgoingProcessLocks();
            std::uint32_t expected = 0;
            if (!mPlugInsManager.GetOutgoingWaitingFlags()[0].load() && outgoing[0].compare_exchange_strong(expected, 1))
            {
                lane3.mSlot = 0;
                lane3.mFromOutgoing = true;
                if (c == 0)
                    mInvalidSlots.fetch_add(1, std::memory_order_relaxed);
                else
                {
                    lane3.mHandler = mPlugInsManager.GetOutgoingSlots()[0].mHandler.get();
                    lane3.mActive = lane3.mHandler != nullptr && lane3.mHandler->IsInitialized();
                }
                if (!lane3.mActive)
                    outgoing[0].store(0);
            }
            if (lane3.mActive)
            {
                std::uint32_t gate3 = SetUpSlot(host, 3, t);
                SetUpSlotMidi(host, lane3, t, gate3);
            }
            else
            {
                t.mFadeRequest = 0;
                t.StartFastFade(0);
            }
        }

        if (!lane0.mActive && !lane3.mActive)
        {
            if (t.mSlotPhase[0] == 0)
            {
                mLanes[1].mActive = lane3.mActive = false;
                if (!mWorkerStalled)
                    mLanes[2].mActive = false;
            }
            ReleaseLaneLocks();
            EndBlock(n);
            return false;
        }

        if (c >= 2)
        {
            Lane& lane1 = mLanes[1];
            Lane& lane2 = mLanes[2];
            // Which engine each lane runs; a lane whose worker still runs keeps its fields.
            std::array<std::pair<std::uint32_t, bool>, 2> assignment;
            if (t.mSlotPhase[1] == 2)
                assignment = {{{1, true}, {1, false}}};
            else if (t.mSlotPhase[2] == 2)
                assignment = {{{2, false}, {2, true}}};
            else
                assignment = {{{1, t.mSlotPhase[1] != 0}, {2, t.mSlotPhase[2] != 0}}};
            lane1.mSlot = assignment[0].first;
            lane1.mFromOutgoing = assignment[0].second;
            lane1.mActive = false;
            if (!mWorkerStalled)
            {
                lane2.mSlot = assignment[1].first;
                lane2.mFromOutgoing = assignment[1].second;
                lane2.mActive = false;
            }
            std::array<std::uint32_t, 3> gates{};
            if (mWorkerStalled)
            {
                gates[lane1.mSlot] = AcquireLaneEngine(host, 1, t);
            }
            else if (t.mSlotPhase[1] == 2)
            {
                gates[lane2.mSlot] = AcquireLaneEngine(host, 2, t);
                gates[lane1.mSlot] = AcquireLaneEngine(host, 1, t);
            }
            else
            {
                gates[lane1.mSlot] = AcquireLaneEngine(host, 1, t);
                gates[lane2.mSlot] = AcquireLaneEngine(host, 2, t);
            }
            if (lane1.mActive)
            {
                SetUpSlotMidi(host, lane1, t, gates[lane1.mSlot]);
                RunLane(lane1);
                TearDownSlot(host, lane1, t);
            }
            if (!mWorkerStalled && lane2.mActive)
            {
                SetUpSlotMidi(host, lane2, t, gates[lane2.mSlot]);
                if (t.mMultiCore && lane1.mActive && mThreadsRunning && mWorkers[1].joinable())
                    RunLaneOnWorker(host, t);
                else
                {
                    RunLane(lane2);
                    TearDownSlot(host, lane2, t);
                }
            }
            if (t.mSlotPhase[0] != 2)
            {
                if (t.mSlotPhase[1] == 2)
                    for (std::uint32_t ch = 0; ch < 2; ++ch)
                        AddInto(mSlotBuffers[0][ch], mSlotBuffers[1][ch], n);
                else if (t.mSlotPhase[2] == 2)
                    for (std::uint32_t ch = 0; ch < 2; ++ch)
                        AddInto(mSlotBuffers[1][ch], mSlotBuffers[0][ch], n);
            }
        }

        if (lane0.mActive)
        {
            RunLane(lane0);
            TearDownSlot(host, lane0, t);
        }
        if (lane3.mActive)
        {
            RunLane(lane3);
            TearDownSlot(host, lane3, t);
            if (t.mSlotPhase[0] == 2 && host.numOutputs > 0 && host.outputs != nullptr &&
                host.outputs[0].numChannels > 0 && n > 0)
                for (std::int32_t ch = 0; ch < std::min(host.outputs[0].numChannels, 2); ++ch)
                    AddInto(host.outputs[0].channelBuffers32[ch], mSlotBuffers[2][static_cast<std::size_t>(ch)], n);
        }

        for (std::uint32_t index : {0u, 1u, 2u, 3u})
        {
            const Lane& lane = mLanes[index];
            if (index == 2 && mWorkerStalled)
                continue;
            if (lane.mActive && !lane.mFromOutgoing && lane.mSlot < 3 && mReadBackDue[lane.mSlot])
                if (mPlugInsManager.ReadBackSlot(lane.mSlot))
                    mReadBackDue[lane.mSlot] = false;
        }
        if (t.mFirstNotePlayBoth)
        {
            for (std::size_t s = 0; s < 3; ++s)
                if (t.mSlotPhase[s] == 1)
                    t.mSlotPhase[s] = 2;
            t.mFirstNotePlayBoth = false;
        }
        if (t.mFadeRequest == 1 && IsTransitionReady(t))
        {
            if (t.mSlotPhase[0] != 0)
            {
                t.mFadeRequest = 0;
                t.StartFastFade(0);
            }
            else
                for (std::uint32_t s = 1; s < 3; ++s)
                    if (t.mSlotPhase[s] != 0)
                    {
                        t.mFadeRequest = 0;
                        t.StartFastFade(s);
                    }
        }
    }
    catch (...)
    {
        ReleaseLaneLocks();
        throw;
    }
    ReleaseLaneLocks();
    EndBlock(n);
    return true;
}

float PlugInsMixer::SetSampleRate(std::optional<std::uint32_t> fixedBlockSize, float sampleRate)
{
    CLog::Instance()->Log("init", CLog::kNotice, "PlugInsMixer : set sample rate to ", std::to_string(sampleRate));
    mSampleRate = sampleRate;
    mPlugInsManager.SetSampleRate(sampleRate, fixedBlockSize);
    const float period = sampleRate * 0.030000001f;
    mReadBackPeriod = static_cast<std::int32_t>(period);
    mReadBackCounter = 0;
    return period;
}

void PlugInsMixer::ReportAudioThreadErrors()
{
    if (const std::uint32_t count = mBlocksTooLong.exchange(0))
        CLog::Instance()->Log("process", CLog::kError, "PlugInsMixer : the requested buffer period is too high : ",
                              mLastTooLong.load(), " (", count, " blocks)");
    if (const std::uint32_t count = mInvalidSlots.exchange(0))
        CLog::Instance()->Log("process", CLog::kError, "invalid processor slot id (", count, " times)");
    if (const std::uint32_t count = mWorkerExceptions.exchange(0))
        CLog::Instance()->Log("process", CLog::kError, "Slot B: the engine threw while processing; its lane was silenced (",
                              count, " blocks)");
    if (const std::uint32_t count = mWorkerOverruns.exchange(0))
        CLog::Instance()->Log("process", CLog::kError,
                              "Slot B did not finish within the audio thread's wait; its lane was silenced (", count,
                              " blocks)");
    if (const std::uint32_t count = mCpuDropped.exchange(0))
        CLog::Instance()->Log("parameters", CLog::kError, "No more space available in the parameter output queue (",
                              count, " CPU values)");
    if (const std::uint32_t count = mTooManyPorts.exchange(0))
        CLog::Instance()->Log("midi", CLog::kError,
                              "The engine requires more slot midi outputs, but ProcessDataWithBuffers supports a "
                              "maximum of 4 (",
                              count, " blocks)");
}

} // namespace Quorvel::WrapperLib
