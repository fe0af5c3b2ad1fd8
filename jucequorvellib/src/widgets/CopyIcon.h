#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <string>

namespace Quorvel::JuceQuorvelLib {

// One icon of a row of copy icons: its own slot index (from 1), its state, its copy mode (0 copy,
// 1 paste) and a short flash that confirms a copy or paste.
class CopyIcon : public SmartComponent, private juce::Timer
{
public:
    static constexpr int kFlashPeriodMs = 20;
    static constexpr int kFlashTicks = 10;

    CopyIcon(const std::string& name, int index) : SmartComponent(name), mIndex(index) {}
    ~CopyIcon() override { stopTimer(); }

    int GetIndex() const { return mIndex; }
    int GetState() const { return mState; }
    void SetState(int state) { mState = state; }
    int GetCopyMode() const { return mCopyMode; }
    virtual void SetCopyMode(int mode) { mCopyMode = mode; }

    bool IsFlashing() const { return mFlashing; }
    void StartFlashing()
    {
        mFlashing = true;
        mTicks = 0;
        startTimer(kFlashPeriodMs);
    }

    void timerCallback() override
    {
        if (++mTicks >= kFlashTicks) {
            stopTimer();
            mFlashing = false;
        }
        repaint();
    }

private:
    int mIndex;
    int mState = 0;
    int mCopyMode = 0;
    bool mFlashing = false;
    int mTicks = 0;
};

} // namespace Quorvel::JuceQuorvelLib
