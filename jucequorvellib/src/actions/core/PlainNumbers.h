#pragma once

#include <string_view>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// The integer at the start of a text, as the C library reads it: blanks skipped, an optional
// sign, decimal digits up to the first other character; 0 without digits. Values beyond the
// int range saturate instead of wrapping.
int ReadIntegerPrefix(std::string_view text);

// The decimal number at the start of a text (blanks skipped; 0 when there is none).
double ReadNumberPrefix(std::string_view text);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
