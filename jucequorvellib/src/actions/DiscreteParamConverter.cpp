#include "jucequorvellib/src/actions/DiscreteParamConverter.h"

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/actions/ActionParams.h"

namespace Quorvel::JuceQuorvelLib {

namespace {

std::vector<DiscreteSignalConverter::Entry> DefaultEntries(DiscreteSignalConverter::Type type,
                                                          const DeclarativeUI::IParameterController& controller)
{
    std::vector<DiscreteSignalConverter::Entry> entries;
    const int count = controller.GetItemCount();
    if (type == ActionLogic::ConverterType::Int)
        for (int i = 0; i < count; ++i)
            entries.emplace_back().intValue1 = i;
    else if (type == ActionLogic::ConverterType::String)
        for (const std::string& name : controller.GetItems())
            entries.emplace_back().stringValue = name;
    return entries;
}

} // namespace

DiscreteParamConverter::DiscreteParamConverter(const std::string& title,
                                               DeclarativeUI::IParameterControllerGenerator* generator,
                                               std::uint32_t paramId, Type type, std::vector<Entry> entries)
    : IViewControlled(generator, {paramId}), DiscreteSignalConverter(title, type, std::move(entries)), mParamId(paramId)
{
    CheckDiscrete(mParamId);
    const auto& controller = GetParameterController(mParamId);
    mItemCount = controller.GetItemCount();
    if (mList.empty())
        mList = DefaultEntries(mType, controller);
    CheckDiscreteCount(mParamId, static_cast<int>(mList.size()));
    RegisterSlot<void(int)>("SetParamValue", e_void_int, [this](int index) { SetParamStep(index); });
    for (int i = 0; i < mItemCount; ++i)
        RegisterSlot<void()>("SetParamValue_" + std::to_string(i), e_void_void, [this, i] { SetParamStep(i); });
    RegisterSlot<void()>("ConvertAndSignalParam", e_void_void, [this] { Convert(CurrentStep()); });
}

std::unique_ptr<DiscreteParamConverter> DiscreteParamConverter::Create(const void* node, const std::string& title,
                                                                       DeclarativeUI::BuildContext& context)
{
    auto* element = static_cast<rapidxml::xml_node<char>*>(const_cast<void*>(node));
    const std::uint32_t id = RequireParamId(element, title, "param", title, context);
    Type type{};
    std::vector<Entry> entries;
    GetTypeAndChildrenInfo(element, title, context, "discrete_param_converter", type, entries);
    auto converter = std::make_unique<DiscreteParamConverter>(title, context.mGenerator, id, type, std::move(entries));
    if (const auto* flag = element->first_attribute("signal_on_param_changed"))
        converter->mSignalOnParamChanged = ResolveBoolAttribute(XMLUtils::ValueOf(flag), XMLUtils::NameOf(element),
                                                                "signal_on_param_changed", context.mDoubleConstants);
    return converter;
}

int DiscreteParamConverter::CurrentStep() const
{
    return ActionLogic::StepIndexOf(GetParameterController(mParamId).GetNormalizedValue(), mItemCount);
}

void DiscreteParamConverter::OnParamChanged(std::uint32_t)
{
    if (mSignalOnParamChanged)
        Convert(CurrentStep());
}

void DiscreteParamConverter::onAllGUILoaded()
{
    OnParamChanged(mParamId);
}

void DiscreteParamConverter::SetParamStep(int index)
{
    if (const auto value = ActionLogic::StepValueOf(index, mItemCount))
        SetParamNormalizedValue(mParamId, true, *value);
}

} // namespace Quorvel::JuceQuorvelLib
