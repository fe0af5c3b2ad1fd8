#pragma once

#include "basictools/ui/BasicShared.h"

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quorvel::XMLUtils {

// One duplicate of a node expanded by its `replace` children: the alias values to bind and the
// element to build with them (a pointer into the caller's document).
struct AliasMapEntry
{
    std::map<std::string, std::string> aliases;
    rapidxml::xml_node<char>* node = nullptr;
};

// One value source of a `for` element: a numeric or letter range with a step, or a list.
struct XmlForSource
{
    std::string name;
    std::string from;
    std::string to;
    std::string current; // empty until the first step
    bool descending = false;
    bool inclusive = true;
    int inc = 1;
    bool numeric = true;
    std::vector<std::string> values; // list items; empty for a range
    std::size_t index = 0;
};

// The constants of one `with` element.
struct WithConstants
{
    std::vector<std::pair<std::string, std::string>> strings;
    std::vector<std::pair<std::string, double>> numbers;
    std::vector<std::pair<std::string, std::uint32_t>> colours;
};

// The duplicates of `node`: the node itself and each `group` child, once per value of their
// `replace` children's counters and items (once with no aliases when there is no `replace`).
std::vector<AliasMapEntry> ReplaceNodeGetListOfAliasMap(rapidxml::xml_node<char>* node, const BasicShared& shared);

// For each duplicate: binds its aliases (which must be declared string constants), optionally
// also as double constants, then calls `callback` with each child element tagged `childTag`
// (every child element when empty), `replace` children excepted.
void ForEachExpandedChild(rapidxml::xml_node<char>* node, BasicShared& shared, std::string_view childTag,
                          const std::function<void(rapidxml::xml_node<char>*)>& callback, bool setDoubleConstants);

// The value sources of a `for` element. A step below 1, or a range that its step does not land
// on the end of, throws instead of looping forever.
std::vector<XmlForSource> ParseForLoop(const rapidxml::xml_node<char>* forNode, BasicShared& shared);

// Moves a source to its next value and binds it; false, with its constants removed, when the
// source has ended.
bool ApplyForIteration(XmlForSource& source, BasicShared& shared, bool setDoubleConstants);

// Steps every source (all of them, even after one has ended) and answers whether all go on:
// the calling order of a `for` loop.
bool ApplyForIterations(std::vector<XmlForSource>& sources, BasicShared& shared, bool setDoubleConstants);

// Ends a source early: the next step removes its constants.
void MoveForSourceToEnd(XmlForSource& source);

void AddWithConstants(const WithConstants& withConstants, BasicShared& shared);
void RemoveWithConstants(const WithConstants& withConstants, BasicShared& shared);

} // namespace Quorvel::XMLUtils
