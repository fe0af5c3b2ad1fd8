#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <algorithm>
#include <string>

namespace Quorvel::JuceQuorvelLib {

// The family of status and progress bars, as far as the progress popup uses it: a smart
// component that shows a progress between 0 and 1 as a filled part of its width.
class IStatusBar : public SmartComponent
{
public:
    explicit IStatusBar(const std::string& name) : SmartComponent(name) {}

    double GetProgress() const { return mProgress; }
    // Clamped to [0, 1]; NaN counts as 0.
    void SetProgress(double progress)
    {
        const double clamped = progress == progress ? std::clamp(progress, 0.0, 1.0) : 0.0;
        if (clamped == mProgress)
            return;
        mProgress = clamped;
        repaint();
    }
    void PaintContent(juce::Graphics& g) override
    {
        SmartComponent::PaintContent(g);
        g.setColour(mBarColour);
        g.fillRect(getLocalBounds().toFloat().withWidth(static_cast<float>(getWidth() * mProgress)));
    }

    juce::Colour mBarColour{0xffd0d0d0u};

private:
    double mProgress = 0.0;
};

} // namespace Quorvel::JuceQuorvelLib
