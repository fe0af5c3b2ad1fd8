#pragma once

#include "wrapperlib/src/VST3/ControllerNeighbours.h"

#include <chrono>
#include <memory>

namespace Quorvel::WrapperLib {

// How long the plug-in took from the loading of its code to the first message its message
// thread handled ("Boot first message", in seconds). The first controller of the process posts
// the measuring task; the task holds the controller's performance records weakly, so a controller
// released before the message thread runs is never reached.
class FirstMessageTiming
{
public:
    static constexpr const char* kMeasureName = "Boot first message";

    // Counts one more controller alive; posts the task when it is the only one and a message
    // thread exists.
    explicit FirstMessageTiming(std::weak_ptr<IPerformanceManager> performance);
    ~FirstMessageTiming();
    FirstMessageTiming(const FirstMessageTiming&) = delete;
    FirstMessageTiming& operator=(const FirstMessageTiming&) = delete;

    bool HasPosted() const { return mPosted; }
    // The task: reports the time since the module's start to the records when they still exist
    // and a controller is alive; false when it reported nothing.
    static bool Measure(const std::weak_ptr<IPerformanceManager>& performance);
    static int GetAliveCount();
    // Taken when the plug-in's code was initialised.
    static std::chrono::steady_clock::time_point GetModuleStart();

private:
    bool mPosted = false;
};

} // namespace Quorvel::WrapperLib
