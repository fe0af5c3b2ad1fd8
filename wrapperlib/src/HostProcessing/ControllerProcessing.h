#pragma once

#include "wrapperlib/src/HostProcessing/IProcessingController.h"
#include "wrapperlib/src/QuorvelProcessor/SlotTransitionState.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <public.sdk/source/vst/vstbus.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Quorvel::WrapperLib {

class PlugInsManager;
class PlugInsMixer;
class ProcessDataManager;

// The half of the plug-in controller that faces the host's audio thread: processing set-up and
// activation, the per-block process call, the creation of the engine objects (slot manager,
// process data, mixer) and the engine swaps of preset loads. The controller owns one, forwards
// the host's audio-processor calls to it and hands it its bus lists.
//
// Threads: process runs on the host's audio thread (no allocation, no lock, no log: faults are
// counted and written by OnTimer); the set-up calls on the host's set-up thread while no block
// runs; the swap requests, the release of retired engines and OnTimer on the message thread.
class ControllerProcessing
{
public:
    static constexpr std::uint32_t kNoParam = 0xFFFFFFFFu;
    static constexpr std::uint32_t kMaxBlockSizePassed = 4095;
    static constexpr float kDefaultMinSampleRate = 44100.0f;
    static constexpr float kDefaultMaxSampleRate = 384000.0f;
    static constexpr std::int64_t kSwapTimeoutMicros = 499999;

    struct BusLists
    {
        Steinberg::Vst::BusList& mAudioInputs;
        Steinberg::Vst::BusList& mAudioOutputs;
        Steinberg::Vst::BusList& mEventInputs;
        Steinberg::Vst::BusList& mEventOutputs;
    };

    ControllerProcessing(IProcessingController& controller, BusLists buses);
    virtual ~ControllerProcessing();
    ControllerProcessing(const ControllerProcessing&) = delete;
    ControllerProcessing& operator=(const ControllerProcessing&) = delete;

    // ---- The host's audio-processor calls --------------------------------------------------------
    Steinberg::tresult process(Steinberg::Vst::ProcessData& data);
    Steinberg::tresult setupProcessing(const Steinberg::Vst::ProcessSetup& setup);
    Steinberg::tresult setBusArrangements(const Steinberg::Vst::SpeakerArrangement* inputs,
                                          Steinberg::int32 numIns,
                                          const Steinberg::Vst::SpeakerArrangement* outputs,
                                          Steinberg::int32 numOuts);
    Steinberg::tresult setActive(bool state);
    Steinberg::tresult setProcessing(bool state);
    Steinberg::tresult canProcessSampleSize(Steinberg::int32 symbolicSampleSize) const;
    Steinberg::uint32 getLatencySamples() const;
    // The set-up record stored by the last accepted setupProcessing.
    const Steinberg::Vst::ProcessSetup& GetProcessSetup() const { return mProcessSetup; }

    // ---- Engine creation (the last step of the controller's initialize) --------------------------
    // Declares the buses, creates the slot manager, the process data and the mixer (tearing down
    // those of an earlier call first), loads the engine library into the slots and reads the
    // engine's rate range and bus wishes. False when the engine could not be loaded; the objects
    // stay in place either way.
    virtual bool InitProcessing();
    // Takes the engine objects down (mixer, process data, manager), as the controller's terminate.
    void TerminateProcessing();
    // The process data class; products with their own MIDI filtering return a subclass.
    virtual std::unique_ptr<ProcessDataManager> CreateProcessDataManager();
    // Applies the values the engines reported (the process data's 20 ms drain calls the
    // controller's pull, which forwards here).
    void PullEngineOutputParams();

    // ---- Data streams ---------------------------------------------------------------------------
    // Writes each stream parameter of the instrument the address of its stream; throws
    // CException when two stream parameters name the same stream.
    void BindStreamParams(std::int32_t instrumentId, std::uint32_t slot);
    void UnbindStreamParams(std::int32_t instrumentId, std::uint32_t slot);

    // ---- Engine swap (message thread) -----------------------------------------------------------
    void SwapAllSlotEngines(const std::array<std::int32_t, 3>& engineIds, int group);
    void SwapSlotEngine(std::uint32_t slot, std::int32_t engineId, int group);
    // Hands every engine left in a pending entry to the engine cache, each under its slot lock.
    void ReleasePendingEngines();
    // Takes (true) or frees (false) the slot lock of a slot; slot 0 stands for every slot.
    void LockSlots(bool lock, std::uint32_t slot);
    // Releases the retired engine of every finished swap; true while some swap is still running.
    bool ReleaseRetiredEngines();
    // The controller's 10 ms swap timer: releases, and stops the timer once every swap is over.
    void OnSwapReleaseTimer();

    // ---- Message thread -------------------------------------------------------------------------
    // The controller's 20 ms timer: writes what the audio thread raised or counted (the note
    // marker for the editor, exceptions caught in process) and the mixer's own counts.
    void OnTimer();

