#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// The simple slider's state that gestures spanning several sliders drive: its style, direction,
// steps and the mouse flags that let another object press it at a point.
class Slider : public SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    enum Style : int
    {
        kRotaryKnob = 0,
        kVerticalFader = 1,
        kVerticalBar = 2,
        kVerticalFaderAndBar = 3,
        kHorizontalFader = 4,
        kHorizontalBar = 5,
        kHorizontalFaderAndBar = 6,
        kDraggableText = 7,
        kDraggableIcon = 8,
    };

    Slider(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator = nullptr,
           const std::vector<std::uint32_t>& ids = {})
        : SmartComponent(name), IViewControlled(generator, ids, nullptr)
    {
    }

    void OnParamChanged(std::uint32_t) override { repaint(); }

    int GetStyle() const { return mStyle; }
    void SetStyle(int style) { mStyle = style; }
    bool IsReversed() const { return mReversed; }
    void SetReversed(bool reversed) { mReversed = reversed; }
    // 0 or less: continuous.
    int GetStepCount() const { return mStepCount; }
    void SetStepCount(int count) { mStepCount = count; }
    // While set, the slider's own drag leaves its value alone.
    bool IsDragSuppressed() const { return mDragSuppressed; }
    void SetDragSuppressed(bool suppressed) { mDragSuppressed = suppressed; }
    // When clear, a press sets the value from the pointer's position.
    bool KeepsValueOnPress() const { return mKeepValueOnPress; }
    void SetKeepValueOnPress(bool keep) { mKeepValueOnPress = keep; }
    // When set, a press switches the mouse to unbounded movement.
    bool IsUnboundedDrag() const { return mUnboundedDrag; }
    void SetUnboundedDrag(bool unbounded) { mUnboundedDrag = unbounded; }
    // While clear, the parameter tooltips show nothing for the slider.
    bool IsTooltipEnabled() const { return mTooltipEnabled; }
    void SetTooltipEnabled(bool enabled) { mTooltipEnabled = enabled; }

private:
    int mStyle = kRotaryKnob;
    bool mReversed = false;
    int mStepCount = 0;
    bool mDragSuppressed = false;
    bool mKeepValueOnPress = true;
    bool mUnboundedDrag = false;
    bool mTooltipEnabled = true;
};

} // namespace Quorvel::JuceQuorvelLib
