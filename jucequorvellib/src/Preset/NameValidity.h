#pragma once

// Checks of user-typed bank and preset names, with the messages the save dialog shows.

#include <string>

namespace Quorvel::JuceQuorvelLib {

enum NameValidity : int
{
    eNameValid = 0,
    eNameEmpty = 1,
    eNameBlankAtEnd = 2,
    eNameDotAtEnd = 3,
    eNameReserved = 4,
    eNameExists = 5,
    eNameNotAllowed = 6,
};

// In this order: empty, a reserved device name (upper-cased), a blank first or last, a dot first or
// last; otherwise eNameValid.
int CheckNameValidity(const std::string& name);
// "This <kind> name cannot be empty." and the like; the empty text for eNameValid.
std::string GetNameValidityMessage(const std::string& kind, int code);
// True when the name holds a path separator or a NUL, so it could not stay one file or folder name.
bool HoldsPathSeparator(const std::string& name);
// True when the name can be one file or folder name: no separator, not "." nor "..".
bool IsPlainFileName(const std::string& name);

} // namespace Quorvel::JuceQuorvelLib
