#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// What one frame of the editor's OpenGL renderer measured. Times in milliseconds.
struct FrameStatistics
{
    // 1 for the first frame of a context, counting every frame the renderer drew.
    std::uint64_t frame = 0;
    // The frame's end.
    std::chrono::steady_clock::time_point end;
    // From the previous frame's end; 0 for the first frame of a context.
    double intervalMs = 0.0;
    // The whole frame callback, background included.
    double frameMs = 0.0;
    // Walking the component tree; 0 when the frame drew no tree (tree rendering off).
    double treeMs = 0.0;

    // Whether the frame put anything of the editor on screen.
    bool HasPaint() const { return treeMs > 0.0; }
};

// Receives the frames' statistics on the render thread, once per frame. Implementations must not
// block there (no lock, no allocation, no I/O on the common path).
class IFrameStatisticsReceiver
{
public:
    virtual ~IFrameStatisticsReceiver() = default;
    // True when the record was kept.
    virtual bool RecordFrameStatistics(const FrameStatistics& statistics) = 0;
};

// The last frames' statistics for the performance tools: a fixed ring of 4096 records written by
// the render thread and read by one other thread. A full ring keeps what it holds and refuses new
// records until the reader takes them. The first frame that painted anything calls the
// first-paint action once, on the render thread, with the seconds since the start.
class FrameStatisticsRing final : public IFrameStatisticsReceiver
{
public:
    static constexpr std::size_t kCapacity = 4096;
    static constexpr const char* kFirstPaintName = "First onscreen paint";
    using FirstPaintAction = std::function<void(double secondsSinceStart)>;

    explicit FrameStatisticsRing(std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now(),
                                 FirstPaintAction onFirstPaint = {});

    // Render thread: allocates nothing, takes no lock.
    bool RecordFrameStatistics(const FrameStatistics& statistics) override;

    // The reader: takes every held record out, oldest first, making room for new ones.
    std::vector<FrameStatistics> Drain();
    std::size_t Size() const;
    // The seconds from the start to the first frame that painted; none before it.
    std::optional<double> GetFirstPaintSeconds() const;

private:
    std::chrono::steady_clock::time_point mStart;
    FirstPaintAction mOnFirstPaint;
    std::unique_ptr<std::array<FrameStatistics, kCapacity>> mRecords;
    // Ever-growing counts of the records written and read; their difference is the fill.
    std::atomic<std::size_t> mWritten{0};
    std::atomic<std::size_t> mRead{0};
    std::atomic<bool> mPainted{false};
    std::atomic<double> mFirstPaintSeconds{0.0};
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
