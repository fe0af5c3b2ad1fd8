#pragma once

#include "jucequorvellib/src/Utils/Easing.h"
#include "jucequorvellib/src/actions/TabbedGroup.h"

#include <juce_events/juce_events.h>

namespace Quorvel::JuceQuorvelLib {

// A parameter-bound tabbed group whose page switch slides the old page out and the new one in
// over frames of 50 ms along an easing curve, blurring pages that can blur. The first selection
// after building switches at once.
class SlidingTabbedGroupControlled : public TabbedGroupControlled, public juce::Timer
{
public:
    static std::unique_ptr<SlidingTabbedGroupControlled> Create(const void* node, const std::string& title,
                                                                DeclarativeUI::BuildContext& context,
                                                                IActionLookup& lookup);

    using TabbedGroupControlled::TabbedGroupControlled;
    ~SlidingTabbedGroupControlled() override;

    void onAllGUILoaded() override;
    void SelectTab(int index, bool byClick) override;
    void SetAttributes(const XmlNode* node, const std::string& title, DeclarativeUI::BuildContext& context) override;
    void UpdateFromParameter() override;
    void OnParamChanged(std::uint32_t id) override;
    void timerCallback() override { AnimationStep(); }
    virtual void AnimationStep();

    int GetSteps() const { return mSteps; }
    int GetCurrentIdx() const { return mCurrentIdx; }
    int GetTargetIdx() const { return mTargetIdx; }
    bool IsBackward() const { return mBackward; }
    Easing::EasingType GetEasing() const { return mEasing; }

private:
    SmartComponent* FirstPage(int tab) const;
    void Slide();

    int mFramePeriodMs = 50;
    int mTimeMs = 0;
    int mSteps = 1;
    Easing::EasingType mEasing = Easing::Linear;
    int mCurrentIdx = 0;
    int mTargetIdx = 0;
    int mFrame = 0;
    float mLastEased = 0.0F;
    bool mBackward = true;
    bool mShownOnce = false;
    bool mCircularOrder = false;
    bool mHorizontalSliding = true;
};

} // namespace Quorvel::JuceQuorvelLib
