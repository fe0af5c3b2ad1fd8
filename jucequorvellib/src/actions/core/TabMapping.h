#pragma once

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// The normalized value that selects `tab` among `items` items (0 for a single item); the
// inverse of StepIndexOf. Callers refuse parameters without items, for which the division has
// no meaning.
float ValueOfTab(int tab, int items);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
