#include "jucequorvellib/src/actions/core/BoundsScroll.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

int PointMargin(float pointWidth)
{
    return static_cast<int>(pointWidth * 0.5F);
}

int ScrollAmount(const RulerGeometry& ruler, int pointX, int margin)
{
    const int inView = pointX + ruler.x;
    int amount = 0;
    if (margin - inView > 0)
        amount = margin - inView;
    else if (ruler.viewWidth - margin - inView < 0)
        amount = ruler.viewWidth - margin - inView;
    if (amount > -ruler.x)
        amount = -ruler.x;
    else if (ruler.viewWidth - amount - ruler.x > ruler.width)
        amount = ruler.viewWidth - ruler.x - ruler.width;
    return amount;
}

int ScrolledRulerX(const RulerGeometry& ruler, int amount)
{
    const int x = ruler.x + amount;
    return std::max(std::min(x, 0), ruler.viewWidth - ruler.width);
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
