#pragma once

// Times one preset load step and reports it, in milliseconds, to the controller's timing sink
// when the step ends (whatever way it ends).

#include "wrapperlib/src/QuorvelProcessor/ITimingSink.h"

#include <chrono>
#include <string>

namespace Quorvel::WrapperLib {

class LoadStepTimer
{
public:
    LoadStepTimer(std::string label, ITimingSink* sink)
        : mLabel(std::move(label))
        , mSink(sink)
        , mStart(std::chrono::steady_clock::now())
    {
    }
    ~LoadStepTimer() { Stop(); }
    LoadStepTimer(const LoadStepTimer&) = delete;
    LoadStepTimer& operator=(const LoadStepTimer&) = delete;

    void Stop()
    {
        if (mSink == nullptr)
            return;
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - mStart;
        mSink->ReportTiming(mLabel, "ms", 1.0, elapsed.count());
        mSink = nullptr;
    }

private:
    std::string mLabel;
    ITimingSink* mSink;
    std::chrono::steady_clock::time_point mStart;
};

} // namespace Quorvel::WrapperLib
