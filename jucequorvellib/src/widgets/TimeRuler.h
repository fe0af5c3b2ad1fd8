#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <string>

namespace Quorvel::JuceQuorvelLib {

// The time axis above envelope editors. It is as wide as its view when laid out and wider when
// zoomed in; it then lies between (view width - width) and 0, and its scroll offset counts the
// pixels it was panned by.
class TimeRuler : public SmartComponent
{
public:
    explicit TimeRuler(const std::string& name) : SmartComponent(name) {}

    int GetViewWidth() const { return mViewWidth; }
    void SetViewWidth(int width) { mViewWidth = width; }
    int GetScrollOffset() const { return mScrollOffset; }
    void SetScrollOffset(int offset) { mScrollOffset = offset; }
    void AddToScrollOffset(int pixels) { mScrollOffset += pixels; }

private:
    int mViewWidth = 0;
    int mScrollOffset = 0;
};

} // namespace Quorvel::JuceQuorvelLib
