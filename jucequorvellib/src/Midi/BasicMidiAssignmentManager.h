#pragma once

#include "basictools/CSingleton.h"
#include "jucequorvellib/src/Midi/IMidiAssignmentManager.h"

#include <utility>

namespace Quorvel::JuceQuorvelLib {

// The stand-alone manager, for code that runs without a plug-in controller: its host-facing
// answers are fixed. The process-wide one is Instance(); tools and tests may make their own
// with their own file locations.
class BasicMidiAssignmentManager : public IMidiAssignmentManager, public CSingleton<BasicMidiAssignmentManager>
{
public:
    BasicMidiAssignmentManager() = default;
    explicit BasicMidiAssignmentManager(MidiConfigLocations locations) : IMidiAssignmentManager(std::move(locations)) {}

    bool IsChannelPressureController(int) const override { return false; }
    bool IsPitchBendController(int) const override { return false; }
    bool IsProgramChangeController(int, int) const override { return true; }
    bool IsMidiAssignModeOn() const override { return false; }
    void SetMidiAssignMode(bool) override {}
    int GetCurrentParamIdSelectedForMidiCCAssignment() const override { return -1; }
    void SetCurrentParamIdSelectedForMidiCCAssignment(int, bool) override {}
    int GetMidiAssignParamId() const override { return -1; }
    int GetMidiAssignmentChangedValue() const override { return -1; }
    std::string GetParamName(int) const override { return {}; }
};

} // namespace Quorvel::JuceQuorvelLib