    // ---- State ----------------------------------------------------------------------------------
    bool IsProcessing() const { return mIsProcessing.load() != 0; }
    // Clears the processing flag; returns whether it was set.
    bool StopProcessing() { return mIsProcessing.exchange(0) != 0; }
    bool IsEngineSwapActive() const { return mEngineSwapActive.load() != 0; }
    bool IsSampleRateSupported() const { return mSampleRateSupported.load(); }
    float GetMinSampleRate() const { return mMinSampleRate; }
    float GetMaxSampleRate() const { return mMaxSampleRate; }
    bool IsMultiCore() const { return mMultiCore.load(); }

    PlugInsManager* GetPlugInsManager() const { return mPlugInsManager.get(); }
    ProcessDataManager* GetProcessDataManager() const { return mProcessDataManager.get(); }
    PlugInsMixer* GetPlugInsMixer() const { return mPlugInsMixer.get(); }
    SlotTransitionState& GetTransitionState() { return mTransition; }
    // Audio-thread exceptions caught since construction.
    std::uint32_t GetCaughtExceptionCount() const { return mExceptionsTotal.load(); }
    // Per slot: an engine was exchanged in the last block.
    bool WasSlotSwapped(std::uint32_t slot) const { return slot < 3 && mSlotSwapped[slot] != 0; }
    bool WasMainSlotFadeDone() const { return mMainSlotFadeDone; }

protected:
    IProcessingController& mController;

private:
    // One host block within the private copies' size.
    Steinberg::tresult ProcessBlock(Steinberg::Vst::ProcessData& data);
    // A block longer than the announced maximum, run in pieces of that size.
    Steinberg::tresult ProcessInPieces(Steinberg::Vst::ProcessData& data);
    void RunBlock(Steinberg::Vst::ProcessData& data);
    bool RunMixerPath(Steinberg::Vst::ProcessData& data);
    void ServiceSwaps(std::int32_t mode);
    void ServiceFadesBeforeMixer();
    void AdvanceFadesAfterMixer(std::uint32_t frames);
    void Silence(Steinberg::Vst::ProcessData& data) const;
    void MarkNotes(Steinberg::Vst::ProcessData& data);
    void RecordException(const char* text) noexcept;
    std::uint32_t ManagerSlotCount() const;
    bool TryLockSlot(std::uint32_t slot);
    void UnlockSlot(std::uint32_t slot);
    void SpinLockSlot(std::uint32_t slot);
    void WaitForSwaps(std::uint32_t firstSlot, std::uint32_t lastSlot);
    void SwapDirectly(std::uint32_t slot, std::int32_t engineId);
    void DeclareBuses();

    BusLists mBuses;
    std::unique_ptr<PlugInsManager> mPlugInsManager;
    std::unique_ptr<ProcessDataManager> mProcessDataManager;
    std::unique_ptr<PlugInsMixer> mPlugInsMixer;

    Steinberg::Vst::ProcessSetup mProcessSetup{};
    float mMinSampleRate = kDefaultMinSampleRate;
    float mMaxSampleRate = kDefaultMaxSampleRate;
    std::atomic<bool> mSampleRateSupported{true};
    std::atomic<bool> mMultiCore{false};
    std::atomic<std::uint8_t> mIsProcessing{0};
    std::atomic<std::uint8_t> mEngineSwapActive{0};

    // The block context shared with the mixer, and the controller's own per-block bookkeeping.
    SlotTransitionState mTransition;
    std::array<std::uint8_t, 3> mSlotSwapped{};
    bool mMainSlotFadeDone = false;

    // In-place protection: private copies of input channels 0 and 1 and the pointer pair that
    // replaces the main input bus's channel array while a block runs.
    std::array<std::vector<float>, 2> mInputCopies;
    std::array<float*, 2> mPointerPair{};
    std::uint32_t mInputCopyFrames = 0;
    // Bus records of one piece of an over-long block.
    static constexpr std::size_t kPieceBuses = 16;
    static constexpr std::size_t kPieceChannels = 64;
    std::array<Steinberg::Vst::AudioBusBuffers, kPieceBuses> mPieceBuses{};
    std::array<float*, kPieceChannels> mPieceChannels{};

    // Raised on the audio thread, written by OnTimer.
    std::atomic<bool> mNoteSeen{false};
    std::atomic<std::uint32_t> mExceptions{0};
    std::atomic<std::uint32_t> mExceptionsTotal{0};
    std::atomic<std::uint32_t> mOverlongBlocks{0};
    // 0 free, 1 being written by the audio thread, 2 ready for OnTimer.
    std::atomic<int> mExceptionTextState{0};
    std::array<char, 256> mExceptionText{};
};

} // namespace Quorvel::WrapperLib
