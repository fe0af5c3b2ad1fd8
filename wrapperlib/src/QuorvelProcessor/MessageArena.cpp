#include "wrapperlib/src/QuorvelProcessor/MessageArena.h"

#include <bit>

namespace Quorvel::WrapperLib {

MessageArena::MessageArena() : mBytes(std::make_unique<std::uint8_t[]>(kBytes)) {}

std::uint8_t* MessageArena::Allocate(std::uint64_t size) noexcept
{
    if (size > kMaxMessage)
        return nullptr;
    const std::uint64_t consumer = mConsumer.load(std::memory_order_acquire);
    const std::uint64_t producer = mProducer.load(std::memory_order_relaxed);
    if (producer >= consumer)
    {
        if (producer <= kWrapMark)
        {
            mProducer.store(producer + size, std::memory_order_release);
            return mBytes.get() + producer;
        }
        if (consumer > size)
        {
            mProducer.store(size, std::memory_order_release);
            return mBytes.get();
        }
        return nullptr;
    }
    if (producer <= kWrapMark && producer + size < consumer)
    {
        mProducer.store(producer + size, std::memory_order_release);
        return mBytes.get() + producer;
    }
    return nullptr;
}

bool MessageArena::IsOldest(const void* data) const noexcept
{
    const std::uint64_t consumer = mConsumer.load(std::memory_order_relaxed);
    const std::uint8_t* expected = consumer <= kWrapMark ? mBytes.get() + consumer : mBytes.get();
    return data == expected;
}

MessageArena::ReleaseResult MessageArena::Release(const void* data, std::uint64_t size) noexcept
{
    const std::uint64_t consumer = mConsumer.load(std::memory_order_relaxed);
    if (consumer <= kWrapMark)
    {
        if (data != mBytes.get() + consumer)
            return ReleaseResult::kOutOfOrder;
        mConsumer.exchange(consumer + size, std::memory_order_acq_rel);
        return ReleaseResult::kReleased;
    }
    if (data != mBytes.get())
        return ReleaseResult::kOutOfOrder;
    mConsumer.exchange(size, std::memory_order_acq_rel);
    return ReleaseResult::kReleased;
}

bool MessageArena::Owns(const void* data) const noexcept
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    return p >= mBytes.get() && p < mBytes.get() + kBytes;
}

void MessageArena::Resync(const void* next) noexcept
{
    if (next != nullptr && Owns(next))
        mConsumer.exchange(static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(next) - mBytes.get()),
                           std::memory_order_acq_rel);
    else
        mConsumer.exchange(mProducer.load(std::memory_order_acquire), std::memory_order_acq_rel);
}

void MessageArena::Reset() noexcept
{
    mProducer.store(0, std::memory_order_release);
    mConsumer.store(0, std::memory_order_release);
}

DataBlockPool::DataBlockPool()
    : mSmall(std::make_unique<std::uint8_t[]>(kSmallBlocks * kSmallBlockBytes)),
      mLarge(std::make_unique<std::uint8_t[]>(kLargeBlocks * kLargeBlockBytes))
{
}

std::uint8_t* DataBlockPool::Take(std::atomic<std::uint64_t>& used, std::size_t count, std::uint8_t* base,
                                  std::uint64_t blockBytes) noexcept
{
    const std::uint64_t all = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    std::uint64_t current = used.load(std::memory_order_relaxed);
    while ((current & all) != all)
    {
        const int index = std::countr_one(current);
        const std::uint64_t wanted = current | (std::uint64_t{1} << index);
        if (used.compare_exchange_weak(current, wanted, std::memory_order_acq_rel))
            return base + static_cast<std::uint64_t>(index) * blockBytes;
    }
    return nullptr;
}

std::uint8_t* DataBlockPool::Allocate(std::uint64_t size) noexcept
{
    if (size <= kSmallBlockBytes)
        if (std::uint8_t* block = Take(mSmallUsed, kSmallBlocks, mSmall.get(), kSmallBlockBytes))
            return block;
    if (size <= kLargeBlockBytes)
        return Take(mLargeUsed, kLargeBlocks, mLarge.get(), kLargeBlockBytes);
    return nullptr;
}

bool DataBlockPool::Release(const void* data) noexcept
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    const auto giveBack = [p](const std::uint8_t* base, std::size_t count, std::uint64_t blockBytes,
                              std::atomic<std::uint64_t>& used) {
        if (p < base || p >= base + count * blockBytes || (p - base) % blockBytes != 0)
            return false;
        const auto index = static_cast<std::uint64_t>(p - base) / blockBytes;
        used.fetch_and(~(std::uint64_t{1} << index), std::memory_order_acq_rel);
        return true;
    };
    return giveBack(mSmall.get(), kSmallBlocks, kSmallBlockBytes, mSmallUsed) ||
           giveBack(mLarge.get(), kLargeBlocks, kLargeBlockBytes, mLargeUsed);
}

std::size_t DataBlockPool::CountInUse() const noexcept
{
    return static_cast<std::size_t>(std::popcount(mSmallUsed.load()) + std::popcount(mLargeUsed.load()));
}

} // namespace Quorvel::WrapperLib
