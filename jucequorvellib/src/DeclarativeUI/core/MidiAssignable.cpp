#include "jucequorvellib/src/DeclarativeUI/core/MidiAssignable.h"

#include "basictools/CException.h"
#include "jucequorvellib/src/DeclarativeUI/core/IParameterController.h"

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

void MidiAssignable::Init(IMidiAssignmentManager* manager, IControlledComponent* component,
                          IParameterController* controller)
{
    if (component == nullptr)
        throw CException("Cannot have a parent null", "MidiAssignable", __LINE__);
    mManager = manager;
    mComponent = component;
    if (controller != nullptr)
        Attach(controller);
}

void MidiAssignable::Attach(IParameterController* controller)
{
    mController = controller;
    if (mComponent != nullptr)
        mAssignable = controller != nullptr && controller->IsMidiLearnable();
    mLearnHighlight = false;
    mSelectedHighlight = false;
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
