#pragma once

#include "jucequorvellib/src/graphics/core/CableSimulation.h"
#include "jucequorvellib/src/widgets/CableStyle.h"

#include <cstdint>
#include <string>

namespace Quorvel::JuceQuorvelLib {

// One patch cable of the pedal board: its simulated rope and its view. The cable manager owns it,
// places its ends, simulates it on its timer and decides when the view follows the rope.
class Cable
{
public:
    Cable(const std::string& name, const cables::Physics* physics, double x0, double y0, double x1, double y1);

    void InitNodes(double x0, double y0, double x1, double y1) { mRope.InitNodes(x0, y0, x1, y1); }
    // Advances the rope to `nowMs` (a steady clock) and fades the view while the pointer rests on
    // its middle.
    void Simulate(std::int64_t nowMs);

    CableStyle& GetView() { return mView; }
    cables::Rope& GetRope() { return mRope; }
    const std::vector<cables::CableNode>& GetNodes() const { return mRope.GetNodes(); }
    void SetButtonPressed(bool pressed) { mRope.SetButtonPressed(pressed); }

private:
    CableStyle mView;
    cables::Rope mRope;
};

} // namespace Quorvel::JuceQuorvelLib
