#include "jucequorvellib/src/actions/GeneratorUndo.h"

#include "jucequorvellib/src/DeclarativeUI/core/IParameterControllerGenerator.h"
#include "jucequorvellib/src/Preset/IPresetManager.h"

namespace Quorvel::JuceQuorvelLib {

IUndoSystem* UndoSystemOf(const DeclarativeUI::IParameterControllerGenerator* generator)
{
    IPresetManager* manager = generator != nullptr ? generator->GetPresetManager() : nullptr;
    return manager != nullptr ? manager->GetUndoSystem() : nullptr;
}

} // namespace Quorvel::JuceQuorvelLib
