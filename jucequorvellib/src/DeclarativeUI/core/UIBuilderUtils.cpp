#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/TemplateCall.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI::UIBuilderUtils {

namespace {

using XMLUtils::NameOf;
using XMLUtils::ValueOf;

constexpr const char* kSource = "jucequorvellib/src/DeclarativeUI/UIBuilderUtils";
constexpr std::string_view kTemplatePrefix = "template:";

std::string Suffixed(const char* name, int n)
{
    return n == 1 ? std::string(name) : std::string(name) + std::to_string(n);
}

[[noreturn]] void RefuseArrays(int line)
{
    throw CException("<array> and <replace> nodes are not supported in this context. Use <for> instead.", kSource, line);
}

// Logs how long a titled `for` or `array` took to expand, when flag bit 1 asks for it.
class ExpansionTimer
{
public:
    ExpansionTimer(const XmlNode* node, const XmlNode* parent, int flags)
    {
        const XmlAttribute* title = node->first_attribute("title");
        if ((flags & kTimeArrays) == 0 || title == nullptr)
            return;
        const XmlAttribute* parentTitle = parent->first_attribute("title");
        mLabel = "Build Array " + std::string(ValueOf(title)) + " - parent : "
                 + (parentTitle == nullptr ? std::string() : std::string(ValueOf(parentTitle)));
        mStart = std::chrono::steady_clock::now();
        mActive = true;
    }
    ~ExpansionTimer()
    {
        if (!mActive)
            return;
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - mStart);
        CLog::Instance()->Log("timing", CLog::kNotice, mLabel, " : ", elapsed.count(), " us");
    }
    ExpansionTimer(const ExpansionTimer&) = delete;
    ExpansionTimer& operator=(const ExpansionTimer&) = delete;

private:
    std::string mLabel;
    std::chrono::steady_clock::time_point mStart;
    bool mActive = false;
};

void ExpandArray(XmlNode* element, BuildContext& context, std::string_view filter, const NodeHandler& handler, int flags)
{
    XMLUtils::ForEachExpandedChild(element, context, filter, handler, (flags & kNumericLoopValues) != 0);
}

void ExpandFor(XmlNode* loop, BuildContext& context, std::string_view filter, const NodeHandler& handler, int flags)
{
    std::vector<XMLUtils::XmlForSource> sources = XMLUtils::ParseForLoop(loop, context);
    const bool numeric = (flags & kNumericLoopValues) != 0;
    while (XMLUtils::ApplyForIterations(sources, context, numeric))
        PreprocessNode(loop, context, filter, handler, flags);
}

void ExpandIf(XmlNode* condition, BuildContext& context, std::string_view filter, const NodeHandler& handler, int flags)
{
    const XmlAttribute* constant = condition->first_attribute("constant");
    RequireAttribute(constant, kSource, __LINE__, "constant", "if");
    const double value = std::trunc(XMLUtils::EvaluateWithConstants(context, ValueOf(constant)));
    const bool walk = condition->first_attribute("positive_or_negative") != nullptr ? value >= 1.0 : value == 1.0;
    if (walk)
        PreprocessNode(condition, context, filter, handler, flags);
}

