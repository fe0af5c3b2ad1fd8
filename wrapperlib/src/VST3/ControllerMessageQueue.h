#pragma once

#include "wrapperlib/src/Params/ParamValue.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Quorvel::WrapperLib {

// One controller message carried to the message thread: a code, two numbers whose meaning the
// code gives (for a parameter change: the source and the parameter id) and a value. The message
// owns the value's bytes and frees them with itself, whether it is handled or discarded.
struct ControllerMessage
{
    std::int32_t mCode = 0;
    std::int32_t mFirstValue = 0;
    std::uint32_t mSecondValue = 0;
    ParamValue mValue;
};

// The hand-off to the message thread: a bounded queue of preallocated messages that any number
// of threads fill and the message thread empties, in posting order. Posting neither locks nor
// allocates (a value moves in with its bytes), so the audio thread may post.
class ControllerMessageQueue
{
public:
    static constexpr std::size_t kDefaultCapacity = 16384;

    // `capacity` is rounded up to a power of two.
    explicit ControllerMessageQueue(std::size_t capacity = kDefaultCapacity);
    ~ControllerMessageQueue();
    ControllerMessageQueue(const ControllerMessageQueue&) = delete;
    ControllerMessageQueue& operator=(const ControllerMessageQueue&) = delete;

    // Moves `value` into the queue; false when the queue is full (then `value` stays with the
    // caller and the message counts as dropped).
    bool TryPush(std::int32_t code, std::int32_t first, std::uint32_t second, ParamValue& value) noexcept;
    // Moves the oldest message into `out`; false when empty. One consumer at a time.
    bool TryPop(ControllerMessage& out) noexcept;
    std::size_t GetCapacity() const { return mMask + 1; }
    // Messages refused since the last call.
    std::uint64_t TakeDroppedCount() noexcept { return mDropped.exchange(0, std::memory_order_relaxed); }

private:
    struct Cell
    {
        std::atomic<std::size_t> mSequence{0};
        ControllerMessage mMessage;
    };

    std::unique_ptr<Cell[]> mCells;
    std::size_t mMask;
    alignas(64) std::atomic<std::size_t> mEnqueuePos{0};
    alignas(64) std::atomic<std::size_t> mDequeuePos{0};
    alignas(64) std::atomic<std::uint64_t> mDropped{0};
};

// Marks the calling thread as a real-time thread for its scope: its posts to the message thread
// do not wake it (waking takes a lock) and wait for the next hand-off tick instead. The audio
// thread wraps its processing call in one.
class RealtimeThreadScope
{
public:
    RealtimeThreadScope() noexcept;
    ~RealtimeThreadScope();
    RealtimeThreadScope(const RealtimeThreadScope&) = delete;
    RealtimeThreadScope& operator=(const RealtimeThreadScope&) = delete;

    static bool IsRealtimeThread() noexcept;

private:
    bool mWasRealtime;
};

} // namespace Quorvel::WrapperLib
