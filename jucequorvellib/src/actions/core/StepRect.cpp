#include "jucequorvellib/src/actions/core/StepRect.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

StepTransform TransformTo(const StepRect& target, double bx, double by, double bw, double bh)
{
    StepTransform t;
    t.sx = bw != 0.0 ? static_cast<float>(target.width / bw) : 0.0F;
    t.sy = bh != 0.0 ? static_cast<float>(target.height / bh) : 0.0F;
    t.tx = static_cast<float>(target.x) - t.sx * static_cast<float>(bx);
    t.ty = static_cast<float>(target.y) - t.sy * static_cast<float>(by);
    return t;
}

namespace {

double Towards(double from, double to, double eased)
{
    const double value = eased * (to - from) + from;
    return to >= from ? std::min(value, to) : std::max(value, to);
}

} // namespace

StepRect InterpolateRect(const StepRect& from, const StepRect& to, double eased)
{
    return {Towards(from.x, to.x, eased), Towards(from.y, to.y, eased), Towards(from.width, to.width, eased),
            Towards(from.height, to.height, eased)};
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
