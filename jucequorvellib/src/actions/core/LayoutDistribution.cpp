#include "jucequorvellib/src/actions/core/LayoutDistribution.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

float VisibleLengthSum(std::span<const LayoutSlot> slots)
{
    float sum = 0.0F;
    for (const LayoutSlot& slot : slots)
        if (slot.visible)
            sum += slot.length;
    return sum;
}

void RescaleLengths(std::span<LayoutSlot> slots, float containerAxis, float containerCross)
{
    float overflow = VisibleLengthSum(slots) - containerAxis;
    float flexibleSum = 0.0F;
    for (LayoutSlot& slot : slots) {
        if (slot.keepRatio) {
            const float cross = static_cast<float>(slot.crossSize);
            float length = slot.length;
            if (cross != containerCross) {
                if (containerCross != 0.0F)
                    length *= containerCross;
                if (cross != 0.0F)
                    length /= cross;
            }
            if (slot.visible)
                overflow += length - slot.length;
            slot.length = length;
        } else if (slot.fixed) {
            slot.length = slot.FixedLength();
        } else if (slot.visible) {
            flexibleSum += slot.length;
        }
    }
    overflow = std::min(overflow, flexibleSum);
    const float free = std::max(0.0F, flexibleSum - overflow);
    float factor = 1.0F;
    if (flexibleSum >= 1.0F)
        factor = free >= 1.0F ? free * (1.0F / flexibleSum) : 1.0F / flexibleSum;
    else if (free >= 1.0F)
        factor = free;
    for (LayoutSlot& slot : slots)
        if (slot.IsFlexible())
            slot.length *= factor;
}

void GiveWay(std::span<LayoutSlot> slots, std::size_t index, float newLength)
{
    if (index >= slots.size())
        return;
    float total = 0.0F;
    for (const LayoutSlot& slot : slots)
        total += slot.length;
    const float old = slots[index].length;
    const float target = std::max(0.0F, std::min(newLength, total - 1.0F));
    const float delta = target - old;
    slots[index].length += delta;
    const float rest = total - old;
    // With nothing else to take the room from, the others keep their lengths.
    if (rest == 0.0F)
        return;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (i != index && !slots[i].fixed)
            slots[i].length -= slots[i].length * delta * (1.0F / rest);
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
