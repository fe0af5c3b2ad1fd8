#pragma once

#include "basictools/CLog.h"
#include "wrapperlib/src/QuorvelProcessor/ITimingSink.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace Quorvel::WrapperLib {

// A scoped timer: when it ends it logs "<label> : <elapsed> ms" (or "micros") under its
// category and level. The elapsed time is truncated to whole units.
class CTiming
{
public:
    using Clock = std::chrono::steady_clock;

    CTiming(std::string label, int level, bool milliseconds, std::string category)
        : mLabel(std::move(label))
        , mCategory(std::move(category))
        , mLevel(level)
        , mMilliseconds(milliseconds)
        , mStart(Clock::now())
    {
    }
    CTiming(std::string label, std::string category, int level, bool milliseconds)
        : CTiming(std::move(label), level, milliseconds, std::move(category))
    {
    }
    virtual ~CTiming()
    {
        if (mStop == Clock::time_point{})
            mStop = Clock::now();
        const std::int64_t elapsed = ElapsedInUnit(mStop - mStart, mMilliseconds);
        CLog::Instance()->Log(mCategory, mLevel, mLabel, " : ", elapsed, " ", GetUnitText());
    }
    CTiming(const CTiming&) = delete;
    CTiming& operator=(const CTiming&) = delete;

    virtual const char* GetUnitText() const { return mMilliseconds ? "ms" : "micros"; }

    // Nanoseconds to whole milliseconds or microseconds, truncated toward zero.
    static std::int64_t ElapsedInUnit(Clock::duration elapsed, bool milliseconds)
    {
        const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
        return milliseconds ? ns / 1000000 : ns / 1000;
    }

protected:
    std::string mLabel;
    std::string mCategory;
    int mLevel;
    bool mMilliseconds;
    Clock::time_point mStart;
    // Unset (the epoch) until the measurement ends.
    Clock::time_point mStop{};
};

namespace Performance {

// A CTiming in milliseconds under "timing" that also reports the duration to the controller's
// timing sink (when there is one), whether or not the log writes the line.
class ScopedTimer : public CTiming
{
public:
    ScopedTimer(const char* label, ITimingSink* sink, int level = CLog::kInfo)
        : CTiming(label, level, true, "timing")
        , mSink(sink)
    {
    }
    ~ScopedTimer() override
    {
        if (mStop == Clock::time_point{})
            mStop = Clock::now();
        if (mSink != nullptr)
            mSink->ReportTiming(mLabel, "ms", 1.0, static_cast<double>(static_cast<float>(ElapsedInUnit(mStop - mStart, true))));
    }

private:
    ITimingSink* mSink;
};

} // namespace Performance

} // namespace Quorvel::WrapperLib
