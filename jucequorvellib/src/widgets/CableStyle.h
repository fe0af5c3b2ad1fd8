#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/graphics/core/CableSimulation.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// The view of one patch cable: strokes the rope's polyline as a shaded tube, concentric strokes
// each thinner and lighter than the last from a 256-entry ramp of one base colour. Created by its
// cable only, never from a description; it ignores the mouse. Its bounds follow the rope, with a
// margin, and only when the rope has drifted enough.
class CableStyle : public SmartComponent
{
public:
    static constexpr int kDefaultWidth = 5;

    explicit CableStyle(const std::string& name);

    // Rounds the positions, moves the view around them when they drifted, rebuilds the path and
    // repaints the old and new segments within the painting bounds.
    void SetPoints(const std::vector<cables::CableNode>& nodes);
    // Builds the ramp from the colour: darker at half brightness, paler at double brightness and
    // half saturation.
    void SetColour(juce::Colour colour);
    // The rope's width, not the component's: stored without a repaint.
    void SetWidth(int width) override;
    void PaintContent(juce::Graphics& g) override;

    int GetRopeWidth() const { return mWidth; }
    const std::array<juce::Colour, 256>& GetPalette() const { return mPalette; }
    juce::Colour GetBaseColour() const { return mBaseColour; }
    const std::vector<cables::IntPoint>& GetIntegerPoints() const { return mPoints; }
    const juce::Path& GetPath() const { return mPath; }

private:
    std::array<juce::Colour, 256> mPalette;
    juce::Colour mBaseColour = juce::Colours::black;
    int mWidth = kDefaultWidth;
    std::vector<cables::IntPoint> mPoints;
    juce::Path mPath;
};

} // namespace Quorvel::JuceQuorvelLib
