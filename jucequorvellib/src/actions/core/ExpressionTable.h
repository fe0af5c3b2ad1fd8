#pragma once

#include "basictools/math/ConstantTables.h"
#include "basictools/stlutils/ConstantReferences.h"

#include <string>
#include <string_view>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// What an attribute of an expression node declares, by the marker its value holds.
enum class VariableForm
{
    Constant,
    NormVal,
    MappedVal,
    DataVal,
    ExprVal,
};

struct ClassifiedValue
{
    VariableForm form = VariableForm::Constant;
    // The parameter or expression the marker names.
    std::string name;
};

// Finds the markers "normVal(", "mappedVal(", "dataVal(" (text expressions only) and
// "exprVal(", in that priority, anywhere in the value; the name runs to the value's first ")".
// A value without a closing parenthesis after its marker is a constant.
ClassifiedValue ClassifyVariableValue(std::string_view value, bool textExpression);

// The current value of every variable of one expression: numbers for numeric expressions,
// texts for text expressions, where numbers are written as text (doubles with six decimals).
// Each setter says whether the value changed.
class ExpressionTable
{
public:
    explicit ExpressionTable(bool textMode) : mTextMode(textMode) {}

    bool IsTextMode() const { return mTextMode; }
    bool SetText(const std::string& name, const std::string& text);
    bool SetDouble(const std::string& name, double value);
    bool SetInt(const std::string& name, int value);

    // The formula over the numbers; a variable is written bare or as a reference. Throws
    // CException for a malformed formula or an unknown name.
    double EvaluateNumber(std::string_view formula) const;
    // The formula with every reference replaced by its text; an unknown name throws.
    std::string EvaluateText(std::string_view formula) const;

    DoubleConstants& Numbers() { return mNumbers; }
    StringConstants& Texts() { return mTexts; }
    const DoubleConstants& Numbers() const { return mNumbers; }
    const StringConstants& Texts() const { return mTexts; }

private:
    bool mTextMode;
    DoubleConstants mNumbers;
    StringConstants mTexts;
};

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
