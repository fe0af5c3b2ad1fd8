#include "jucequorvellib/src/actions/DiscreteConstantConverter.h"

#include "basictools/CException.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"

namespace Quorvel::JuceQuorvelLib {

DiscreteConstantConverter::DiscreteConstantConverter(const std::string& title, Type type, std::vector<Entry> entries,
                                                     int constant)
    : DiscreteSignalConverter(title, type, std::move(entries)), mConstant(constant)
{
}

std::unique_ptr<DiscreteConstantConverter> DiscreteConstantConverter::Create(const void* node, const std::string& title,
                                                                             DeclarativeUI::BuildContext& context)
{
    auto* element = static_cast<rapidxml::xml_node<char>*>(const_cast<void*>(node));
    Type type{};
    std::vector<Entry> entries;
    GetTypeAndChildrenInfo(element, title, context, "discrete_signal_converter", type, entries);
    RequireAttribute(element->first_attribute("constant"), "jucequorvellib/src/actions/DiscreteParamConverter", __LINE__,
                     "constant");
    const int constant = XMLUtils::GetIntAttribute("constant", element, nullptr, 0, context.mDoubleConstants,
                                                   static_cast<int>(entries.size()));
    if (constant < 0)
        throw CException(title + ": attribute constant must be positive.", "jucequorvellib/src/actions/DiscreteParamConverter",
                         __LINE__);
    return std::make_unique<DiscreteConstantConverter>(title, type, std::move(entries), constant);
}

bool DiscreteConstantConverter::ConnectDestination(Slots& destination, const std::string& slotText)
{
    const bool connected = DiscreteSignalConverter::ConnectDestination(destination, slotText);
    Convert(mConstant);
    return connected;
}

} // namespace Quorvel::JuceQuorvelLib
