#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// The base of the slider views: the state that gestures spanning several sliders drive.
class ISlider : public SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    ISlider(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator = nullptr,
            const std::vector<std::uint32_t>& ids = {})
        : SmartComponent(name), IViewControlled(generator, ids, nullptr)
    {
    }

    void OnParamChanged(std::uint32_t) override { repaint(); }

    // 0: vertical; other values horizontal or none.
    int GetDragDirection() const { return mDragDirection; }
    void SetDragDirection(int direction) { mDragDirection = direction; }
    bool IsReversed() const { return mReversed; }
    void SetReversed(bool reversed) { mReversed = reversed; }
    bool IsDragSuppressed() const { return mDragSuppressed; }
    void SetDragSuppressed(bool suppressed) { mDragSuppressed = suppressed; }
    bool IsUnboundedDrag() const { return mUnboundedDrag; }
    void SetUnboundedDrag(bool unbounded) { mUnboundedDrag = unbounded; }
    bool IsTooltipEnabled() const { return mTooltipEnabled; }
    void SetTooltipEnabled(bool enabled) { mTooltipEnabled = enabled; }

private:
    int mDragDirection = 0;
    bool mReversed = false;
    bool mDragSuppressed = false;
    bool mUnboundedDrag = false;
    bool mTooltipEnabled = true;
};

} // namespace Quorvel::JuceQuorvelLib
