#pragma once

#include <cstdint>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// One straight move of an item from a start to a target position, played over a time by ticks.
struct GlideMove
{
    int startX = 0;
    int startY = 0;
    int targetX = 0;
    int targetY = 0;
    int stepCount = 0;
    int itemIndex = -1;
    // Steady-clock time of the previous tick in nanoseconds; 0 before the first.
    std::int64_t lastTick = 0;
    // Whole milliseconds played.
    double elapsed = 0.0;

    // A move to where it starts does nothing (finished moves are made so).
    bool IsInactive() const { return startX == targetX && startY == targetY; }
    void MakeInactive()
    {
        startX = startY = targetX = targetY = -1;
        stepCount = -1;
        itemIndex = -1;
        elapsed = 0.0;
    }
    // Counts the whole milliseconds since the previous tick (the rest of each interval is
    // dropped) and remembers `now`.
    void Advance(std::int64_t now)
    {
        if (lastTick == 0)
            lastTick = now;
        elapsed += static_cast<double>((now - lastTick) / 1000000);
        lastTick = now;
    }
    // Past its time; a time of 0 or less is over at once.
    bool IsFinished(int timeMs) const { return timeMs <= 0 || elapsed > timeMs; }
};

// The coordinate `elapsed` milliseconds into a glide of `timeMs` from `start` to `target`,
// truncated and never beyond the target. A time of 0 or less is the target at once.
int GlideCoordinate(int start, int target, double elapsed, int timeMs);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