// Six digits after the point, as the number's text of a `with` double.
std::string SixDecimals(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

void ExpandWith(XmlNode* with, BuildContext& context, std::string_view filter, const NodeHandler& handler, int flags)
{
    const XMLUtils::WithConstants parsed = ParseWithNode(with, context);
    // A number is a double constant and, for texts, a string constant with six decimals.
    XMLUtils::WithConstants texts;
    texts.strings = parsed.strings;
    texts.colours = parsed.colours;
    for (const auto& [name, value] : parsed.numbers)
        texts.strings.emplace_back(name, SixDecimals(value));
    for (const auto& [name, value] : parsed.numbers)
        XMLUtils::AddDoubleConstant(context, name, false, value);
    XMLUtils::AddWithConstants(texts, context);
    PreprocessNode(with, context, filter, handler, flags);
    XMLUtils::RemoveWithConstants(texts, context);
    for (const auto& entry : parsed.numbers)
        context.mDoubleConstants.erase(entry.first);
}

// Restores the template chain and the in-template flag however the body's walk ends.
class TemplateScope
{
public:
    TemplateScope(BuildContext& context, const std::string& id) : mContext(context), mWasInTemplate(context.mInTemplate)
    {
        context.mTemplateChain.push_back(id);
        context.mInTemplate = true;
    }
    ~TemplateScope()
    {
        mContext.mInTemplate = mWasInTemplate;
        mContext.mTemplateChain.pop_back();
    }
    TemplateScope(const TemplateScope&) = delete;
    TemplateScope& operator=(const TemplateScope&) = delete;

private:
    BuildContext& mContext;
    bool mWasInTemplate;
};

void ExpandTemplateCall(XmlNode* call, BuildContext& context, std::string_view filter, const NodeHandler& handler,
                        int flags)
{
    const std::string id(NameOf(call).substr(kTemplatePrefix.size()));
    const auto found = context.mTemplates.find(id);
    if (found == context.mTemplates.end())
        throw CException(std::string("template:") + " invalid id: '" + id + "' not found in the component template map",
                         kSource, __LINE__);
    for (const std::string& active : context.mTemplateChain) {
        if (active != id)
            continue;
        std::string chain;
        for (const std::string& entry : context.mTemplateChain)
            chain += entry + " -> ";
        throw CException("template:" + id + " calls itself: " + chain + id, kSource, __LINE__);
    }
    const ComponentTemplate& entry = found->second;
    TemplateCall templateCall(call, context);
    templateCall.Enter(context, entry.attributes);
    try {
        TemplateScope scope(context, id);
        PreprocessNode(entry.body, context, filter, handler, flags);
    } catch (...) {
        // The arguments go with the call even when its body fails, so a caller that goes on
        // after the error does not find them hiding its own constants.
        templateCall.Leave(context, entry.attributes);
        throw;
    }
    templateCall.Leave(context, entry.attributes);
}

// A debug line of the description: always consumed here, whatever the log's set-up, so the
// build never depends on it.
void LogMessage(const XmlNode* message, BuildContext& context)
{
    const XmlAttribute* textAttribute = message->first_attribute("text");
    const XmlAttribute* titleAttribute = message->first_attribute("title");
    const std::string text = textAttribute == nullptr ? std::string() : context.SubstituteConstants(std::string(ValueOf(textAttribute)));
    std::string line = "[XML][DEBUG] Message node "
                       + (titleAttribute == nullptr ? std::string() : std::string(ValueOf(titleAttribute))) + ": " + text;
    if (message->first_attribute("eval") != nullptr)
        line += ". Evaluated to: " + SixDecimals(ArithmeticExpression(text).Evaluate(context.mDoubleConstants));
    CLog::Instance()->Log("gui", CLog::kNotice, line);
}

bool HasReplacement(const XmlNode* element, bool& hasFor)
{
    bool replacement = false;
    hasFor = false;
    for (const XmlNode* child : XMLUtils::ChildrenNamed(element, {})) {
        const std::string_view name = NameOf(child);
        replacement = replacement || name == "replace" || name == "group";
        hasFor = hasFor || name == "for";
    }
    return replacement;
}

} // namespace

void PreprocessNode(XmlNode* element, BuildContext& context, std::string_view filter, const NodeHandler& handler, int flags)
{
    bool hasFor = false;
    if (HasReplacement(element, hasFor)) {
        if ((flags & kRefuseArrays) != 0)
            RefuseArrays(__LINE__);
        if (hasFor)
            throw CException("Can't mix <for> and <replace> inside the same node", kSource, __LINE__);
        ExpandArray(element, context, filter, handler, flags);
        return;
    }

    for (XmlNode* child : XMLUtils::ChildrenNamed(element, {})) {
        const std::string_view name = NameOf(child);
        if (name == "for") {
            ExpansionTimer timer(child, element, flags);
            ExpandFor(child, context, filter, handler, flags);
        } else if (name.size() > kTemplatePrefix.size() && name.substr(0, kTemplatePrefix.size()) == kTemplatePrefix) {
            ExpandTemplateCall(child, context, filter, handler, flags);
        } else if (name == "if") {
            ExpandIf(child, context, filter, handler, flags);
        } else if (name == "with") {
            ExpandWith(child, context, filter, handler, flags);
        } else if (name == "array") {
            if ((flags & kRefuseArrays) != 0)
                RefuseArrays(__LINE__);
            ExpansionTimer timer(child, element, flags);
            ExpandArray(child, context, filter, handler, flags);
        } else if (name == "message") {
            LogMessage(child, context);
        } else if (name == "attribute") {
            continue;
        } else if (filter.empty() || name == filter) {
            handler(child);
        }
    }
}

