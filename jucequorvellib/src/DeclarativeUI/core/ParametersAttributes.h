#pragma once

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class BuildContext;
class UIBuilder;

// One resolved parameter attribute of a widget.
struct ParamAttribute
{
    std::string name;
    std::uint32_t id = 0xFFFFFFFFu;
    bool internal = false;
};

// What a widget creator hands to the widget's parameter binding: the main parameter, the
// further ids (with their labels while titles are used) and the tooltip settings.
struct ParamAttributesWithExpectedNames
{
    std::string name;
    std::uint32_t id = 0xFFFFFFFFu;
    bool internal = false;
    std::vector<std::uint32_t> ids;
    std::vector<std::string> expectedNames;
    bool tooltip = true;
    int tooltipPopup = 2; // 2: not given
    bool tooltipDescription = true;
    UIBuilder* generator = nullptr; // not owned
};

// The id of a parameter name: the context's resolver, then (names not strict) the name read as
// a decimal integer; kNoParameter when neither gives one. Strict names throw
// "Param id not found <name>".
std::uint32_t ResolveParamName(const std::string& title, BuildContext& context, const std::string& name, bool& internal);

// One attribute of the node resolved as a parameter; a missing attribute throws.
ParamAttribute GetParamAttribute(const rapidxml::xml_node<char>* node, const std::string& title,
                                 std::string_view attribute, BuildContext& context);

// The parameter attributes of a widget's node: multi-param ranges, multiple_params children (of
// its style and its own), the main attribute and the tooltip settings.
ParamAttributesWithExpectedNames ResolveParamAttribute(rapidxml::xml_node<char>* node, const std::string& title,
                                                       BuildContext& context, std::string_view mainAttribute = "param");

// Appends the multiple_params declarations below the node's style and below the node itself.
void AddMultipleParameterNodes(rapidxml::xml_node<char>* node, const std::string& title, BuildContext& context,
                               std::vector<std::uint32_t>& ids, std::vector<std::string>& expectedNames);

// Reads one child of a widget's parameter list into the two lists: a "multiple_params" entry,
// or a "params" group read through AddMultipleParameterNodes. `checkDuplicates` is on for the
// node's own children; `startCount` is the number of titles when the pass began.
class ReadParameterChildNode
{
public:
    ReadParameterChildNode(const std::string& title, BuildContext& context, std::vector<std::uint32_t>& ids,
                           std::vector<std::string>& titles, bool checkDuplicates)
        : mTitle(title), mContext(context), mIds(ids), mTitles(titles), mCheckDuplicates(checkDuplicates),
          mStartCount(titles.size())
    {
    }

    void operator()(rapidxml::xml_node<char>* child) const;

private:
    const std::string& mTitle;
    BuildContext& mContext;
    std::vector<std::uint32_t>& mIds;
    std::vector<std::string>& mTitles;
    bool mCheckDuplicates;
    std::size_t mStartCount;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
