#include "basictools/math/ArithmeticExpression.h"

#include "basictools/CException.h"
#include "basictools/xml/xml_tools.h"

#include <cmath>
#include <string>

namespace Quorvel {

namespace {

constexpr const char* kSource = "basictools/math/ArithmeticExpression";

bool IsNameDelimiter(char c)
{
    switch (c) {
    case ' ': case '!': case '$': case '%': case '&': case '(': case ')': case '*': case '+':
    case '-': case '/': case '<': case '=': case '>': case '\\': case '{': case '|':
        return true;
    default:
        return false;
    }
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

const double* Find(const DoubleConstants& table, std::string_view name)
{
    const auto found = table.find(name);
    return found == table.end() ? nullptr : &found->second;
}

const double* Find(const ExpressionVariables& table, std::string_view name)
{
    const auto found = table.find(name);
    return found == table.end() ? nullptr : &found->second;
}

} // namespace

// The grammar, lowest precedence first: or, and, equality, relational, additive,
// multiplicative (* / % \ ^ m M share one level), unary, primary. Spaces are skipped before
// every character the parser looks at, even inside numbers and operators.
template <typename Table>
class ExpressionParser
{
public:
    ExpressionParser(ArithmeticExpression& expression, const Table& table)
        : mText(expression.mText), mLength(expression.mLength), mPos(expression.mPosition), mTable(table)
    {
    }

    double Run()
    {
        mPos = 0;
        const double value = Or();
        SkipSpaces();
        if (mPos < mLength)
            Fail("Unknown character or missing operator", mPos);
        return value;
    }

private:
    [[noreturn]] void Fail(const std::string& message, std::size_t at) const
    {
        std::string text = message;
        text += " in expression:\n";
        text.append(mText, mLength);
        text += '\n';
        text.append(at, ' ');
        text += "^\n";
        throw CException(text, kSource, __LINE__);
    }

    void SkipSpaces()
    {
        while (mPos < mLength && mText[mPos] == ' ')
            ++mPos;
    }

    // The next non-space character, or 0 at the end of the text.
    char Peek()
    {
        SkipSpaces();
        return mPos < mLength ? mText[mPos] : '\0';
    }

    bool AtEnd()
    {
        SkipSpaces();
        return mPos >= mLength;
    }

    // Matches the rest of a multi-character operator whose first character is at mPos.
    void Expect(std::string_view rest, std::string_view op)
    {
        const std::size_t start = mPos;
        ++mPos;
        for (const char wanted : rest) {
            SkipSpaces();
            if (mPos >= mLength || mText[mPos] != wanted) {
                std::string message = "Unknown operator '";
                message.append(mText + start, mPos - start);
                message += "', did you mean '";
                message += op;
                message += "' ?";
                Fail(message, mPos);
            }
            ++mPos;
        }
    }

    static double Truth(bool b) { return b ? 1.0 : 0.0; }

    double Or()
    {
        double value = And();
        for (;;) {
            const char c = Peek();
            if (AtEnd())
                return value;
            if (c == '|')
                Expect("|", "||");
            else if (c == 'o')
                Expect("r", "or");
            else
                return value;
            const double right = And();
            value = Truth(value != 0.0 || right != 0.0);
        }
    }

    double And()
    {
        double value = Equality();
        for (;;) {
            if (AtEnd())
                return value;
            const char c = Peek();
            if (c == '&')
                Expect("&", "&&");
            else if (c == 'a')
                Expect("nd", "and");
            else
                return value;
            const double right = Equality();
            value = Truth(value != 0.0 && right != 0.0);
        }
    }

    double Equality()
    {
        double value = Relational();
        for (;;) {
            if (AtEnd())
                return value;
            const char c = Peek();
            bool equal = true;
            if (c == '=')
                Expect("=", "==");
            else if (c == 'e')
                Expect("q", "eq");
            else if (c == '!')
                Expect("=", "!="), equal = false;
            else if (c == 'n')
                Expect("e", "ne"), equal = false;
            else
                return value;
            const double right = Relational();
            value = Truth(equal ? value == right : value != right);
        }
    }

    enum class Relation { Less, LessEqual, Greater, GreaterEqual };

    double Relational()
    {
        double value = Additive();
        for (;;) {
            if (AtEnd())
                return value;
            const char c = Peek();
            Relation relation;
            if (c == '<' || c == '>') {
                ++mPos;
                const bool orEqual = Peek() == '=';
                if (orEqual)
                    ++mPos;
                relation = c == '<' ? (orEqual ? Relation::LessEqual : Relation::Less)
                                    : (orEqual ? Relation::GreaterEqual : Relation::Greater);
            } else if (c == 'l' || c == 'g') {
                const std::size_t letter = mPos;
                ++mPos;
                const char next = Peek();
                if (next != 't' && next != 'e') {
                    std::string message = "Unknown operator '";
                    message += c;
                    if (mPos < mLength)
                        message += next;
                    message += c == 'l' ? "', did you mean 'lt' or 'le' ?" : "', did you mean 'gt' or 'ge' ?";
                    Fail(message, mPos < mLength ? mPos : letter + 1);
                }
                ++mPos;
                if (c == 'l')
                    relation = next == 't' ? Relation::Less : Relation::LessEqual;
                else
                    relation = next == 't' ? Relation::Greater : Relation::GreaterEqual;
            } else {
                return value;
            }
            const double right = Additive();
            switch (relation) {
            case Relation::Less: value = Truth(value < right); break;
            case Relation::LessEqual: value = Truth(value <= right); break;
            case Relation::Greater: value = Truth(value > right); break;
            case Relation::GreaterEqual: value = Truth(value >= right); break;
            }
        }
    }

