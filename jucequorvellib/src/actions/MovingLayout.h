#pragma once

#include "jucequorvellib/src/actions/Layout.h"
#include "jucequorvellib/src/actions/core/GlideMove.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// A layout whose items glide to their places: moves are played by a message-thread timer over
// a fixed time, a shrink of the container waits for the end of a move, and items hidden during
// the moves disappear when all have finished. The clock can be replaced so that tests step
// time exactly.
class MovingLayout : public Layout, public juce::Timer
{
public:
    using Clock = std::function<std::int64_t()>;

    MovingLayout(const std::string& title, LayoutAttribute attribute);
    ~MovingLayout() override;

    void ResizeContainer(int w, int h) override;
    void timerCallback() override;

    // Nanoseconds of a steady clock.
    void SetClock(Clock clock) { mClock = std::move(clock); }
    void SetTime(int milliseconds) { mTime = milliseconds; }
    int GetTime() const { return mTime; }
    void SetStepCount(int steps) { mStepCount = steps; }
    int GetStepCount() const { return mStepCount; }
    const std::vector<ActionLogic::GlideMove>& GetMoves() const { return mMoves; }

protected:
    // Applies the time and step count of the node's `smartcomponent` children that name an item
    // and carry both `time-ms` and `nb-step`; other tags throw "<prefix> Unknown node <tag>".
    // Calls `each` for every child, after that.
    void ReadMoveTimes(const void* node, const std::string& unknownPrefix,
                       const std::function<void(const void* child, bool matchesItem)>& each = {});
    // The first item bearing the component's name; -1 when none.
    int IndexByName(const SmartComponent* component) const;
    void StartMove(ActionLogic::GlideMove move);
    // With a tabbed group an item stays visible until the moves end.
    bool AllowVisibilityChange(SmartComponent* component, bool visible);
    // Sets the container to w x h, records each item's place in the stack (only a visible tool
    // bar shifts the records of the items after it) and hands each item its new place along the
    // stack to `place`, at its own size.
    void Restack(int w, int h, const std::function<void(SmartComponent* item, int x, int y, int w, int h)>& place);

    int mPendingWidth = -1;
    int mPendingHeight = -1;
    int mTime = 500;
    int mStepCount = 10;
    std::vector<ActionLogic::GlideMove> mMoves;
    Clock mClock;
};

// The `animated-layout` action: the layout's restack and distribution glide the visible items
// (all but the first) to their new places; sizes change at once.
class AnimatedLayout : public MovingLayout
{
public:
    static std::unique_ptr<AnimatedLayout> Create(const void* node, const std::string& title,
                                                  DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    using MovingLayout::MovingLayout;

    bool onSmartComponentVisibilityChanged(SmartComponent* component, bool visible) override;
    void ResizeLayout(SmartComponent* changed) override;
    void SetItemBounds(SmartComponent* item, int x, int y, int w, int h) override;
};

} // namespace Quorvel::JuceQuorvelLib
