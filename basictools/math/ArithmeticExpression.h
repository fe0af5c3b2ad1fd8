#pragma once

#include "basictools/math/ConstantTables.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Quorvel {

// Evaluates the numeric and logical expressions of XML attributes in double precision, by
// recursive descent over the caller's text. Names are looked up in a constant table, written
// bare (W * 2) or, in newer GUI descriptions, as ${W}. An evaluation allocates nothing unless
// it throws; every malformed text throws CException with a caret under the fault.
class ArithmeticExpression
{
public:
    // The text is not copied: it must outlive the evaluation.
    explicit ArithmeticExpression(std::string_view text) : mText(text.data()), mLength(text.size()) {}

    double Evaluate(const DoubleConstants& constants);
    double EvaluateWithVariables(const ExpressionVariables& variables);

private:
    template <typename Table>
    friend class ExpressionParser;

    const char* mText;
    std::size_t mLength;
    std::size_t mPosition = 0;
};

// Reads a boolean XML value that may name a numeric constant (bare or as ${NAME}); the node
// and attribute texts only serve the error message.
bool ResolveBoolAttribute(std::string_view text, std::string_view node, std::string_view attribute,
                          const DoubleConstants& constants);

} // namespace Quorvel
