#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace Quorvel::WrapperLib {

// A ring of float values through which an engine publishes a signal (a data output) to the
// editor: the audio thread writes, a display reads, the processing set-up resizes it for the
// sample rate (0.2 s of values plus one). Its address travels in a data parameter, so the
// record keeps its place for as long as its process data lives.
//
// Threads: Write is the audio thread's and never waits (it drops the block when the flag is
// held); Read and SetSampleRate wait for the flag with 1 ms sleeps. The old ring is freed by
// SetSampleRate on the set-up thread, never on the audio thread.
class SampleRingBuffer
{
public:
    struct Ring
    {
        std::uint64_t mWrite = 0;
        std::uint64_t mRead = 0;
        std::uint64_t mCapacity = 0;
        std::unique_ptr<float[]> mStorage;
    };

    SampleRingBuffer() = default;
    ~SampleRingBuffer();
    SampleRingBuffer(const SampleRingBuffer&) = delete;
    SampleRingBuffer& operator=(const SampleRingBuffer&) = delete;

    // Rebuilds the ring for a rate (empty for 0); the same rate again does nothing.
    void SetSampleRate(float sampleRate);
    // Audio thread: appends what fits of `values`; returns how many went in (0 while the flag
    // is held elsewhere or before a rate was set).
    std::uint32_t Write(const float* values, std::uint32_t count) noexcept;
    // Reader: moves up to `count` of the oldest values out; returns how many.
    std::uint32_t Read(float* values, std::uint32_t count);

    float GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
    // Room of the ring in values (0 before a rate was set). Reader or set-up thread.
    std::uint64_t GetCapacity();
    static std::uint64_t CapacityFor(float sampleRate)
    {
        return static_cast<std::uint64_t>(sampleRate * 0.2f) + 1;
    }

private:
    void Acquire();
    void ReleaseFlag() { mFlag.store(0, std::memory_order_release); }

    std::atomic<std::uint8_t> mFlag{0};
    Ring* mRing = nullptr;
    std::atomic<float> mSampleRate{0.0f};
};

} // namespace Quorvel::WrapperLib
