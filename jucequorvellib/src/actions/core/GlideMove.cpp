#include "jucequorvellib/src/actions/core/GlideMove.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

int GlideCoordinate(int start, int target, double elapsed, int timeMs)
{
    if (timeMs <= 0)
        return target;
    const double position = start + static_cast<double>(target - start) * elapsed / timeMs;
    const int value = static_cast<int>(std::trunc(position));
    return target >= start ? std::min(value, target) : std::max(value, target);
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
