#include "jucequorvellib/src/actions/Expression.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quorvel::JuceQuorvelLib {

namespace {

using XmlNode = rapidxml::xml_node<char>;

// Expressions alive, and how deep evaluations reach into each other now: a chain can hold each
// expression once, so a deeper one is a fault that must not recurse further.
std::size_t gLiveExpressions = 0;
std::size_t gEvaluationDepth = 0;

Expression::ResultType ParseType(const std::string& text)
{
    if (text == "bool")
        return Expression::ResultType::Bool;
    if (text == "int")
        return Expression::ResultType::Int;
    if (text == "double")
        return Expression::ResultType::Double;
    if (text == "string")
        return Expression::ResultType::String;
    throw CException("[Expression] Invalid type " + text, "operator()", __LINE__);
}

int Truncated(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double clamped = std::clamp(std::trunc(value), static_cast<double>(std::numeric_limits<int>::min()),
                                      static_cast<double>(std::numeric_limits<int>::max()));
    return static_cast<int>(clamped);
}

bool IsReserved(std::string_view name)
{
    return name == "type" || name == "evaluate-on-change" || name == "evaluate" || name == "title" || name == "dest" ||
           name == "slot";
}

} // namespace

std::unique_ptr<Expression> Expression::Create(const void* node, const std::string& title,
                                               DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const auto resolve = [&](std::string_view text) {
        return context.mReferenceSyntax ? ReplaceConstantReferences(text, context.mStringConstants)
                                        : ResolveConstant(text, context.mStringConstants);
    };
    const auto* evaluate = element->first_attribute("evaluate");
    RequireAttribute(evaluate, "jucequorvellib/src/Utils/XMLUtils", __LINE__, "evaluate");
    const auto* typeAttribute = element->first_attribute("type");
    RequireAttribute(typeAttribute, "jucequorvellib/src/Utils/XMLUtils", __LINE__, "type");
    // The formula keeps references to its own variables: only known constants are replaced.
    std::string formula = context.mReferenceSyntax
                              ? ReplaceKnownConstantReferences(XMLUtils::ValueOf(evaluate), context.mStringConstants)
                              : ResolveConstant(XMLUtils::ValueOf(evaluate), context.mStringConstants);
    const ResultType type = ParseType(resolve(XMLUtils::ValueOf(typeAttribute)));
    const bool text = type == ResultType::String;

    std::vector<ParamVariable> parameters;
    std::vector<std::pair<std::string, ValueSignaled>> values;
    std::vector<std::pair<std::string, std::string>> references;
    const auto findValue = [&](const std::string& name) {
        return std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
    };
    for (const auto* attribute = element->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute()) {
        const std::string name(XMLUtils::NameOf(attribute));
        if (IsReserved(name))
            continue;
        const std::string value = resolve(XMLUtils::ValueOf(attribute));
        const ActionLogic::ClassifiedValue form = ActionLogic::ClassifyVariableValue(value, text);
        switch (form.form) {
        case ActionLogic::VariableForm::NormVal:
        case ActionLogic::VariableForm::MappedVal:
        case ActionLogic::VariableForm::DataVal: {
            bool internal = false;
            const std::uint32_t id = DeclarativeUI::ResolveParamName(title, context, form.name, internal);
            if (id == DeclarativeUI::kNoParameter)
                throw CException("[Expression] Unknown parameter in attribute" + value, "operator()", __LINE__);
            const ParamType kind = form.form == ActionLogic::VariableForm::NormVal   ? ParamType::NormVal
                                   : form.form == ActionLogic::VariableForm::DataVal ? ParamType::DataVal
                                                                                      : ParamType::MappedVal;
            const auto existing = std::find_if(parameters.begin(), parameters.end(),
                                               [&](const ParamVariable& p) { return p.name == name; });
            if (existing != parameters.end())
                *existing = ParamVariable{name, id, kind};
            else
                parameters.push_back(ParamVariable{name, id, kind});
            break;
        }
        case ActionLogic::VariableForm::ExprVal:
            references.emplace_back(form.name, name);
            break;
        case ActionLogic::VariableForm::Constant: {
            if (findValue(name) != values.end())
                QUORVEL_THROW("attribute " + name + " is defined several times");
            ValueSignaled variable;
            if (text) {
                variable.text = value;
                variable.type = ResultType::String;
            } else {
                variable.value = ArithmeticExpression(value).Evaluate(context.mDoubleConstants);
                variable.type = ResultType::Int;
            }
            values.emplace_back(name, std::move(variable));
            break;
        }
        }
    }

    DeclarativeUI::UIBuilderUtils::PreprocessNode(
        element, context, "",
        [&](XmlNode* child) {
            const std::string name(XMLUtils::NameOf(child));
            const auto read = [&](const char* attribute) -> std::optional<std::string> {
                const auto* found = child->first_attribute(attribute);
                if (found == nullptr)
                    return std::nullopt;
                return resolve(XMLUtils::ValueOf(found));
            };
            ValueSignaled variable;
            variable.type = text ? ResultType::String : ResultType::Int;
            if (const auto kind = read("type"))
                variable.type = ParseType(*kind);
            if (const auto fallback = read("default")) {
                if (text)
                    variable.text = *fallback;
                else
                    variable.value = ArithmeticExpression(*fallback).Evaluate(context.mDoubleConstants);
            }
            variable.src = read("src").value_or("");
            variable.signal = read("signal").value_or("");
            if (findValue(name) != values.end())
                QUORVEL_THROW("Argument " + name + " is already defined. Remove it from the standard value attributes");
            values.emplace_back(name, std::move(variable));
        },
        0);

    auto expression = std::make_unique<Expression>(title, context, lookup, std::move(formula), type,
                                                   std::move(parameters), std::move(values), std::move(references));
    if (const auto* onChange = element->first_attribute("evaluate-on-change"))
        expression->mEvaluateOnChange =
            xml_tools::ParseBool(XMLUtils::ValueOf(onChange), XMLUtils::NameOf(element), "evaluate-on-change");
    if (element->first_attribute("dest") != nullptr || element->first_attribute("slot") != nullptr) {
        std::string slotName;
        std::string destName;
        Slots* target = XMLUtils::GetSlotConnector(context, element, slotName, destName);
        if (target == nullptr || !SignalConnector(*expression, *target).CheckConnection("Result", slotName))
            QUORVEL_THROW("Cannot connect expression (" + title + ") to slot " + slotName + " for component (" +
                          destName + ")");
    }
    return expression;
}

