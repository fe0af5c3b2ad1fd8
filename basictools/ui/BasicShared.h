#pragma once

#include "basictools/math/ConstantTables.h"
#include "basictools/stlutils/ConstantReferences.h"

#include <cstdint>
#include <map>
#include <string>

namespace Quorvel {

class Signals;
class Slots;

// A 32-bit ARGB colour as the GUI descriptions write it.
using ColorConstants = std::map<std::string, std::uint32_t>;

// The state that the declarative builders (GUI, actions, controller-keyboard screens) share
// while they read a description: the named constants that XML values refer to, and the look-up
// of the components and actions that connections name.
class BasicShared
{
public:
    virtual ~BasicShared();

    // The signal or slot registry of a built component or action; throws when there is none.
    virtual Signals* FindSignals(const std::string& name) = 0;
    virtual Slots* FindSlots(const std::string& name) = 0;
    // The text resolved against the string constants (${NAME} references when the reference
    // syntax is on, plain names otherwise).
    virtual std::string SubstituteConstants(const std::string& text);

    StringConstants mStringConstants;
    ColorConstants mColorConstants;
    DoubleConstants mDoubleConstants;
    int mSyntaxVersion = 1;
    // Set by the builder when the description's syntax_version is above 1.
    bool mReferenceSyntax = false;
};

} // namespace Quorvel
