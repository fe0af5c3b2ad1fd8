#pragma once

#include <rapidxml/rapidxml.hpp>

#include <chrono>
#include <utility>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class BuildContext;

// Reads a `constants` element (null: none) into the context's store, after the predefined
// names when `addPredefined` (the main description and the files of predef-xml-file and
// template-xml-file). Answers false when a child of an unknown kind was logged and skipped, and
// the time spent (also added to the context's constants time). Errors throw CException.
std::pair<bool, std::chrono::microseconds> BuildConstantsAndMacrosNode(BuildContext& context,
                                                                       rapidxml::xml_node<char>* node,
                                                                       bool addPredefined);

// Sets the predefined numbers and the product name (the first steps of the above).
void AddPredefinedConstants(BuildContext& context);

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
