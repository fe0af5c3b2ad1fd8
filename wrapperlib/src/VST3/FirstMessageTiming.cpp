#include "wrapperlib/src/VST3/FirstMessageTiming.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace Quorvel::WrapperLib {

namespace {

const std::chrono::steady_clock::time_point gModuleStart = std::chrono::steady_clock::now();
// Controllers are constructed and destroyed on the host's main thread; the task reads the count
// on the message thread.
std::atomic<int> gAlive{0};

} // namespace

FirstMessageTiming::FirstMessageTiming(std::weak_ptr<IPerformanceManager> performance)
{
    if (gAlive.fetch_add(1) + 1 != 1 || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    mPosted = juce::MessageManager::callAsync([performance = std::move(performance)] { Measure(performance); });
}

bool FirstMessageTiming::Measure(const std::weak_ptr<IPerformanceManager>& performance)
{
    if (gAlive.load() <= 0)
        return false;
    const std::shared_ptr<IPerformanceManager> records = performance.lock();
    if (records == nullptr)
        return false;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - gModuleStart);
    records->RecordMeasure(kMeasureName, "s", static_cast<float>(elapsed.count()) * 1e-9f);
    return true;
}

FirstMessageTiming::~FirstMessageTiming()
{
    gAlive.fetch_sub(1);
}

int FirstMessageTiming::GetAliveCount()
{
    return gAlive.load();
}

std::chrono::steady_clock::time_point FirstMessageTiming::GetModuleStart()
{
    return gModuleStart;
}

} // namespace Quorvel::WrapperLib
