#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace Quorvel::JuceQuorvelLib {

class DraggablePoint;

// What an editor with draggable points tells a scroller about the point being dragged. The
// editor sets the three fields each time a point moves, just before it tells its listeners of
// the drag.
class IMouseBoundsScrollComp
{
public:
    virtual ~IMouseBoundsScrollComp() = default;

    // The point of that index; null for 0 and below and past the last point.
    virtual DraggablePoint* GetPoint(int index) = 0;

    // The dragged point's x in the scrolled content's coordinates.
    int mDraggedPointX = 0;
    // -1: no point is dragged.
    int mDraggedPointIndex = -1;
    // The last drag event, replayed to the point while the content scrolls under it.
    std::optional<juce::MouseEvent> mLastDragEvent;
};

} // namespace Quorvel::JuceQuorvelLib
