#pragma once

#include "engine/processor/ProcessorInterface.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::WrapperLib {

// Turns host blocks of any length into complete sub-blocks of the processor's internal block
// size B. Input is collected until a sub-block is full; output is played back one sub-block
// later (B frames of delay), except in aligned mode (a promised fixed host block size that is a
// multiple of B), where each sub-block is delivered in the same call. MIDI events and outgoing
// values are re-timed, and every automated parameter gets one value per stretch, interpolated
// from the host's change points.
//
// Everything Process touches is sized at construction or Init: it allocates nothing, takes no
// lock and writes no log (refused blocks are counted and reported by TakeRefusalReport).
class Rebufferizer
{
public:
    static constexpr uint32_t kBufferFrames = 4096;
    static constexpr uint32_t kMaxInternalBlockSize = 4095;
    static constexpr uint32_t kCarryOverCapacity = 16384;

    // (context, engine id) -> the processor's current value; false when it has none.
    using ReadParameterFunction = bool (*)(void* context, int32_t id, float& value);
    // (owner, sub-block context) -> the engine's result for one complete sub-block.
    using SubBlockFunction = bool (*)(void* owner, Processor::ProcessDataWithBuffers& subBlock);

    Rebufferizer();
    virtual ~Rebufferizer();
    Rebufferizer(const Rebufferizer&) = delete;
    Rebufferizer& operator=(const Rebufferizer&) = delete;

    // Sizes the buffer pools to the info's channel counts and wires the sub-block contexts.
    bool Init(const Processor::Info_V6& info, int32_t idOffset);

    bool Process(Processor::ProcessDataWithBuffers& host, void* readContext, ReadParameterFunction read,
                 void* owner, SubBlockFunction subBlock);

    // The internal block size B (never above kMaxInternalBlockSize; larger values are refused).
    bool SetInternalBlockSize(uint32_t frames);
    uint32_t GetInternalBlockSize() const { return mInfo.mLatency; }
    // Starts a new sub-block: fill position 0, pending transport cleared.
    void RestartFill();
    // Silences the output and feedback buffers held for the next delivery.
    void ClearBuffers();
    void SetFixedBlockSize(uint32_t frames, bool fixed);
    uint32_t GetFixedBlockSize() const { return mFixedBlockSize; }
    bool IsFixedBlockSize() const { return mFixed != 0; }

    const Processor::Info_V6& GetInfo() const { return mInfo; }
    int32_t GetIdOffset() const { return mIdOffset; }
    uint32_t GetFillPosition() const { return mFill; }
    int32_t GetSubBlocksProcessed() const { return mSubBlocksProcessed; }
    float GetPendingTempo() const { return mPendingTempo; }
    float GetPendingPosition() const { return mPendingPosition; }
    bool GetPendingPlaying() const { return mPendingPlaying != 0; }

    // Number of host blocks refused since construction, and the text describing the last one
    // (or none when nothing was refused since the last call). For a non-real-time thread.
    uint32_t GetRefusalCount() const { return mRefusals.load(std::memory_order_relaxed); }
    std::optional<std::string> TakeRefusalReport();
    // Deliveries to a host MIDI output port that the sub-block contexts do not have.
    uint32_t GetUnknownPortCount() const { return mUnknownPorts.load(std::memory_order_relaxed); }

private:
    struct CarryOver
    {
        int32_t mId;
        int32_t mOffset;
        float mValue;
        uint32_t mSequence;
    };

    struct Pool
    {
        std::vector<std::vector<float>> mBuffers;
        std::vector<float*> mPointers;
        void Resize(uint32_t count);
        void Zero();
    };

    enum class Refusal : uint32_t
    {
        kNone,
        kInput,
        kOutput,
        kFeedback,
        kBlockSize,
    };

    void Refuse(Refusal kind, uint32_t count, uint32_t expected);
    void PrepareContexts(const Processor::ProcessDataWithBuffers& host);
    void CopyInput(const Processor::ProcessDataWithBuffers& host, uint32_t hostFrame, uint32_t frames);
    void ResampleParameters(const Processor::ProcessDataWithBuffers& host, uint32_t position, uint32_t length,
                            uint32_t offset, bool smallBlocks);
    void MoveMidiEvents(const Processor::ProcessDataWithBuffers& host, uint32_t position, uint32_t length,
                        uint32_t offset);
    void DeliverOutputs(Processor::ProcessDataWithBuffers& source, Processor::ProcessDataWithBuffers& host,
                        uint32_t count, uint32_t sourceFrame, uint32_t hostFrame, bool keep);
    void HandOverToHolding();
    void CarryOverBookkeeping(const Processor::ProcessDataWithBuffers& host, uint32_t frames);
    void UpdateCarryOver(const Processor::ProcessDataWithBuffers& host, uint32_t consumed, uint32_t stretch,
                         bool convert);
    CarryOver* FindCarryOver(int32_t id);
    const Processor::ParameterPacket* FindSubBlockParameter(int32_t id) const;
    static bool HostHasChangePoint(const Processor::ProcessDataWithBuffers& host, int32_t id);
    float ReadCurrent(int32_t id);
    void AppendParameter(int32_t id, int32_t offset, float value);
    void ResetOutgoing(Processor::ProcessDataWithBuffers& context);

    Processor::Info_V6 mInfo;
    Pool mInputs;
    Pool mAuxInputs;
    Pool mOutputs;
    Pool mFeedback;
    Processor::ProcessDataWithBuffers mSubBlock; // A: handed to the engine
    Processor::ProcessDataWithBuffers mHolding;  // B: the previous sub-block's undelivered output
    std::vector<CarryOver> mCarryOver;           // capacity kCarryOverCapacity, never grown
    int32_t mIdOffset = 0;
    uint32_t mFill = 0;
    float mPendingTempo = 0.0f;
    float mPendingPosition = 0.0f;
    uint8_t mPendingPlaying = 0;
    uint32_t mFixedBlockSize = 0;
    uint8_t mFixed = 0;
    int32_t mSubBlocksProcessed = 0;
    uint32_t mSequence = 1;
    int32_t mThreshold = 0;

    // Per-call state of Process.
    float** mHostAux = nullptr;
    uint32_t mAuxCount = 0;
    void* mReadContext = nullptr;
    ReadParameterFunction mRead = nullptr;
    uint32_t mHostFrames = 0;
    uint32_t mLastPartialStretch = 0;

    std::atomic<uint32_t> mRefusals{0};
    std::atomic<uint32_t> mUnknownPorts{0};
    std::atomic<uint32_t> mLastRefusal{0}; // Refusal
    std::atomic<uint32_t> mLastRefusalCount{0};
    std::atomic<uint32_t> mLastRefusalExpected{0};
    std::atomic<bool> mRefusalPending{false};
};

} // namespace Quorvel::WrapperLib