Expression::Expression(const std::string& title, DeclarativeUI::BuildContext& context, IActionLookup& lookup,
                       std::string formula, ResultType type, std::vector<ParamVariable> parameters,
                       std::vector<std::pair<std::string, ValueSignaled>> values,
                       std::vector<std::pair<std::string, std::string>> references)
    : ISmartComponentListener(title),
      IViewControlled(context.mGenerator, [&] {
          std::vector<std::uint32_t> ids;
          for (const ParamVariable& p : parameters)
              if (std::find(ids.begin(), ids.end(), p.id) == ids.end())
                  ids.push_back(p.id);
          return ids;
      }()),
      mContext(context), mLookup(lookup), mFormula(std::move(formula)), mResultType(type),
      mParameters(std::move(parameters)), mValues(std::move(values)), mTable(type == ResultType::String),
      mReferences(std::move(references))
{
    // Before the expression counts itself: a throw here skips its destructor.
    for (const ParamVariable& p : mParameters) {
        const bool isData = GetParameterController(p.id).IsData();
        if (p.type == ParamType::DataVal && !isData)
            throw CException("[Expression] Parameter " + p.name + " has been defined as a data but is not actually a data.",
                             "Expression", __LINE__);
        if (p.type != ParamType::DataVal && isData)
            throw CException("[Expression] Parameter " + p.name + " has been not defined as a data but is actually a data.",
                             "Expression", __LINE__);
    }
    ++gLiveExpressions;
    const bool text = mTable.IsTextMode();
    switch (mResultType) {
    case ResultType::Bool:
    case ResultType::Int:
        RegisterSignal("Result", e_void_int, &mIntResult);
        break;
    case ResultType::Double:
        RegisterSignal("Result", e_void_double, &mDoubleResult);
        break;
    case ResultType::String:
        RegisterSignal("Result", e_void_string, &mStringResult);
        break;
    }
    if (text)
        mTable.Texts() = context.mStringConstants;
    else
        mTable.Numbers() = context.mDoubleConstants;
    for (const auto& [name, variable] : mValues) {
        if (variable.type == ResultType::String)
            mTable.SetText(name, variable.text);
        else
            mTable.SetDouble(name, variable.value);
        const std::string key = name;
        RegisterSlot<void(int)>("SetInt_" + key, e_void_int,
                                [this, key](int value) { EvaluateIfChanged(mTable.SetInt(key, value)); });
        RegisterSlot<void(double)>("SetDouble_" + key, e_void_double,
                                   [this, key](double value) { EvaluateIfChanged(mTable.SetDouble(key, value)); });
        if (text)
            RegisterSlot<void(const std::string&)>(
                "SetString_" + key, e_void_string,
                [this, key](const std::string& value) { EvaluateIfChanged(mTable.SetText(key, value)); });
    }
    RegisterSlot<void()>("Evaluate", e_void_void, [this] { Evaluate(); });
    for (const ParamVariable& p : mParameters)
        mTable.SetDouble(p.name, 0.0);
    if (text)
        for (const ParamVariable& p : mParameters)
            mTable.SetText(p.name, "0.000000");
    CreateSignalConnection(false);
}

