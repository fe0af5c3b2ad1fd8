#include "wrapperlib/src/VST3/ControllerMessageQueue.h"

#include <utility>

namespace Quorvel::WrapperLib {

namespace {
thread_local bool tRealtimeThread = false;

std::size_t RoundUpToPowerOfTwo(std::size_t value)
{
    std::size_t result = 2;
    while (result < value)
        result <<= 1;
    return result;
}
} // namespace

ControllerMessageQueue::ControllerMessageQueue(std::size_t capacity)
    : mCells(new Cell[RoundUpToPowerOfTwo(capacity)])
    , mMask(RoundUpToPowerOfTwo(capacity) - 1)
{
    for (std::size_t i = 0; i <= mMask; ++i)
        mCells[i].mSequence.store(i, std::memory_order_relaxed);
}

ControllerMessageQueue::~ControllerMessageQueue() = default;

// A bounded multi-producer queue after Dmitry Vyukov: each cell's sequence number tells whether
// it is free for the producer holding that ticket or filled for the consumer.
bool ControllerMessageQueue::TryPush(std::int32_t code, std::int32_t first, std::uint32_t second,
                                     ParamValue& value) noexcept
{
    std::size_t position = mEnqueuePos.load(std::memory_order_relaxed);
    for (;;)
    {
        Cell& cell = mCells[position & mMask];
        const std::size_t sequence = cell.mSequence.load(std::memory_order_acquire);
        const auto difference = static_cast<std::intptr_t>(sequence) - static_cast<std::intptr_t>(position);
        if (difference == 0)
        {
            if (mEnqueuePos.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                cell.mMessage.mCode = code;
                cell.mMessage.mFirstValue = first;
                cell.mMessage.mSecondValue = second;
                cell.mMessage.mValue = std::move(value);
                cell.mSequence.store(position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
        {
            mDropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        else
        {
            position = mEnqueuePos.load(std::memory_order_relaxed);
        }
    }
}

bool ControllerMessageQueue::TryPop(ControllerMessage& out) noexcept
{
    const std::size_t position = mDequeuePos.load(std::memory_order_relaxed);
    Cell& cell = mCells[position & mMask];
    const std::size_t sequence = cell.mSequence.load(std::memory_order_acquire);
    if (sequence != position + 1)
        return false;
    mDequeuePos.store(position + 1, std::memory_order_relaxed);
    out.mCode = cell.mMessage.mCode;
    out.mFirstValue = cell.mMessage.mFirstValue;
    out.mSecondValue = cell.mMessage.mSecondValue;
    out.mValue = std::move(cell.mMessage.mValue);
    cell.mSequence.store(position + mMask + 1, std::memory_order_release);
    return true;
}

RealtimeThreadScope::RealtimeThreadScope() noexcept : mWasRealtime(tRealtimeThread) { tRealtimeThread = true; }

RealtimeThreadScope::~RealtimeThreadScope() { tRealtimeThread = mWasRealtime; }

bool RealtimeThreadScope::IsRealtimeThread() noexcept { return tRealtimeThread; }

} // namespace Quorvel::WrapperLib
