#pragma once

#include "engine/processor/ProcessorInterface.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/QuorvelProcessor/IEngineController.h"
#include "wrapperlib/src/QuorvelProcessor/IMidiLearnRouter.h"
#include "wrapperlib/src/QuorvelProcessor/MessageArena.h"
#include "wrapperlib/src/QuorvelProcessor/SampleRingBuffer.h"
#include "wrapperlib/src/QuorvelProcessor/SpscRing.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Steinberg::Vst {
struct ProcessData;
class IParameterChanges;
} // namespace Steinberg::Vst

namespace Quorvel::WrapperLib {

class PlugInHandler;
class PlugInsManager;

// Fills each engine slot's process context before a host block (audio buses, parameter packets
// from the host, the user interface and other slots, MIDI under the slot's gate) and empties it
// afterwards (engine values, data messages and memory the engine has finished with), and owns
// the rings that carry all of it between the audio thread and the message thread.
//
// Threads: the audio thread runs SetUpQuorvelProcessData, SetUpAudio, SetUpParams, SetUpMidi,
// RouteParameterValue, ApplyMappedParameter and TearDownQuorvelProcessData: no lock, no
// allocation, no log line; what goes wrong there is counted and written by
// ReportAudioThreadErrors. The message thread runs the rest, the 20 ms drain included
// (DrainOutputQueues, driven by a timer of the plug-in). Every ring has one producer thread and
// one consumer thread.
class ProcessDataManager
{
public:
    static constexpr std::uint32_t kQueueSlots = 4;
    static constexpr std::uint32_t kMirroredSlots = 3;
    static constexpr std::uint32_t kMaxMessagesPerTick = 514;
    static constexpr std::uint32_t kMaxDataOutputs = 512;
    static constexpr std::uint32_t kGateOpen = 0;
    static constexpr std::uint32_t kGateArming = 1;
    static constexpr std::uint32_t kGateHolding = 2;
    static constexpr std::uint32_t kGateEnding = 3;

    struct UiParam
    {
        std::int32_t mInstrumentId;
        std::uint32_t mId;
        float mValue;
    };
    struct ForwardedParam
    {
        std::uint32_t mId;
        float mValue;
        std::int32_t mOffset;
    };
    struct OutputParam
    {
        std::uint32_t mId;
        std::int32_t mOffset;
        float mValue;
    };
    // A slot's data streams: sized for the sample rate by the processing set-up.
    using FeedbackStream = SampleRingBuffer;

    struct SlotQueues
    {
        SpscRing<Processor::DataPacket, 4096> mMessageInputQueue;
        SpscRing<UiParam, 16384> mParamInputQueue;
        SpscRing<ForwardedParam, 1792> mForwardedParamQueue;
        SpscRing<Processor::MIDIPacket, 1024> mUiMidiQueue;
        SpscRing<Processor::MIDIPacket, 1024> mDeferredMidiQueue;
        SpscRing<Processor::DataPacket, 512> mMessageOutputQueue;
        SpscRing<OutputParam, 4096> mParamOutputQueue;
        SpscRing<Processor::DataPacket, 4096> mReleaseQueue;
    };

    // Faults the audio thread met since the last report, counted where they happen.
    struct AudioThreadFaults
    {
        std::atomic<std::uint32_t> mTooManyMidiEvents{0};
        std::atomic<std::uint32_t> mUnreadableEvents{0};
        std::atomic<std::uint32_t> mWrongInstrumentUiParams{0};
        std::atomic<std::uint32_t> mNotConnected{0};
        std::atomic<std::uint32_t> mLastNotConnectedId{0};
        std::atomic<std::uint32_t> mInvalidProcessorSlot{0};
        std::atomic<std::uint32_t> mParamInputOverflow{0};
        std::atomic<std::uint32_t> mPacketFailures{0};
        std::atomic<std::uint32_t> mOutOfRangeIds{0};
        std::atomic<std::uint32_t> mDataOutputOverflow{0};
        std::atomic<std::uint32_t> mUnknownEngineIds{0};
        std::atomic<std::uint32_t> mLastUnknownEngineId{0};
        std::atomic<std::uint32_t> mParamOutputFull{0};
        std::atomic<std::uint32_t> mMessageOutputFull{0};
        std::atomic<std::uint32_t> mArenaExhausted{0};
        std::atomic<std::uint32_t> mMessagesLost{0};
        std::atomic<std::uint32_t> mWrongSlot{0};
        std::atomic<std::uint32_t> mWrongInstrument{0};
        std::atomic<std::uint32_t> mTooManyPorts{0};
        std::atomic<std::uint32_t> mUnsupportedChannels{0};
        std::atomic<std::uint32_t> mTooManyFeedbackStreams{0};
    };

    ProcessDataManager();
    virtual ~ProcessDataManager();
    ProcessDataManager(const ProcessDataManager&) = delete;
    ProcessDataManager& operator=(const ProcessDataManager&) = delete;

