#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <string>

namespace Quorvel::JuceQuorvelLib {

// A component that can draw itself with a directional motion blur while it slides. While
// blurred it takes no mouse clicks; clearing the blur gives back the click settings it had.
class BlurableComponent : public SmartComponent
{
public:
    enum BlurMode : int
    {
        kNoBlur = 0,
        kHorizontalBlur = 1,
        kVerticalBlur = 2,
    };

    explicit BlurableComponent(const std::string& name) : SmartComponent(name) {}

    void SetMotionBlur(int mode, float amount)
    {
        if (mBlurMode == kNoBlur) {
            getInterceptsMouseClicks(mSavedClicks, mSavedChildClicks);
            setInterceptsMouseClicks(false, false);
            mBlurRebuild = true;
        }
        if (mode != mBlurMode || amount != mBlurAmount)
            mBlurRedraw = true;
        mBlurMode = mode;
        mBlurAmount = amount;
        if (mBlurRedraw)
            repaint();
    }

    void ClearMotionBlur()
    {
        if (mBlurMode != kNoBlur) {
            // Only a blur saved the click settings.
            setInterceptsMouseClicks(mSavedClicks, mSavedChildClicks);
            mBlurRedraw = true;
            repaint();
        }
        mBlurMode = kNoBlur;
    }

    int GetBlurMode() const { return mBlurMode; }
    float GetBlurAmount() const { return mBlurAmount; }

protected:
    int mBlurMode = kNoBlur;
    float mBlurAmount = 0.0F;
    bool mBlurRedraw = false;
    bool mBlurRebuild = false;
    bool mSavedClicks = true;
    bool mSavedChildClicks = true;
};

} // namespace Quorvel::JuceQuorvelLib
