#pragma once

#include <cstdint>

namespace Quorvel::JuceQuorvelLib {
class IMidiAssignmentManager;
}

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class IControlledComponent;
class IParameterController;

// The MIDI-learn state of one bound parameter: whether it can be learnt, the highlight flags the
// widget draws, and the controller number assigned to it. Every binding entry embeds one; the
// binding attaches it to the entry's controller, the widget's creator initialises it.
class MidiAssignable
{
public:
    MidiAssignable() = default;
    virtual ~MidiAssignable() = default;
    MidiAssignable(const MidiAssignable&) = default;
    MidiAssignable& operator=(const MidiAssignable&) = default;

    // Throws CException "Cannot have a parent null" without a component; attaches `controller`
    // when there is one.
    void Init(IMidiAssignmentManager* manager, IControlledComponent* component, IParameterController* controller);
    // Follows a new controller: learnable only with a known widget, highlights reset.
    virtual void Attach(IParameterController* controller);

    bool IsAssignable() const { return mAssignable; }
    IParameterController* GetController() const { return mController; }
    IMidiAssignmentManager* GetManager() const { return mManager; }
    IControlledComponent* GetComponent() const { return mComponent; }

    bool mLearnHighlight = false;
    bool mSelectedHighlight = false;
    // The assigned controller (channel and number); -1 when none.
    int mAssignedChannel = -1;
    int mAssignedNumber = -1;

private:
    bool mAssignable = false;
    IMidiAssignmentManager* mManager = nullptr;
    IControlledComponent* mComponent = nullptr;
    IParameterController* mController = nullptr;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