    // ---- Message thread -----------------------------------------------------------------------
    void SetUp(IEngineController* controller, PlugInsManager* slotManager);
    void PrepareSlot(std::uint32_t slot);
    void ClearSlotQueues(std::uint32_t slot, bool all);
    void ResizeFeedbackStreams(std::uint32_t slot, std::uint32_t count);
    bool PushParamDataToProcessorFromUIThread(std::uint32_t id, const void* bytes, std::uint32_t size);
    // The 20 ms drain: frees what the engines are done with, hands their messages and values to
    // the controller, reports the audio thread's faults, then lets the controller pull read-backs.
    void DrainOutputQueues();
    void ReportAudioThreadErrors();
    void ReleaseMessage(std::uint32_t slot, Processor::DataPacket& message);
    void SetMidiLearnRouter(IMidiLearnRouter* router) { mMidiLearn = router; }
    void SetParamMappingSource(IParamMappingSource* source) { mMappings = source; }

    // ---- Audio thread ---------------------------------------------------------------------------
    bool SetUpQuorvelProcessData(const Steinberg::Vst::ProcessData& host, Processor::ProcessDataWithBuffers& context,
                                 std::uint32_t slot, PlugInHandler& handler, bool withParameters);
    void SetUpAudio(const Steinberg::Vst::ProcessData& host, Processor::ProcessDataWithBuffers& context,
                    PlugInHandler& handler);
    bool SetUpParams(Steinberg::Vst::IParameterChanges* changes, Processor::ProcessDataWithBuffers& context,
                     std::uint32_t slot, PlugInHandler& handler, bool offline = false);
    void RouteParameterValue(Processor::ProcessDataWithBuffers& context, std::uint32_t id, std::int32_t offset,
                             std::uint32_t slot, PlugInHandler& handler, float value);
    void ApplyMappedParameter(std::uint32_t id, float value);
    void SetUpMidi(const Steinberg::Vst::ProcessData& host, Processor::ProcessDataWithBuffers& context,
                   std::uint32_t slot, PlugInHandler& handler, std::uint32_t* gate);
    bool AddMidiPacket(std::uint32_t slot, PlugInHandler& handler, Processor::ProcessDataWithBuffers& context,
                       const Processor::MIDIPacket& packet, std::uint32_t* gate, bool defer, int hookArgument);
    bool TearDownQuorvelProcessData(Processor::ProcessDataWithBuffers& context, const Steinberg::Vst::ProcessData& host,
                                    std::uint32_t slot, PlugInHandler& handler, bool takeOutputs);
    bool AddParameterPacketOnOutputQueue(std::uint32_t slot, const OutputParam& value);

    // ---- Either thread (reads) ------------------------------------------------------------------
    // The descriptor of a local id in an instrument's descriptors, without a log line; null when
    // there is none.
    static const ParamDescriptor* FindLocalDescriptor(const ParameterDescriptors* descriptors,
                                                      std::uint32_t localId) noexcept;
    // Clears the counts of every list of a context (MIDI, parameters, data, both directions).
    static void ClearListCounts(Processor::ProcessDataWithBuffers& context) noexcept;
    std::uint32_t GetHeldNoteCount(std::uint32_t slot) const { return mHeldNoteCounts[slot]; }
    const std::array<std::uint64_t, 2>& GetHeldNotes(std::uint32_t slot) const { return mHeldNotes[slot]; }
    SlotQueues& GetQueues(std::uint32_t slot) { return mQueues[slot]; }
    MessageArena& GetArena(std::uint32_t slot) { return mArenas[slot]; }
    DataBlockPool& GetPool() { return mPool; }
    // The value last sent to the engine for a controller id (slots 0 to 2).
    float GetMirror(std::uint32_t id) const;
    bool IsSetUp() const { return mIsSetUp.load(); }
    bool IsOverflowing(std::uint32_t slot) const { return mOverflow[slot].load() != 0; }
    AudioThreadFaults& GetFaults() { return mFaults; }
    IEngineController* GetController() const { return mController; }
    std::vector<FeedbackStream>& GetFeedbackStreams(std::uint32_t slot) { return *mFeedbackStreams[slot]; }

    // MIDI to the host's output events: enabled flag and routing mode (0 none, 1 slot 0 only,
    // 2 every slot, 3 none); per slot the source (0 the slot's MIDI input, 1 the engine's MIDI
    // output, 2 nothing) and a channel word (256 and above force the channel to its low byte;
    // slots 1 to 3 use the default word while their own high byte is 0).
    void SetMidiOutputMode(bool enabled, std::uint32_t mode)
    {
        mMidiOutEnabled = enabled;
        mMidiOutMode = mode;
    }
    void SetMidiOutputSource(std::uint32_t slot, std::uint32_t selector, std::uint16_t channelWord)
    {
        mMidiOutSelector[slot] = selector;
        mMidiOutChannel[slot] = channelWord;
    }
    void SetMidiOutputDefaultChannel(std::uint16_t channelWord) { mMidiOutDefaultChannel = channelWord; }

protected:
    // Hooks for products that filter MIDI; empty by default.
    virtual void BeforeUiMidi(std::uint32_t /*slot*/) {}
    virtual void BeforeMidiOutput(std::uint32_t /*slot*/) {}
    virtual bool MayPassMidiEvent(std::uint32_t /*slot*/, const Processor::MIDIPacket& /*packet*/, int /*hook*/)
    {
        return true;
    }

private:
    struct Reserved
    {
        std::uint32_t mId = 0;
        bool mFound = false;
    };
    struct SlotDescriptors
    {
        std::atomic<const ParameterDescriptors*> mDescriptors{nullptr};
        std::atomic<std::int32_t> mInstrumentId{0};
    };

