#include "jucequorvellib/src/actions/TargetWidget.h"

#include "basictools/CException.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"

namespace Quorvel::JuceQuorvelLib {

namespace {
constexpr const char* kUIBuilder = "jucequorvellib/src/DeclarativeUI/UIBuilder";
}

SmartComponent* GetWidgetFromAttribute(const rapidxml::xml_node<char>* node, std::string_view attribute,
                                       DeclarativeUI::BuildContext& context, IActionLookup& lookup, bool required)
{
    const auto* found = node->first_attribute(attribute.data(), attribute.size());
    if (found == nullptr) {
        if (required)
            RequireAttribute(found, kUIBuilder, __LINE__, attribute);
        return nullptr;
    }
    const std::string name = context.SubstituteConstants(std::string(XMLUtils::ValueOf(found)));
    SmartComponent* widget = lookup.FindComponent(name);
    if (widget == nullptr)
        throw CException("Widget (" + name + ") not found on node " + std::string(XMLUtils::NameOf(node)), kUIBuilder,
                         __LINE__);
    return widget;
}

} // namespace Quorvel::JuceQuorvelLib
