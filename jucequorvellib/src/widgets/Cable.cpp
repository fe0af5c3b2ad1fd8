#include "jucequorvellib/src/widgets/Cable.h"

namespace Quorvel::JuceQuorvelLib {

Cable::Cable(const std::string& name, const cables::Physics* physics, double x0, double y0, double x1, double y1)
    : mView(name), mRope(physics)
{
    InitNodes(x0, y0, x1, y1);
}

void Cable::Simulate(std::int64_t nowMs)
{
    if (const auto alpha = mRope.Simulate(nowMs, mView.getAlpha()))
        mView.setAlpha(*alpha);
}

} // namespace Quorvel::JuceQuorvelLib
