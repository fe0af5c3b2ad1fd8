#include "jucequorvellib/src/actions/BuilderAccessibilityLayers.h"

namespace Quorvel::JuceQuorvelLib {

void BuilderAccessibilityLayers::LoadAttributes(rapidxml::xml_node<char>* node, const std::string& title,
                                                DeclarativeUI::SShared& context)
{
    mManager.LoadAttributes(node, title, context, context, "", 0);
}

void BuilderAccessibilityLayers::BuildLayers(DeclarativeUI::SShared& context)
{
    mManager.BuildLayers(context, context.mRootComponent);
}

} // namespace Quorvel::JuceQuorvelLib
