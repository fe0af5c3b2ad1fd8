#include "jucequorvellib/src/actions/core/TabMapping.h"

namespace Quorvel::JuceQuorvelLib::ActionLogic {

float ValueOfTab(int tab, int items)
{
    if (items <= 1)
        return 0.0F;
    return static_cast<float>(tab) / static_cast<float>(items - 1);
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
