#pragma once

#include "jucequorvellib/src/Midi/MidiConfigManager.h"

#include <string>

namespace Quorvel::JuceQuorvelLib {

// The MIDI assignment manager as the plug-in controller sees it: the manager plus the
// operations that only the host-facing implementation can answer.
class IMidiAssignmentManager : public MidiConfigManager
{
public:
    using MidiConfigManager::MidiConfigManager;
    ~IMidiAssignmentManager() override = default;

    virtual bool IsChannelPressureController(int number) const = 0;
    virtual bool IsPitchBendController(int number) const = 0;
    virtual bool IsProgramChangeController(int number, int channel) const = 0;
    virtual bool IsMidiAssignModeOn() const = 0;
    virtual void SetMidiAssignMode(bool on) = 0;
    virtual int GetCurrentParamIdSelectedForMidiCCAssignment() const = 0;
    virtual void SetCurrentParamIdSelectedForMidiCCAssignment(int paramId, bool flag) = 0;
    virtual int GetMidiAssignParamId() const = 0;
    virtual int GetMidiAssignmentChangedValue() const = 0;
    virtual std::string GetParamName(int paramId) const = 0;
};

} // namespace Quorvel::JuceQuorvelLib
