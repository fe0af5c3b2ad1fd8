#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

namespace Quorvel::JuceQuorvelLib {

Slots* IActionLookup::FindComponentSlots(const std::string& name)
{
    return FindComponent(name);
}

} // namespace Quorvel::JuceQuorvelLib