Expression::~Expression()
{
    --gLiveExpressions;
    // The expressions are destroyed one by one with the GUI: none may reach this one afterwards.
    for (Expression* source : mSources)
        std::erase_if(source->mDependents, [this](const auto& d) { return d.first == this; });
    for (const auto& [dependent, name] : mDependents)
        std::erase(dependent->mSources, this);
}

void Expression::CreateSignalConnection(bool mustFind)
{
    auto& variables = mustFind ? mPending : mValues;
    for (const auto& [name, variable] : variables) {
        if (variable.src.empty() || variable.signal.empty())
            continue;
        Signals* source = mLookup.FindComponent(variable.src);
        if (source == nullptr) {
            ISmartComponentListener* action = mLookup.FindAction(variable.src);
            if (action == nullptr) {
                if (!mustFind) {
                    mPending.emplace_back(name, variable);
                    continue;
                }
                throw CException("[Expression] no component nor action found under the name " + variable.src,
                                 "CreateSignalConnection", __LINE__);
            }
            source = dynamic_cast<Signals*>(action);
            if (source == nullptr)
                throw CException("[Expression] Action  " + variable.src + " does not send signals",
                                 "CreateSignalConnection", __LINE__);
        }
        std::string slot;
        switch (variable.type) {
        case ResultType::Int:
            slot = "SetInt_" + name;
            break;
        case ResultType::Double:
            slot = "SetDouble_" + name;
            break;
        case ResultType::String:
            slot = "SetString_" + name;
            break;
        case ResultType::Bool:
            // Bool results travel on the int signature: a bool variable takes them there.
            slot = "SetInt_" + name;
            break;
        }
        if (!SignalConnector(*source, *this).CheckConnection(variable.signal, slot))
            throw CException("[Expression] Cannot connect signal " + variable.signal + " from source " + variable.src,
                             "CreateSignalConnection", __LINE__);
    }
    if (mustFind)
        mPending.clear();
}

