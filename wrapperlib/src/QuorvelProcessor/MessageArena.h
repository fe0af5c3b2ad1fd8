#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Quorvel::WrapperLib {

// Where the bytes of a data message live (DataPacket::mFromArena).
namespace MessageStorage {
inline constexpr std::uint8_t kHeap = 0;  // a heap block the message thread made and frees
inline constexpr std::uint8_t kArena = 1; // the slot's message arena
inline constexpr std::uint8_t kPool = 2;  // a block of the preallocated overflow pool
} // namespace MessageStorage

// The byte arena behind one slot's engine-message ring: the audio thread takes consecutive
// blocks of at most kMaxMessage bytes and wraps to the start once past kWrapMark; the message
// thread gives them back in the same order (the ring keeps it), which the position checks of
// Release enforce.
class MessageArena
{
public:
    static constexpr std::uint64_t kWrapMark = 32768;
    static constexpr std::uint64_t kMaxMessage = 8192;
    static constexpr std::uint64_t kBytes = kWrapMark + kMaxMessage + 1;

    enum class ReleaseResult
    {
        kReleased,
        kOutOfOrder, // not the oldest block: "double free"
    };

    MessageArena();

    // Audio thread. Null when the arena has no room (or the message is too large for it).
    std::uint8_t* Allocate(std::uint64_t size) noexcept;
    // Message thread: whether `data` is the oldest block still held.
    bool IsOldest(const void* data) const noexcept;
    // Message thread: gives back the oldest block.
    ReleaseResult Release(const void* data, std::uint64_t size) noexcept;
    bool Owns(const void* data) const noexcept;
    // Message thread, after a block was found out of order: the next block still held becomes
    // the oldest (`next` null: nothing is held any more).
    void Resync(const void* next) noexcept;
    // Only while the audio thread does not allocate.
    void Reset() noexcept;

    std::uint64_t GetProducerPosition() const noexcept { return mProducer.load(std::memory_order_acquire); }
    std::uint64_t GetConsumerPosition() const noexcept { return mConsumer.load(std::memory_order_acquire); }

private:
    std::unique_ptr<std::uint8_t[]> mBytes;
    std::atomic<std::uint64_t> mProducer{0}; // written by the audio thread only
    std::atomic<std::uint64_t> mConsumer{0};
};

// Fixed blocks handed out without locking when a slot's arena is exhausted or a message is
// larger than the arena takes: the audio thread never falls back to the heap. Any thread may
// take and give back blocks.
class DataBlockPool
{
public:
    static constexpr std::size_t kSmallBlocks = 48;
    static constexpr std::uint64_t kSmallBlockBytes = 8192;
    static constexpr std::size_t kLargeBlocks = 16;
    static constexpr std::uint64_t kLargeBlockBytes = 65536;

    DataBlockPool();

    // A free block of at least `size` bytes, or null.
    std::uint8_t* Allocate(std::uint64_t size) noexcept;
    // False for a pointer that is not a block of this pool.
    bool Release(const void* data) noexcept;
    std::size_t CountInUse() const noexcept;

private:
    std::uint8_t* Take(std::atomic<std::uint64_t>& used, std::size_t count, std::uint8_t* base,
                       std::uint64_t blockBytes) noexcept;

    std::unique_ptr<std::uint8_t[]> mSmall;
    std::unique_ptr<std::uint8_t[]> mLarge;
    std::atomic<std::uint64_t> mSmallUsed{0};
    std::atomic<std::uint64_t> mLargeUsed{0};
};

} // namespace Quorvel::WrapperLib