XMLUtils::WithConstants ParseWithNode(const XmlNode* element, BuildContext& context)
{
    XMLUtils::WithConstants result;
    for (int n = 1;; ++n) {
        const std::string srcName = Suffixed("src", n);
        const XmlAttribute* src = element->first_attribute(srcName.c_str());
        if (src == nullptr)
            break;
        const std::string kinds[3] = {Suffixed("string", n), Suffixed("double", n), Suffixed("color", n)};
        const XmlAttribute* values[3];
        int present = 0;
        for (int k = 0; k < 3; ++k) {
            values[k] = element->first_attribute(kinds[k].c_str());
            present += values[k] != nullptr ? 1 : 0;
        }
        if (present == 0)
            throw CException("<with>: " + srcName + " needs " + kinds[0] + " or " + kinds[1] + " or " + kinds[2] + ".",
                             kSource, __LINE__);
        if (present > 1) {
            const int first = values[0] != nullptr ? 0 : 1;
            const int second = values[first + 1] != nullptr ? first + 1 : 2;
            throw CException("<with>: " + srcName + " can't have both " + kinds[first] + " and " + kinds[second] + ".",
                             kSource, __LINE__);
        }
        const std::string name(ValueOf(src));
        if (values[0] != nullptr)
            result.strings.emplace_back(name, context.ResolveValue(ValueOf(values[0])));
        else if (values[1] != nullptr)
            result.numbers.emplace_back(name, XMLUtils::EvaluateWithConstants(context, ValueOf(values[1])));
        else
            result.colours.emplace_back(name, AColour::ParseColour(context, ValueOf(values[2])));
    }
    return result;
}

XmlNode* FindStyle(const XmlAttribute* attribute, const BuildContext& context)
{
    if (attribute == nullptr)
        return nullptr;
    const std::string name(ValueOf(attribute));
    XmlNode* style = context.mStyles.Find(name);
    if (style == nullptr)
        throw CException("Style " + name + " not existing", kSource, __LINE__);
    return style;
}

XmlNode* GetStyleNode(BuildContext& context, const XmlAttribute* attribute)
{
    if (attribute == nullptr)
        return nullptr;
    const std::string name = context.SubstituteConstants(std::string(ValueOf(attribute)));
    XmlNode* style = context.mStyles.Find(name);
    if (style == nullptr)
        throw CException("Style " + name + " not existing", kSource, __LINE__);
    return style;
}

XmlNode* GetStyleOf(BuildContext& context, const XmlNode* element)
{
    return GetStyleNode(context, element->first_attribute("predefined-style"));
}

std::vector<std::string> GetAttributeList(BuildContext& context, std::string_view name, const XmlNode* element,
                                          const XmlNode* style, std::string_view separators)
{
    std::vector<std::string> items;
    const XmlAttribute* attribute = XMLUtils::FindAttribute(name, element, style);
    if (attribute == nullptr)
        return items;
    const std::string value = context.SubstituteConstants(std::string(ValueOf(attribute)));
    std::size_t begin = 0;
    while (begin <= value.size()) {
        const std::size_t end = value.find_first_of(separators, begin);
        const std::size_t stop = end == std::string::npos ? value.size() : end;
        if (stop > begin)
            items.push_back(value.substr(begin, stop - begin));
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return items;
}

std::vector<Argb> GetColourListAttribute(BuildContext& context, std::string_view name, const XmlNode* element,
                                         const XmlNode* style, std::string_view separators)
{
    std::vector<Argb> colours;
    for (const std::string& item : GetAttributeList(context, name, element, style, separators))
        colours.push_back(AColour::ParseColour(context, item));
    return colours;
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::UIBuilderUtils
