#pragma once

#include "jucequorvellib/src/DeclarativeUI/GuiBuild.h"
#include "jucequorvellib/src/actions/AccessibilityLayersManager.h"

#include <string>

namespace Quorvel::JuceQuorvelLib {

// The accessibility layers of one build of the editor: the builder's own layers manager, whose
// declarations come from the actions node and whose root layer is "Main Layer".
class BuilderAccessibilityLayers final : public DeclarativeUI::IAccessibilityLayers
{
public:
    void LoadAttributes(rapidxml::xml_node<char>* node, const std::string& title,
                        DeclarativeUI::SShared& context) override;
    void BuildLayers(DeclarativeUI::SShared& context) override;

    AccessibilityLayersManager& GetManager() { return mManager; }

private:
    AccessibilityLayersManager mManager{"Main Layer"};
};

} // namespace Quorvel::JuceQuorvelLib
