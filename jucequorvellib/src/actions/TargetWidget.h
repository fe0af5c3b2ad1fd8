#pragma once

#include "jucequorvellib/src/DeclarativeUI/GuiBuild.h"
#include "jucequorvellib/src/DeclarativeUI/SShared.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace Quorvel::JuceQuorvelLib {

class IActionLookup;
class SmartComponent;

// The built widget that a node's attribute names, its constants substituted. A missing attribute
// gives none unless `required`, which throws "Attribute (<name>) required not defined"; a name
// that matches no widget throws "Widget (<name>) not found on node <node>".
SmartComponent* GetWidgetFromAttribute(const rapidxml::xml_node<char>* node, std::string_view attribute,
                                       DeclarativeUI::BuildContext& context, IActionLookup& lookup, bool required);

// The builder's creator of an action that plays on the widget named by its required `component`.
template <typename Action>
DeclarativeUI::ActionCreator WithTargetWidget()
{
    return [](rapidxml::xml_node<char>* node, const std::string& title,
              DeclarativeUI::SShared& shared) -> std::unique_ptr<ISmartComponentListener> {
        SmartComponent* widget = GetWidgetFromAttribute(node, "component", shared, shared, true);
        return Action::Create(node, title, widget, shared);
    };
}

} // namespace Quorvel::JuceQuorvelLib
