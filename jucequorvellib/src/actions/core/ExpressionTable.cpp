#include "jucequorvellib/src/actions/core/ExpressionTable.h"

#include "basictools/math/ArithmeticExpression.h"

#include <array>
#include <cstdio>
#include <utility>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

ClassifiedValue ClassifyVariableValue(std::string_view value, bool textExpression)
{
    static constexpr std::array<std::pair<std::string_view, VariableForm>, 4> kMarkers{{
        {"normVal(", VariableForm::NormVal},
        {"mappedVal(", VariableForm::MappedVal},
        {"dataVal(", VariableForm::DataVal},
        {"exprVal(", VariableForm::ExprVal},
    }};
    const std::size_t close = value.find(')');
    if (close == std::string_view::npos)
        return {};
    for (const auto& [marker, form] : kMarkers) {
        if (form == VariableForm::DataVal && !textExpression)
            continue;
        const std::size_t at = value.find(marker);
        if (at == std::string_view::npos)
            continue;
        const std::size_t start = at + marker.size();
        // A ")" before the marker's own parenthesis closes nothing of it.
        if (close < start)
            return {};
        return {form, std::string(value.substr(start, close - start))};
    }
    return {};
}

bool ExpressionTable::SetText(const std::string& name, const std::string& text)
{
    std::string& entry = mTexts[name];
    if (entry == text)
        return false;
    entry = text;
    return true;
}

bool ExpressionTable::SetDouble(const std::string& name, double value)
{
    if (mTextMode) {
        char text[64];
        std::snprintf(text, sizeof text, "%.6f", value);
        return SetText(name, text);
    }
    auto [entry, inserted] = mNumbers.try_emplace(name, 0.0);
    if (!inserted && entry->second == value)
        return false;
    if (inserted && value == 0.0)
        return false;
    entry.value() = value;
    return true;
}

bool ExpressionTable::SetInt(const std::string& name, int value)
{
    if (mTextMode)
        return SetText(name, std::to_string(value));
    return SetDouble(name, static_cast<double>(value));
}

double ExpressionTable::EvaluateNumber(std::string_view formula) const
{
    return ArithmeticExpression(formula).Evaluate(mNumbers);
}

std::string ExpressionTable::EvaluateText(std::string_view formula) const
{
    return ReplaceConstantReferences(formula, mTexts);
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
