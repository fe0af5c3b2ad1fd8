#include "wrapperlib/src/QuorvelProcessor/SampleRingBuffer.h"

#include <chrono>
#include <thread>

namespace Quorvel::WrapperLib {

SampleRingBuffer::~SampleRingBuffer()
{
    delete mRing;
}

void SampleRingBuffer::Acquire()
{
    // Wait while another thread holds the flag: an exchange that returns 0 took it.
    while (mFlag.exchange(1, std::memory_order_acquire) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SampleRingBuffer::SetSampleRate(float sampleRate)
{
    if (sampleRate == mSampleRate.load(std::memory_order_relaxed))
        return;
    mSampleRate.store(sampleRate, std::memory_order_relaxed);
    // Built before taking the flag, so that the writer is kept out for a pointer exchange only.
    Ring* fresh = nullptr;
    if (sampleRate > 0.0f)
    {
        fresh = new Ring;
        fresh->mCapacity = CapacityFor(sampleRate);
        fresh->mStorage = std::make_unique<float[]>(fresh->mCapacity);
    }
    Acquire();
    Ring* old = mRing;
    mRing = fresh;
    if (old != nullptr)
        old->mRead = old->mWrite; // what nobody read is dropped with the ring
    ReleaseFlag();
    delete old;
}

std::uint32_t SampleRingBuffer::Write(const float* values, std::uint32_t count) noexcept
{
    if (mFlag.exchange(1, std::memory_order_acquire) != 0)
        return 0;
    std::uint32_t written = 0;
    if (Ring* ring = mRing; ring != nullptr && values != nullptr)
    {
        const std::uint64_t used = ring->mWrite - ring->mRead;
        // One place stays free, as in every ring whose full and empty states must differ.
        const std::uint64_t room = ring->mCapacity - 1 > used ? ring->mCapacity - 1 - used : 0;
        written = static_cast<std::uint32_t>(room < count ? room : count);
        for (std::uint32_t i = 0; i < written; ++i)
            ring->mStorage[(ring->mWrite + i) % ring->mCapacity] = values[i];
        ring->mWrite += written;
    }
    ReleaseFlag();
    return written;
}

std::uint32_t SampleRingBuffer::Read(float* values, std::uint32_t count)
{
    Acquire();
    std::uint32_t read = 0;
    if (Ring* ring = mRing; ring != nullptr)
    {
        const std::uint64_t available = ring->mWrite - ring->mRead;
        read = static_cast<std::uint32_t>(available < count ? available : count);
        for (std::uint32_t i = 0; i < read; ++i)
            values[i] = ring->mStorage[(ring->mRead + i) % ring->mCapacity];
        ring->mRead += read;
    }
    ReleaseFlag();
    return read;
}

std::uint64_t SampleRingBuffer::GetCapacity()
{
    Acquire();
    const std::uint64_t capacity = mRing != nullptr ? mRing->mCapacity : 0;
    ReleaseFlag();
    return capacity;
}

} // namespace Quorvel::WrapperLib
