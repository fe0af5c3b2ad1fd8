// The data-stream ring: sized from the sample rate, written without waiting, resized while a
// writer and a reader run.
#include "wrapperlib/src/QuorvelProcessor/SampleRingBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace Quorvel::test {
namespace {

using WrapperLib::SampleRingBuffer;

TEST(SampleRingBuffer, HoldsTwoTenthsOfASecondPlusOne)
{
    SampleRingBuffer ring;
    EXPECT_EQ(ring.GetCapacity(), 0u);
    const float none[4] = {1, 2, 3, 4};
    EXPECT_EQ(ring.Write(none, 4), 0u);
    ring.SetSampleRate(48000.0f);
    EXPECT_EQ(ring.GetCapacity(), 9601u);
    ring.SetSampleRate(44100.0f);
    EXPECT_EQ(ring.GetCapacity(), 8821u);
    ring.SetSampleRate(0.0f);
    EXPECT_EQ(ring.GetCapacity(), 0u);
}

TEST(SampleRingBuffer, KeepsOrderAndDropsWhatDoesNotFit)
{
    SampleRingBuffer ring;
    ring.SetSampleRate(20.0f); // 5 places, 4 usable
    const float values[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(ring.Write(values, 6), 4u);
    float out[6] = {};
    EXPECT_EQ(ring.Read(out, 3), 3u);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[2], 3.0f);
    EXPECT_EQ(ring.Write(values + 4, 2), 2u);
    EXPECT_EQ(ring.Read(out, 6), 3u);
    EXPECT_EQ(out[0], 4.0f);
    EXPECT_EQ(out[2], 6.0f);
    // The same rate keeps the content; a new one starts empty.
    ring.Write(values, 2);
    ring.SetSampleRate(20.0f);
    EXPECT_EQ(ring.Read(out, 6), 2u);
    ring.Write(values, 2);
    ring.SetSampleRate(25.0f);
    EXPECT_EQ(ring.Read(out, 6), 0u);
}

TEST(SampleRingBufferThreads, RateChangesWhileWritingAndReading)
{
    SampleRingBuffer ring;
    ring.SetSampleRate(44100.0f);
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> written{0};
    std::thread writer([&] {
        std::vector<float> block(64, 0.5f);
        while (!stop.load())
            written += ring.Write(block.data(), 64);
    });
    std::thread reader([&] {
        std::vector<float> out(256);
        while (!stop.load())
            for (std::uint32_t i = 0, n = ring.Read(out.data(), 256); i < n; ++i)
                ASSERT_EQ(out[i], 0.5f);
    });
    for (int i = 0; i < 40; ++i)
    {
        ring.SetSampleRate(i % 2 == 0 ? 48000.0f : 96000.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    writer.join();
    reader.join();
    EXPECT_GT(written.load(), 0u);
    EXPECT_EQ(ring.GetCapacity(), 19201u);
}

} // namespace
} // namespace Quorvel::test
