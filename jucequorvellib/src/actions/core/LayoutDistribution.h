#pragma once

#include <climits>
#include <cmath>
#include <cstddef>
#include <span>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// One item of a box layout as the distribution sees it: its kind, limits and length along the
// layout's axis, with what the caller read of its component before the pass.
struct LayoutSlot
{
    bool fixed = false;
    bool keepRatio = false;
    bool neverResize = false;
    bool visible = true;
    int minLength = 0;
    int maxLength = INT_MAX;
    // For a flexible item a weight that the pass rescales to the free room.
    float length = 0.0F;
    float scale = 1.0F;
    // The component's sizes now: along the axis, across it, and along the axis as declared.
    int axisSize = 0;
    int crossSize = 0;
    int declaredAxis = 0;

    bool IsFlexible() const { return !fixed && !keepRatio; }
    // A fixed item follows its current size when it never resizes, else its declared size.
    float FixedLength() const
    {
        return neverResize ? static_cast<float>(axisSize) : static_cast<float>(declaredAxis) * scale;
    }
};

// The sum of the visible items' lengths.
float VisibleLengthSum(std::span<const LayoutSlot> slots);

// Shares the container's axis length `containerAxis` among the items: keep-ratio items follow
// the container's cross size, fixed items their own size, and flexible items are rescaled to the
// free room (as fractions summing to 1 when there is none, which the next pass with room turns
// back into lengths of the same proportions).
void RescaleLengths(std::span<LayoutSlot> slots, float containerAxis, float containerCross);

// The placement of one item: where it starts along the axis, its length and its cross size.
struct SlotPlacement
{
    int position = 0;
    int length = 0;
    int cross = 0;
};

// Places the items one after the other. Each flexible item's length is rounded with the error
// of the items before it carried in, so the visible items fill the container without gaps;
// `place` gives the item its bounds and answers the axis size it then has. `storeLengths` keeps
// the rounded lengths of flexible items instead of their proportional ones.
template <class Place>
void PlaceSlots(std::span<LayoutSlot> slots, int containerCross, bool stretchAcross, bool storeLengths, Place&& place)
{
    float position = 0.0F;
    float total = 0.0F;
    float carry = 0.0F;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        LayoutSlot& slot = slots[i];
        float length = 0.0F;
        if (slot.IsFlexible()) {
            float r = std::round(slot.length + carry);
            r = std::fmax(r, static_cast<float>(slot.minLength) * slot.scale);
            r = std::fmin(r, static_cast<float>(slot.maxLength) * slot.scale);
            length = std::trunc(r);
            if (storeLengths)
                slot.length = length;
        } else if (slot.fixed) {
            length = slot.FixedLength();
            slot.length = length;
        } else {
            length = slot.length;
        }
        const SlotPlacement placement{static_cast<int>(position), static_cast<int>(length),
                                      stretchAcross ? containerCross : slot.crossSize};
        const int axisAfter = place(i, placement);
        if (slot.visible) {
            total += slot.length;
            position += static_cast<float>(axisAfter);
            carry = total - position;
        }
    }
}

// An item resized to `newLength` in a layout of fixed length: the other non-fixed items give
// way in proportion to their lengths so that the total stays the same. The new length is kept
// below the total.
void GiveWay(std::span<LayoutSlot> slots, std::size_t index, float newLength);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
