#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

using XMLUtils::NameOf;
using XMLUtils::ValueOf;

constexpr const char* kSource = "jucequorvellib/src/DeclarativeUI/ParametersAttributes";

using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;

// What atoi reads: leading blanks, a sign, leading digits; 0 when there are none.
int LeadingInt(std::string_view text)
{
    return std::atoi(std::string(text).c_str());
}

bool InternalFlag(const XmlNode* node)
{
    const XmlAttribute* internal = node->first_attribute("internal");
    return internal != nullptr && LeadingInt(ValueOf(internal)) > 0;
}

ParamAttribute ResolveAttribute(const XmlAttribute* attribute, const XmlNode* node, const std::string& title,
                                BuildContext& context)
{
    ParamAttribute result;
    result.name = context.SubstituteConstants(std::string(ValueOf(attribute)));
    result.internal = InternalFlag(node);
    result.id = ResolveParamName(title, context, result.name, result.internal);
    return result;
}

// One end of a multi-param range: required, and bounded by the parameter count before any
// iteration, so a huge range from the description cannot loop for billions of steps.
std::uint32_t RangeBound(const char* name, const XmlNode* node, const std::string& title, BuildContext& context)
{
    RequireAttribute(node->first_attribute(name), kSource, __LINE__, name);
    return RequireBoundedAttribute(name, node, nullptr, context.mDoubleConstants, context.mParameterCount, title);
}

} // namespace

std::uint32_t ResolveParamName(const std::string& title, BuildContext& context, const std::string& name, bool& internal)
{
    const std::uint32_t id = context.mResolveParameterId ? context.mResolveParameterId(title, name, internal) : kNoParameter;
    if (id != kNoParameter)
        return id;
    if (context.mStrictParameterNames)
        throw CException("Param id not found " + name, kSource, __LINE__);
    try {
        return static_cast<std::uint32_t>(std::stoi(name));
    } catch (const std::invalid_argument&) {
        return kNoParameter;
    } catch (const std::out_of_range&) {
        return kNoParameter;
    }
}

ParamAttribute GetParamAttribute(const XmlNode* node, const std::string& title, std::string_view attribute,
                                 BuildContext& context)
{
    const XmlAttribute* found = node->first_attribute(attribute.data(), attribute.size());
    if (found == nullptr)
        throw CException("No parameter attribute for node " + title, kSource, __LINE__);
    return ResolveAttribute(found, node, title, context);
}

ParamAttributesWithExpectedNames ResolveParamAttribute(XmlNode* node, const std::string& title, BuildContext& context,
                                                       std::string_view mainAttribute)
{
    ParamAttributesWithExpectedNames result;
    result.generator = context.mGenerator;

    if (node->first_attribute("multi-param") != nullptr) {
        const std::uint32_t low = RangeBound("param-idx-min", node, title, context);
        context.mDoubleConstants.insert_or_assign("PARAM_MIN", static_cast<double>(low));
        const std::uint32_t high = RangeBound("param-idx-max", node, title, context);
        context.mDoubleConstants.insert_or_assign("PARAM_MAX", static_cast<double>(high));
        if (context.mStringConstants.count("PARAM_IDX") == 0)
            throw CException(std::string("PARAM_IDX") + " need to be defined as string when using multi-param", kSource,
                             __LINE__);
        if (high >= low) {
            result.ids.reserve(high - low + 1);
            result.expectedNames.reserve(high - low + 1);
        }
        for (std::uint64_t index = low; index <= high; ++index) {
            XMLUtils::SetStringConstant("PARAM_IDX", std::to_string(index), context.mStringConstants,
                                        context.mReferenceSyntax);
            ParamAttribute entry = GetParamAttribute(node, title, "multi-param", context);
            result.ids.push_back(entry.id);
            result.expectedNames.push_back(std::move(entry.name));
        }
    }

    AddMultipleParameterNodes(node, title, context, result.ids, result.expectedNames);

    if (const XmlAttribute* main = node->first_attribute(mainAttribute.data(), mainAttribute.size())) {
        ParamAttribute resolved = ResolveAttribute(main, node, title, context);
        result.name = std::move(resolved.name);
        result.id = resolved.id;
        result.internal = resolved.internal;
    } else if (!result.ids.empty()) {
        result.id = result.ids.front();
    }

    const XmlNode* style = UIBuilderUtils::GetStyleOf(context, node);
    const std::string nodeName(NameOf(node));
    if (const XmlAttribute* tooltip = XMLUtils::FindAttribute("param-tooltip", node, style))
        result.tooltip = LeadingInt(context.SubstituteConstants(std::string(ValueOf(tooltip)))) > 0;
    if (const XmlAttribute* popup = XMLUtils::FindAttribute("param-tooltip-popup", node, style))
        result.tooltipPopup = xml_tools::GetBoolAttributeWithConstants(popup, nodeName, context.mDoubleConstants,
                                                                       context.mStringConstants, context.mReferenceSyntax)
                                  ? 1
                                  : 0;
    if (const XmlAttribute* description = XMLUtils::FindAttribute("param-tooltip-desc", node, style))
        result.tooltipDescription = ResolveBoolAttribute(ValueOf(description), nodeName, "param-tooltip-desc",
                                                         context.mDoubleConstants);
    return result;
}

void AddMultipleParameterNodes(XmlNode* node, const std::string& title, BuildContext& context,
                               std::vector<std::uint32_t>& ids, std::vector<std::string>& expectedNames)
{
    if (XmlNode* style = UIBuilderUtils::GetStyleOf(context, node))
        UIBuilderUtils::PreprocessNode(style, context, {}, ReadParameterChildNode(title, context, ids, expectedNames, false),
                                       0);
    UIBuilderUtils::PreprocessNode(node, context, {}, ReadParameterChildNode(title, context, ids, expectedNames, true), 0);
}

void ReadParameterChildNode::operator()(XmlNode* child) const
{
    const std::string_view name = NameOf(child);
    if (name == "params") {
        AddMultipleParameterNodes(child, mTitle, mContext, mIds, mTitles);
        return;
    }
    if (name != "multiple_params")
        return;

    const XmlAttribute* param = child->first_attribute("param");
    RequireAttribute(param, kSource, __LINE__, "param");
    bool internal = false;
    const std::uint32_t id =
        ResolveParamName(mTitle, mContext, mContext.SubstituteConstants(std::string(ValueOf(param))), internal);

    const XmlAttribute* titleAttribute = child->first_attribute("title");
    if (titleAttribute == nullptr) {
        mIds.push_back(id);
        return;
    }
    const std::string entryTitle = mContext.SubstituteConstants(std::string(ValueOf(titleAttribute)));
    if (mTitles.size() != mIds.size())
        throw CException("Component " + mTitle
                             + " : You cannot add multiple_params with a title after multiple_params without title.",
                         kSource, __LINE__);
    const auto found = std::find(mTitles.begin(), mTitles.end(), entryTitle);
    if (found == mTitles.end()) {
        mTitles.push_back(entryTitle);
        mIds.push_back(id);
        return;
    }
    const std::size_t index = static_cast<std::size_t>(found - mTitles.begin());
    mIds[index] = id;
    if (mCheckDuplicates && index >= mStartCount)
        throw CException("Component " + mTitle
                             + " : There are multiple_params nodes sharing the same title, this seems to be a typo.",
                         kSource, __LINE__);
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
