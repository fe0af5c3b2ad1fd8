#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace Quorvel::JuceQuorvelLib {

// A point of an editor that the user drags (an envelope's breakpoints). The point keeps where
// its centre was when the mouse went down on it; a drag places the centre at that origin plus
// the mouse's travel times the drag scale, kept inside the owner's area, and reports it.
class DraggablePoint : public juce::Component
{
public:
    // The editor that owns points.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        // The point's centre moved to `centre` (owner coordinates) during a drag.
        virtual void OnPointDragged(DraggablePoint& point, juce::Point<int> centre) = 0;
        // The mouse went down on the point.
        virtual void OnPointPressed(DraggablePoint& point) { (void)point; }
        // The right edge of the last placed point as a fraction of the owner's width; 0 when the
        // owner shows no such point.
        virtual float GetLastPointPosition() const = 0;
        // The area the points stay in, from (0, 0).
        virtual int GetPointAreaWidth() const = 0;
        virtual int GetPointAreaHeight() const = 0;
    };

    DraggablePoint(Owner& owner, int index, float width) : mOwner(owner), mIndex(index), mWidth(width)
    {
        const int size = static_cast<int>(width);
        setSize(size, size);
    }

    int GetIndex() const { return mIndex; }
    float GetPointWidth() const { return mWidth; }
    Owner& GetOwner() const { return mOwner; }

    // The centre recorded when the drag began; a scroller shifts it to follow scrolled content.
    juce::Point<int> GetDragOrigin() const { return mDragOrigin; }
    void SetDragOrigin(juce::Point<int> origin) { mDragOrigin = origin; }
    float GetDragScale() const { return mDragScale; }
    void SetDragScale(float scale) { mDragScale = scale; }

    void mouseDown(const juce::MouseEvent& event) override
    {
        (void)event;
        mDragOrigin = getBounds().getCentre();
        mOwner.OnPointPressed(*this);
    }

    void mouseDrag(const juce::MouseEvent& event) override
    {
        const juce::Point<int> travel = event.getPosition() - event.getMouseDownPosition();
        const int x = mDragOrigin.x + static_cast<int>(static_cast<float>(travel.x) * mDragScale);
        const int y = mDragOrigin.y + static_cast<int>(static_cast<float>(travel.y) * mDragScale);
        const juce::Point<int> centre(std::clamp(x, 0, std::max(0, mOwner.GetPointAreaWidth())),
                                      std::clamp(y, 0, std::max(0, mOwner.GetPointAreaHeight())));
        setCentrePosition(centre);
        mOwner.OnPointDragged(*this, centre);
    }

private:
    Owner& mOwner;
    int mIndex;
    float mWidth;
    juce::Point<int> mDragOrigin;
    float mDragScale = 1.0F;
};

} // namespace Quorvel::JuceQuorvelLib
