#include "jucequorvellib/src/actions/ExclusiveComboboxValue.h"

#include "basictools/CException.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/actions/core/DiscreteSteps.h"
#include "jucequorvellib/src/widgets/Combobox.h"

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {
constexpr const char* kSource = "jucequorvellib/src/actions/ExclusiveComboboxValue";
}

ExclusiveComboboxValue::ExclusiveComboboxValue(const std::string& title,
                                               DeclarativeUI::IParameterControllerGenerator* generator,
                                               const std::vector<std::uint32_t>& ids)
    : IViewControlled(generator, ids), ISmartComponentListener(title)
{
    if (ids.empty())
        Init(ids); // refuses an empty list with the binding's own message
}

ExclusiveComboboxValue::~ExclusiveComboboxValue()
{
    for (Combobox* combobox : mComboboxes)
        if (combobox != nullptr)
            combobox->RemoveListener(this);
}

std::unique_ptr<ExclusiveComboboxValue> ExclusiveComboboxValue::Create(const void* node, const std::string& title,
                                                                       DeclarativeUI::BuildContext& context,
                                                                       IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const auto parameters = DeclarativeUI::ResolveParamAttribute(element, title, context, "param");
    auto action = std::make_unique<ExclusiveComboboxValue>(title, context.mGenerator, parameters.ids);
    const int itemCount = action->GetParameterControllerByIndex(0).GetItemCount();
    for (std::uint32_t id : parameters.ids) {
        action->mLastIndexByParam[id] = -1;
        if (action->GetParameterController(id).GetItemCount() != itemCount)
            throw CException("[ExclusiveComboboxValue] Not all the parameters have the same number of items",
                             "ExclusiveComboboxValue", __LINE__);
    }
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const auto name = XMLUtils::NameOf(child);
        if (name == "multiple_params")
            continue;
        if (name != "combobox")
            throw CException("[ExclusiveComboboxValue] Unknown node " + std::string(name), "Create", __LINE__);
        const auto* titleAttribute = child->first_attribute("title");
        RequireAttribute(titleAttribute, kSource, __LINE__, "title");
        const std::string componentName = context.SubstituteConstants(std::string(XMLUtils::ValueOf(titleAttribute)));
        SmartComponent* component = lookup.FindComponent(componentName);
        if (component == nullptr)
            throw CException("The ExclusiveComboboxValue target component " + componentName + " has not been found.",
                             kSource, __LINE__);
        if (auto* combobox = dynamic_cast<Combobox*>(component))
            action->AddCombobox(combobox);
    }
    if (const auto* shared = element->first_attribute("non-excl-values"))
        action->mNonExclusiveValues = ActionLogic::ParseNonExclusiveValues(XMLUtils::ValueOf(shared));
    return action;
}

void ExclusiveComboboxValue::AddCombobox(Combobox* combobox)
{
    combobox->AddListener(this);
    mComboboxes.push_back(combobox);
}

void ExclusiveComboboxValue::OnParamChanged(std::uint32_t id)
{
    const float value = GetParameterController(id).GetNormalizedValue();
    const int index = ActionLogic::StepIndexOf(value, GetParameterControllerByIndex(0).GetItemCount());
    const bool shared = mNonExclusiveValues.count(index) != 0;
    int& last = mLastIndexByParam[id];
    for (Combobox* combobox : mComboboxes)
        if (combobox != nullptr)
            ActionLogic::MarkExclusiveChange(combobox->GetDisabledItems(), last, index, shared);
    last = index;
}

void ExclusiveComboboxValue::onSmartComponentDestroyed(SmartComponent* component)
{
    // Called from the component's destructor: its combo box part is gone, so compare as components.
    for (Combobox*& combobox : mComboboxes)
        if (combobox != nullptr && static_cast<SmartComponent*>(combobox) == component)
            combobox = nullptr;
}

} // namespace Quorvel::JuceQuorvelLib
