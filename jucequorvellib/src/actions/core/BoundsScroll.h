#pragma once

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// A zoomed time ruler as its scroller sees it: its x in the view (between viewWidth - width and
// 0 while zoomed in), its width and the visible width.
struct RulerGeometry
{
    int x = 0;
    int width = 0;
    int viewWidth = 0;
};

// The margin a dragged point keeps from the view's edges: half its width, truncated.
int PointMargin(float pointWidth);

// The pixels the ruler moves at the next tick so that a point dragged to `pointX` (content
// coordinates) comes back `margin` pixels inside the view: positive moves the ruler right
// (shows earlier content), 0 when the point is inside. Limited so that neither end of the ruler
// comes into view.
int ScrollAmount(const RulerGeometry& ruler, int pointX, int margin);

// The ruler's x after moving it by `amount`, kept between viewWidth - width and 0.
int ScrolledRulerX(const RulerGeometry& ruler, int amount);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
