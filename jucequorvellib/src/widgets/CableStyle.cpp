#include "jucequorvellib/src/widgets/CableStyle.h"

namespace Quorvel::JuceQuorvelLib {

namespace {

juce::Rectangle<int> ToJuce(const cables::IntRect& r)
{
    return {r.x, r.y, r.w, r.h};
}

} // namespace

CableStyle::CableStyle(const std::string& name) : SmartComponent(name)
{
    setInterceptsMouseClicks(false, false);
    mPalette.fill(mBaseColour);
}

void CableStyle::SetWidth(int width)
{
    mWidth = width;
}

void CableStyle::SetColour(juce::Colour colour)
{
    mBaseColour = colour;
    float h = 0.f, s = 0.f, v = 0.f;
    colour.getHSB(h, s, v);
    const juce::Colour dark(h, s, std::min(v * 0.5f, 1.f), colour.getAlpha());
    const juce::Colour light(h, s, std::min(v * 2.f, 1.f), colour.getAlpha());
    float h2 = 0.f, s2 = 0.f, v2 = 0.f;
    light.getHSB(h2, s2, v2);
    const juce::Colour pale(h2, std::min(s2 * 0.5f, 1.f), v2, light.getAlpha());
    const auto ramp = cables::BuildCableRamp(dark.getARGB(), pale.getARGB());
    for (std::size_t i = 0; i < ramp.size(); ++i)
        mPalette[i] = juce::Colour(ramp[i]);
}

void CableStyle::SetPoints(const std::vector<cables::CableNode>& nodes)
{
    const cables::IntPoint origin{getX(), getY()};
    cables::IntRect area = cables::SegmentBoxes(mPoints, origin, mWidth);
    mPoints = cables::RoundCablePoints(nodes);
    if (const auto bounds = cables::CableViewBounds(mPoints, {getX(), getY(), getWidth(), getHeight()}))
        setBounds(ToJuce(*bounds));

    mPath.clear();
    mPath.setUsingNonZeroWinding(true);
    const cables::IntPoint position{getX(), getY()};
    for (std::size_t i = 0; i < mPoints.size(); ++i)
    {
        const auto x = static_cast<float>(mPoints[i].x - position.x), y = static_cast<float>(mPoints[i].y - position.y);
        if (i == 0)
            mPath.startNewSubPath(x, y);
        else
            mPath.lineTo(x, y);
    }
    area = area.United(cables::SegmentBoxes(mPoints, position, mWidth));

    if (isVisible())
    {
        const auto painting = GetPaintingBounds().translated(-getX(), -getY());
        const auto dirty = ToJuce(area).getIntersection(painting);
        if (!dirty.isEmpty())
            repaint(dirty);
    }
}

void CableStyle::PaintContent(juce::Graphics& g)
{
    for (const cables::CableStroke& stroke : cables::PlanCableStrokes(mWidth))
    {
        juce::Colour colour = stroke.useBaseColour ? mBaseColour : mPalette[static_cast<std::size_t>(stroke.paletteIndex)];
        if (stroke.halfAlpha)
            colour = colour.withAlpha(static_cast<juce::uint8>(128));
        g.setColour(colour);
        g.strokePath(mPath,
                     juce::PathStrokeType(stroke.thickness, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));
    }
}

} // namespace Quorvel::JuceQuorvelLib
