#pragma once

namespace Quorvel::JuceQuorvelLib {

// A component that shows a modulation destination: which of its bound parameters shows the
// destination's assignment, and which amount means "no modulation".
class ModulationManagerDest
{
public:
    virtual ~ModulationManagerDest() = default;

    // The binding entry that shows the assignment; negative: none.
    virtual int GetAssignmentEntryIndex() const = 0;
    // The normalized amount that modulates nothing (0.5 for a bipolar amount).
    virtual float GetNeutralAmount() const { return 0.5F; }
};

} // namespace Quorvel::JuceQuorvelLib
