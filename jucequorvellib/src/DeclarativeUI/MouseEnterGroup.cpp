#include "jucequorvellib/src/DeclarativeUI/MouseEnterGroup.h"

namespace Quorvel::JuceQuorvelLib {

MouseEnterGroup::MouseEnterGroup(juce::Component& watched) : mWatched(&watched), mHelper(*this)
{
    watched.addMouseListener(&mHelper, true);
}

MouseEnterGroup::~MouseEnterGroup()
{
    mHelper.cancelPendingUpdate();
    if (mWatched != nullptr)
        mWatched->removeMouseListener(&mHelper);
}

void MouseEnterGroup::Record(const juce::MouseEvent& event, bool entered)
{
    mCurrent = entered;
    // Synthetic events may come without a component; they are kept as they are.
    if (mWatched != nullptr && event.eventComponent != nullptr)
        mLastEvent.emplace(event.getEventRelativeTo(mWatched.getComponent()));
    else
        mLastEvent.emplace(event);
    mHelper.triggerAsyncUpdate();
}

void MouseEnterGroup::Helper::mouseEnter(const juce::MouseEvent& event)
{
    mGroup.Record(event, true);
}

void MouseEnterGroup::Helper::mouseExit(const juce::MouseEvent& event)
{
    mGroup.Record(event, false);
}

void MouseEnterGroup::Helper::handleAsyncUpdate()
{
    if (mGroup.mCurrent == mGroup.mLastNotified || !mGroup.mLastEvent)
        return;
    mGroup.mLastNotified = mGroup.mCurrent;
    // A copy: the callback may lead to new events that replace the stored one.
    const juce::MouseEvent event = *mGroup.mLastEvent;
    if (mGroup.mCurrent)
        mGroup.OnGroupMouseEnter(event);
    else
        mGroup.OnGroupMouseExit(event);
}

} // namespace Quorvel::JuceQuorvelLib
