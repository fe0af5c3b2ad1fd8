#pragma once

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class IParameterControllerGenerator;
}
class IUndoSystem;

// The undo system of the preset manager behind `generator`; null when either is missing.
IUndoSystem* UndoSystemOf(const DeclarativeUI::IParameterControllerGenerator* generator);

} // namespace Quorvel::JuceQuorvelLib
