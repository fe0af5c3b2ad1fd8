#pragma once

// Runs JUCE's Linux message loop by hand for a while (timers, async updates, repaints), as the
// plug-in's host does; JUCE's own runDispatchLoopUntil needs modal loops, which are off here.
#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <thread>

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Quorvel::test {

// Dispatches messages until `done` answers true or the time is up; true when done.
inline bool PumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void PumpMessagesFor(std::chrono::milliseconds duration)
{
    PumpMessagesUntil([] { return false; }, duration);
}

} // namespace Quorvel::test