void Expression::onAllGUILoaded()
{
    for (const ParamVariable& variable : mParameters)
        UpdateParameterVariable(variable);
    for (const auto& [title, name] : mReferences) {
        ISmartComponentListener* action = mLookup.FindAction(title);
        if (action == nullptr)
            throw CException("[Expression] Expression " + title + " not found", "onAllGUILoaded", __LINE__);
        auto* source = dynamic_cast<Expression*>(action);
        if (source == nullptr)
            throw CException("[Expression] ISmartComponentListener " + title + " is not an expression",
                             "onAllGUILoaded", __LINE__);
        source->mDependents.emplace_back(this, name);
        mSources.push_back(source);
        if (source->mEvaluateOnChange)
            source->Evaluate();
    }
    CreateSignalConnection(true);
    if (mEvaluateOnChange)
        Evaluate();
}

void Expression::UpdateParameterVariable(const ParamVariable& variable)
{
    const auto& controller = GetParameterController(variable.id);
    const bool text = mTable.IsTextMode();
    switch (variable.type) {
    case ParamType::NormVal:
        mTable.SetDouble(variable.name, controller.GetNormalizedValue());
        break;
    case ParamType::DataVal: {
        const auto bytes = controller.GetDataValue();
        std::string value(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Data values are zero-padded buffers: the text ends at the first zero.
        value.resize(std::min(value.size(), value.find('\0')));
        mTable.SetText(variable.name, value);
        break;
    }
    case ParamType::MappedVal:
        if (text)
            mTable.SetText(variable.name, controller.GetValueText());
        else if (controller.IsStepped())
            mTable.SetInt(variable.name, controller.GetItemIndex());
        else
            mTable.SetDouble(variable.name, static_cast<double>(controller.GetPlainValue()));
        break;
    }
}

void Expression::OnParamChanged(std::uint32_t id)
{
    for (const ParamVariable& variable : mParameters)
        if (variable.id == id || id == DeclarativeUI::kNoParamId)
            UpdateParameterVariable(variable);
    if (mEvaluateOnChange)
        Evaluate();
}

void Expression::EvaluateIfChanged(bool changed)
{
    if (changed && mEvaluateOnChange)
        Evaluate();
}

void Expression::ReceiveNumber(const std::string& name, double value, bool asDouble)
{
    EvaluateIfChanged(asDouble ? mTable.SetDouble(name, value) : mTable.SetInt(name, Truncated(value)));
}

void Expression::ReceiveText(const std::string& name, const std::string& text)
{
    EvaluateIfChanged(mTable.SetText(name, text));
}

void Expression::Evaluate()
{
    // An expression reached again through its own result would recurse without bound when the
    // values never settle: the inner call is dropped, the outer one finishes.
    if (mEvaluating)
        return;
    if (gEvaluationDepth > gLiveExpressions) {
        QUORVEL_LOG("gui", CLog::kError, "[Expression]", mName, " evaluation chain deeper than the expressions: stopped");
        return;
    }
    struct Guard
    {
        bool& evaluating;
        Guard(bool& flag) : evaluating(flag)
        {
            evaluating = true;
            ++gEvaluationDepth;
        }
        ~Guard()
        {
            --gEvaluationDepth;
            evaluating = false;
        }
    } guard(mEvaluating);
    try {
        if (mTable.IsTextMode()) {
            const std::string result = mTable.EvaluateText(mFormula);
            mStringResult(result);
            for (const auto& [dependent, name] : mDependents)
                dependent->ReceiveText(name, result);
        } else {
            const double result = mTable.EvaluateNumber(mFormula);
            if (mResultType == ResultType::Bool)
                mIntResult(result > 0.0 ? 1 : 0);
            else if (mResultType == ResultType::Int)
                mIntResult(Truncated(result));
            else
                mDoubleResult(result);
            for (const auto& [dependent, name] : mDependents)
                dependent->ReceiveNumber(name, result, mResultType == ResultType::Double);
        }
    } catch (const CException& error) {
        CLog::Instance()->Log("gui", CLog::kError, "[Expression]", mName, "Failed to evaluate expression ", mFormula,
                              ". Error returned: ", error.what());
    }
}

} // namespace Quorvel::JuceQuorvelLib
