#pragma once

#include "basictools/stlutils/StackFunction.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Quorvel::dsp
{

namespace CommandQueueHelper
{
// Keeps a parameter type from being deduced from the call's argument.
template <typename T>
struct identity
{
    using type = T;
};
} // namespace CommandQueueHelper

// Lock-free single-producer single-consumer ring of at most Count commands. A command is a
// stack_function taking one bool: false runs it, true discards it (its discard callable runs,
// if it has one). Nothing allocates after construction, so either side may be the audio thread.
template <std::size_t Size, std::size_t Count>
class CommandQueue
{
public:
    using Command = stlutils::stack_function<void(bool), Size>;

    CommandQueue() : mSlots(std::make_unique<Command[]>(kSlotCount)) {}
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // A command that runs `action` when run and `discard` when discarded. False when full
    // (then neither ever runs).
    template <typename Action, typename Discard>
    bool Enqueue(Action&& action, Discard&& discard)
    {
        return Push(Command([a = std::forward<Action>(action), d = std::forward<Discard>(discard)](
                                bool discarded) mutable {
            if (discarded)
                d();
            else
                a();
        }));
    }

    // A command that calls object->method(arguments...) with copies of the arguments converted
    // to the method's parameter types when run, and does nothing when discarded.
    template <typename T, typename... Params>
    bool Enqueue(T* object, void (T::*method)(Params...),
                 typename CommandQueueHelper::identity<Params>::type... arguments)
    {
        return Push(Command([object, method, stored = std::tuple<std::decay_t<Params>...>(arguments...)](
                                bool discarded) {
            if (!discarded)
                std::apply([&](const auto&... values) { (object->*method)(values...); }, stored);
        }));
    }

    // Takes the oldest command out, frees its slot and runs it. False when empty.
    bool RunNext()
    {
        Command command;
        if (!TryPop(command))
            return false;
        command(false);
        return true;
    }

    // Moves the oldest command into `holder` without running it. False when empty.
    bool TryPop(Command& holder)
    {
        const std::size_t read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire))
            return false;
        holder = std::move(mSlots[read]);
        mSlots[read].reset();
        mRead.store((read + 1) % kSlotCount, std::memory_order_release);
        return true;
    }

    // Destroys every waiting command without running it (consumer side only).
    void Clear()
    {
        Command holder;
        while (TryPop(holder))
            holder.reset();
    }

    bool IsEmpty() const
    {
        return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire);
    }

    static constexpr std::size_t kCapacity = Count;

private:
    static constexpr std::size_t kSlotCount = Count + 1;

    bool Push(Command&& command)
    {
        const std::size_t write = mWrite.load(std::memory_order_relaxed);
        const std::size_t next = (write + 1) % kSlotCount;
        if (next == mRead.load(std::memory_order_acquire))
            return false;
        mSlots[write] = std::move(command);
        mWrite.store(next, std::memory_order_release);
        return true;
    }

    alignas(64) std::atomic<std::size_t> mWrite{0};
    alignas(64) std::atomic<std::size_t> mRead{0};
    std::unique_ptr<Command[]> mSlots;
};

} // namespace Quorvel::dsp
