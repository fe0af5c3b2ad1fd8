#pragma once

#include "basictools/ui/XmlNodeExpansion.h"
#include "jucequorvellib/src/Utils/AColour.h"

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class BuildContext;

namespace UIBuilderUtils {

using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;
using NodeHandler = std::function<void(XmlNode*)>;

// Bits of the walker's flags; they pass unchanged into nested expansions.
enum PreprocessFlags : int
{
    kNumericLoopValues = 1, // loop and array values that are numbers are also double constants
    kTimeArrays = 2,        // titled `for` and `array` expansions are timed (category "timing")
    kRefuseArrays = 4,      // `array`, `replace` and `group` are refused
};

// The one expansion path of every list of child elements: interprets `for`, `if`, `with`,
// `array`, `replace`/`group`, template calls ("template:ID") and `message`, and calls `handler`
// for every other child (only those tagged `filter` when it is not empty), as often as the
// structure asks. Loop and `with` names are constants of the context while the handler runs.
void PreprocessNode(XmlNode* element, BuildContext& context, std::string_view filter, const NodeHandler& handler,
                    int flags);

// The names of one `with` element (src, src2, src3... with string/double/color n).
XMLUtils::WithConstants ParseWithNode(const XmlNode* element, BuildContext& context);

// The style named by a component's `predefined-style` attribute (resolved against the
// constants; FindStyle takes the raw value). Null for a null attribute; an unknown name throws
// "Style <name> not existing".
XmlNode* GetStyleNode(BuildContext& context, const XmlAttribute* attribute);
XmlNode* FindStyle(const XmlAttribute* attribute, const BuildContext& context);
// The style of a component's element (its `predefined-style` attribute); null without one.
XmlNode* GetStyleOf(BuildContext& context, const XmlNode* element);

// A list attribute (element first, then style), resolved and split at any of `separators`;
// empty pieces are dropped.
std::vector<std::string> GetAttributeList(BuildContext& context, std::string_view name, const XmlNode* element,
                                          const XmlNode* style, std::string_view separators);
std::vector<Argb> GetColourListAttribute(BuildContext& context, std::string_view name, const XmlNode* element,
                                         const XmlNode* style, std::string_view separators);

} // namespace UIBuilderUtils
} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
