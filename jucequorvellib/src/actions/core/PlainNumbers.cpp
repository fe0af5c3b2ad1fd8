#include "jucequorvellib/src/actions/core/PlainNumbers.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

int ReadIntegerPrefix(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0)
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

double ReadNumberPrefix(std::string_view text)
{
    const std::string copy(text); // strtod needs a terminated text
    return std::strtod(copy.c_str(), nullptr);
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
