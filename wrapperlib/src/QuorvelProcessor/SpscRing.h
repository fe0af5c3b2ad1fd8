#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Quorvel::WrapperLib {

// A bounded single-producer single-consumer ring of `kCapacity` elements: one thread pushes,
// one thread pops, neither waits, allocates or locks. The two indices sit on their own cache
// lines so that the producer and the consumer do not invalidate each other's line on every
// element. A full ring refuses the push and keeps what it holds.
template <class T, std::size_t kCapacity>
class SpscRing
{
public:
    static constexpr std::size_t Capacity() { return kCapacity; }

    // Producer side.
    bool Push(const T& value) noexcept
    {
        const std::uint64_t write = mWrite.load(std::memory_order_relaxed);
        const std::uint64_t next = Next(write);
        if (next == mRead.load(std::memory_order_acquire))
            return false;
        mItems[write] = value;
        mWrite.store(next, std::memory_order_release);
        return true;
    }
    bool IsFull() const noexcept
    {
        return Next(mWrite.load(std::memory_order_relaxed)) == mRead.load(std::memory_order_acquire);
    }

    // Consumer side.
    T* Front() noexcept
    {
        const std::uint64_t read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire))
            return nullptr;
        return &mItems[read];
    }
    void PopFront() noexcept { mRead.store(Next(mRead.load(std::memory_order_relaxed)), std::memory_order_release); }
    bool Pop(T& out) noexcept
    {
        T* front = Front();
        if (front == nullptr)
            return false;
        out = *front;
        PopFront();
        return true;
    }
    // Forgets everything pushed so far (read index to the write index).
    void Discard() noexcept { mRead.store(mWrite.load(std::memory_order_acquire), std::memory_order_release); }

    // Either side.
    bool IsEmpty() const noexcept
    {
        return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire);
    }
    std::size_t Size() const noexcept
    {
        const std::uint64_t write = mWrite.load(std::memory_order_acquire);
        const std::uint64_t read = mRead.load(std::memory_order_acquire);
        return static_cast<std::size_t>(write >= read ? write - read : write + kCapacity + 1 - read);
    }

private:
    static constexpr std::uint64_t Next(std::uint64_t index) noexcept
    {
        return index + 1 == kCapacity + 1 ? 0 : index + 1;
    }

    alignas(64) std::atomic<std::uint64_t> mWrite{0};
    alignas(64) std::atomic<std::uint64_t> mRead{0};
    alignas(64) std::array<T, kCapacity + 1> mItems{};
};

} // namespace Quorvel::WrapperLib