    double Additive()
    {
        double value = Multiplicative();
        for (;;) {
            if (AtEnd())
                return value;
            const char c = Peek();
            if (c != '+' && c != '-')
                return value;
            ++mPos;
            const double right = Multiplicative();
            value = c == '+' ? value + right : value - right;
        }
    }

    double Multiplicative()
    {
        double value = Unary();
        for (;;) {
            if (AtEnd())
                return value;
            const char c = Peek();
            switch (c) {
            case '*': case '/': case '%': case '\\': case '^': case 'm': case 'M':
                break;
            default:
                return value;
            }
            ++mPos;
            const double right = Unary();
            switch (c) {
            case '*': value = value * right; break;
            case '/': value = value / right; break;
            case '%': value = std::fmod(value, right); break;
            case '\\': value = std::floor(value / right); break;
            case '^': value = std::pow(value, right); break;
            case 'm': value = right < value ? right : value; break;
            default: value = right > value ? right : value; break;
            }
        }
    }

    double Unary()
    {
        const char c = Peek();
        if (mPos < mLength) {
            if (c == '+') {
                ++mPos;
                return Unary();
            }
            if (c == '-') {
                ++mPos;
                return -Unary();
            }
            if (c == '!') {
                ++mPos;
                return Truth(Unary() == 0.0);
            }
        }
        return Primary();
    }

    double Number()
    {
        double value = 0.0;
        while (mPos < mLength && IsDigit(Peek()))
            value = value * 10.0 + (mText[mPos++] - '0');
        if (Peek() == '.' && mPos < mLength) {
            ++mPos;
            double weight = 0.1;
            while (mPos < mLength && IsDigit(Peek())) {
                value += (mText[mPos++] - '0') * weight;
                weight *= 0.1;
            }
        }
        return value;
    }

    double Primary()
    {
        if (AtEnd())
            Fail("Unexpected end", mLength);
        const char c = mText[mPos];
        if (IsDigit(c) || c == '.')
            return Number();
        if (c == '(') {
            ++mPos;
            const double value = Or();
            if (Peek() != ')' || mPos >= mLength)
                Fail("Mismatched parentheses", mPos);
            ++mPos;
            return value;
        }
        const std::string_view rest(mText + mPos, mLength - mPos);
        if (rest.substr(0, 6) == "count(") {
            const std::size_t open = mPos + 6;
            const std::size_t close = rest.find(')', 6);
            if (close == std::string_view::npos)
                Fail("Mismatched parentheses for count().", open);
            const std::string_view inside = rest.substr(6, close - 6);
            std::size_t commas = 0;
            for (const char ch : inside)
                commas += ch == ',';
            mPos += close + 1;
            return inside.empty() ? 0.0 : static_cast<double>(commas + 1);
        }
        return Name();
    }

    double Name()
    {
        const std::size_t start = mPos;
        std::string_view name;
        const std::string_view rest(mText + mPos, mLength - mPos);
        if (rest.substr(0, 2) == "${") {
            const std::size_t close = rest.find('}', 2);
            if (close == std::string_view::npos) {
                name = rest.substr(2);
                mPos += 2;
            } else {
                name = rest.substr(2, close - 2);
                mPos += close + 1;
            }
        } else {
            while (mPos < mLength) {
                const char ch = mText[mPos];
                if (ch == '$' || ch == '{') {
                    const std::string_view tail(mText + mPos, mLength - mPos);
                    const std::size_t close = tail.find('}', 1);
                    mPos += close == std::string_view::npos ? 1 : close + 1;
                } else if (IsNameDelimiter(ch)) {
                    break;
                } else {
                    ++mPos;
                }
            }
            name = std::string_view(mText + start, mPos - start);
            if (name.empty())
                Fail("Missing operand", start);
        }
        const double* value = Find(mTable, name);
        if (value == nullptr)
            Fail("Unknown constant: " + std::string(name), start);
        return *value;
    }

    const char* mText;
    std::size_t mLength;
    std::size_t& mPos;
    const Table& mTable;
};

double ArithmeticExpression::Evaluate(const DoubleConstants& constants)
{
    return ExpressionParser<DoubleConstants>(*this, constants).Run();
}

double ArithmeticExpression::EvaluateWithVariables(const ExpressionVariables& variables)
{
    return ExpressionParser<ExpressionVariables>(*this, variables).Run();
}

bool ResolveBoolAttribute(std::string_view text, std::string_view node, std::string_view attribute,
                          const DoubleConstants& constants)
{
    std::string_view key = text;
    if (key.size() >= 3 && key.substr(0, 2) == "${" && key.back() == '}')
        key = key.substr(2, key.size() - 3);
    const auto found = constants.find(key);
    if (found != constants.end()) {
        const double value = found->second;
        // A value with no integer form (NaN, infinities, huge) is reported as it is.
        const std::string asText = std::isfinite(value) && std::fabs(value) < 9.0e18
                                       ? std::to_string(std::llround(value))
                                       : std::to_string(value);
        return xml_tools::ParseBool(asText, node, attribute);
    }
    return xml_tools::ParseBool(text, node, attribute);
}

} // namespace Quorvel
