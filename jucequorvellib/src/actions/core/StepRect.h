#pragma once

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// A rectangle of doubles: fractions of a root's size, or pixels.
struct StepRect
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    bool operator==(const StepRect&) const = default;
    StepRect Scaled(double rootWidth, double rootHeight) const
    {
        return {x * rootWidth, y * rootHeight, width * rootWidth, height * rootHeight};
    }
};

// The affine transform (sx, 0, tx, 0, sy, ty) that draws bounds (bx, by, bw, bh) at `target`
// (pixels): the bounds' top-left corner lands on the target's.
struct StepTransform
{
    float sx = 1.0F;
    float tx = 0.0F;
    float sy = 1.0F;
    float ty = 0.0F;
};
StepTransform TransformTo(const StepRect& target, double bx, double by, double bw, double bh);

// `eased` of the way from `from` to `to` on every side, never beyond `to` in the direction of
// travel (an easing that overshoots stops at the end).
StepRect InterpolateRect(const StepRect& from, const StepRect& to, double eased);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
