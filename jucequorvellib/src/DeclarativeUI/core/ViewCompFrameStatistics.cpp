#include "jucequorvellib/src/DeclarativeUI/core/ViewCompFrameStatistics.h"

#include <utility>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

FrameStatisticsRing::FrameStatisticsRing(std::chrono::steady_clock::time_point start, FirstPaintAction onFirstPaint)
    : mStart(start)
    , mOnFirstPaint(std::move(onFirstPaint))
    , mRecords(std::make_unique<std::array<FrameStatistics, kCapacity>>())
{
}

bool FrameStatisticsRing::RecordFrameStatistics(const FrameStatistics& statistics)
{
    if (statistics.HasPaint() && !mPainted.load(std::memory_order_relaxed))
    {
        const double seconds = std::chrono::duration<double>(statistics.end - mStart).count();
        mFirstPaintSeconds.store(seconds, std::memory_order_relaxed);
        mPainted.store(true, std::memory_order_release);
        if (mOnFirstPaint)
            mOnFirstPaint(seconds);
    }
    const std::size_t written = mWritten.load(std::memory_order_relaxed);
    if (written - mRead.load(std::memory_order_acquire) >= kCapacity)
        return false;
    (*mRecords)[written % kCapacity] = statistics;
    mWritten.store(written + 1, std::memory_order_release);
    return true;
}

std::vector<FrameStatistics> FrameStatisticsRing::Drain()
{
    const std::size_t read = mRead.load(std::memory_order_relaxed);
    const std::size_t written = mWritten.load(std::memory_order_acquire);
    std::vector<FrameStatistics> records;
    records.reserve(written - read);
    for (std::size_t i = read; i != written; ++i)
        records.push_back((*mRecords)[i % kCapacity]);
    mRead.store(written, std::memory_order_release);
    return records;
}

std::size_t FrameStatisticsRing::Size() const
{
    // The read count first: it never passes a written count taken after it.
    const std::size_t read = mRead.load(std::memory_order_acquire);
    return mWritten.load(std::memory_order_acquire) - read;
}

std::optional<double> FrameStatisticsRing::GetFirstPaintSeconds() const
{
    if (!mPainted.load(std::memory_order_acquire))
        return std::nullopt;
    return mFirstPaintSeconds.load(std::memory_order_relaxed);
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