    // Audio-thread descriptor look-up: the slot's descriptors, no log, no lock; null when the
    // id has no descriptor.
    const ParamDescriptor* FindDescriptor(std::uint32_t id) const noexcept;
    const ParameterDescriptors* DescriptorsOfSlot(std::uint32_t slot) const noexcept;
    bool AppendPacket(Processor::ProcessDataWithBuffers& context, const ParamDescriptor& descriptor,
                      PlugInHandler& handler, float value, std::int32_t offset);
    std::uint32_t* MirrorOf(std::uint32_t id);
    void DrainSlot(std::uint32_t slot);
    void CollectDataOutputs(Processor::ProcessDataWithBuffers& context, std::uint32_t slot,
                            const ParameterDescriptors& descriptors);
    void CollectParameterOutputs(Processor::ProcessDataWithBuffers& context, std::uint32_t slot,
                                 PlugInHandler& handler, const ParameterDescriptors& descriptors);
    // The host parameter of an engine id (the unknown ones are counted).
    std::optional<std::uint32_t> TranslateEngineId(const ParameterDescriptors& descriptors,
                                                   std::int32_t engineId) noexcept;
    void CopyFeedbackStreams(Processor::ProcessDataWithBuffers& context, std::uint32_t slot);
    void SendMidiToHost(Processor::ProcessDataWithBuffers& context, const Steinberg::Vst::ProcessData& host,
                        std::uint32_t slot);
    void CollectKeyboardNotes(std::uint32_t slot, const Processor::MIDIPacket* packets, std::uint32_t count);
    void SendKeyboardFeedback(Processor::ProcessDataWithBuffers& context, std::uint32_t slot, bool takeOutputs);
    void ExpandMapping(Processor::ProcessDataWithBuffers& context, std::uint32_t slot, PlugInHandler& handler,
                       std::uint32_t target, const ParamDescriptor& descriptor, std::int32_t pointCount,
                       std::int32_t point, std::int32_t offset, float value, std::uint32_t& reservedStart,
                       bool& overflow);

    std::atomic<bool> mIsSetUp{false};
    IEngineController* mController = nullptr;
    PlugInsManager* mSlotManager = nullptr;
    IMidiLearnRouter* mMidiLearn = nullptr;
    IParamMappingSource* mMappings = nullptr;

    std::unique_ptr<SlotQueues[]> mQueues;
    std::array<MessageArena, kQueueSlots> mArenas;
    DataBlockPool mPool;
    std::array<std::atomic<std::uint8_t>, kQueueSlots> mOverflow{};
    std::array<SlotDescriptors, kQueueSlots> mSlotDescriptors;

    std::vector<IParamMappingSource::Pair> mScratchPairs;
    std::unordered_set<std::uint32_t> mScratchSet;

    // Mirrors of what was last sent to each slot's engine, by local index.
    std::array<std::vector<std::uint32_t>, kMirroredSlots> mHostMirrors;
    std::array<std::vector<std::uint32_t>, kMirroredSlots> mInternalMirrors;

    Reserved mAllSoundsOff;
    Reserved mAllNotesOff;
    Reserved mMidiChannel;
    std::array<Reserved, kMirroredSlots> mKeyboardNoteBase{};

    bool mMidiOutEnabled = true;
    std::uint32_t mMidiOutMode = 2;
    std::uint16_t mMidiOutDefaultChannel = 0;
    std::array<std::uint32_t, kQueueSlots> mMidiOutSelector{1, 1, 1, 1};
    std::array<std::uint16_t, kQueueSlots> mMidiOutChannel{};

    struct KeyboardNote
    {
        std::int32_t mId = -1;
        std::int32_t mOffset = 0;
        float mValue = 0.0f;
        std::int32_t mChannel = 0;
    };
    std::array<KeyboardNote, 128> mKeyboardNotes{};

    std::array<std::array<std::uint64_t, 2>, kQueueSlots> mHeldNotes{};
    std::array<std::uint32_t, kQueueSlots> mHeldNoteCounts{};
    std::array<std::unique_ptr<std::vector<FeedbackStream>>, kQueueSlots> mFeedbackStreams;

    AudioThreadFaults mFaults;
};

} // namespace Quorvel::WrapperLib
