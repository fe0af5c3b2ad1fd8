#include "basictools/ui/XmlNodeExpansion.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/StringUtils.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Quorvel::XMLUtils {

namespace {

constexpr const char* kSource = "basictools/ui/XmlNodeExpansion";

using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;

[[noreturn]] void Throw(const std::string& message, int line, const char* where = kSource)
{
    throw CException(message, where, line);
}

const XmlAttribute* Attribute(const XmlNode* node, const std::string& name)
{
    return node->first_attribute(name.data(), name.size());
}

std::string Suffixed(const char* name, int k)
{
    return k == 1 ? std::string(name) : std::string(name) + std::to_string(k);
}

bool IsSingleLetter(std::string_view text)
{
    return text.size() == 1 && std::isalpha(static_cast<unsigned char>(text[0])) != 0;
}

bool IsUpper(char c)
{
    return std::isupper(static_cast<unsigned char>(c)) != 0;
}

int LetterPosition(char c)
{
    return std::tolower(static_cast<unsigned char>(c)) - 'a';
}

char Letter(int position, bool upper)
{
    return static_cast<char>((upper ? 'A' : 'a') + position);
}

// A range bound evaluated as an expression and truncated; refused when no int holds it.
int EvaluateToInt(std::string_view text, const DoubleConstants& constants, std::string_view what)
{
    const double value = ArithmeticExpression(text).Evaluate(constants);
    const double truncated = std::trunc(value);
    if (std::isnan(value) || truncated < INT_MIN || truncated > INT_MAX)
        Throw(std::string(what) + " is not a usable integer: " + std::string(text) + " = " + std::to_string(value), __LINE__);
    return static_cast<int>(truncated);
}

// The whole text as a number (nothing left over), for binding aliases as double constants.
bool ReadWholeDouble(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// The leading number of a list item (0 when none); never throws.
double ReadLeadingDouble(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

std::string ResolveAgainst(std::string_view text, const std::map<std::string, std::string>& constants, bool referenceSyntax)
{
    return ResolveStringConstants(text, constants, referenceSyntax);
}

struct SecondaryAlias
{
    int offset = 0;
    bool letter = false;
    bool upper = false;
};

void ExpandReplace(const XmlNode* replace, XmlNode* target, const BasicShared& shared, std::vector<AliasMapEntry>& entries)
{
    const DoubleConstants& constants = shared.mDoubleConstants;
    const XmlAttribute* srcAttribute = replace->first_attribute("src");
    const std::string mainName = srcAttribute == nullptr ? std::string() : std::string(ValueOf(srcAttribute));
    const XmlAttribute* fromAttribute = replace->first_attribute("from");
    const XmlAttribute* toAttribute = replace->first_attribute("to");

    bool letterRange = false;
    bool upper = false;
    int start = 0;
    int end = 0;
    if (fromAttribute != nullptr && toAttribute != nullptr && IsSingleLetter(ValueOf(fromAttribute))
        && IsSingleLetter(ValueOf(toAttribute))) {
        letterRange = true;
        upper = IsUpper(fromAttribute->value()[0]);
        start = LetterPosition(fromAttribute->value()[0]);
        end = LetterPosition(toAttribute->value()[0]);
    } else {
        if (fromAttribute != nullptr)
            start = EvaluateToInt(ValueOf(fromAttribute), constants, "<replace>: from");
        if (toAttribute != nullptr)
            end = EvaluateToInt(ValueOf(toAttribute), constants, "<replace>: to");
    }
    const long long span = static_cast<long long>(end) - start;

    std::map<std::string, SecondaryAlias> secondaries;
    for (int k = 2;; ++k) {
        const XmlAttribute* src = Attribute(replace, Suffixed("src", k));
        if (src == nullptr)
            break;
        SecondaryAlias alias;
        const XmlAttribute* from = Attribute(replace, Suffixed("from", k));
        int aliasStart = 0;
        if (from != nullptr && IsSingleLetter(ValueOf(from))) {
            alias.letter = true;
            alias.upper = IsUpper(from->value()[0]);
            aliasStart = LetterPosition(from->value()[0]);
            // The alias runs from its letter over the main range's span, in either direction.
            if (aliasStart + span > 25)
                Throw("Can't use letters in array node because it would go after Z.", __LINE__);
            if (aliasStart + span < 0)
                Throw("Can't use letters in array node because it would go before A.", __LINE__);
        } else if (from != nullptr) {
            aliasStart = EvaluateToInt(ValueOf(from), constants, "<replace>: " + Suffixed("from", k));
        }
        alias.offset = aliasStart - start;
        secondaries[std::string(ValueOf(src))] = alias;
    }

    const int low = std::min(start, end);
    const int high = std::max(start, end);
    for (long long counter = low; counter <= high; ++counter) {
        const int c = static_cast<int>(counter);
        std::map<std::string, std::string> aliases;
        if (!mainName.empty()) {
            const int v = end >= start ? c : start + end - c;
            aliases[mainName] = letterRange ? std::string(1, Letter(v, upper)) : std::to_string(v);
        }
        for (const auto& [name, alias] : secondaries) {
            const long long v = static_cast<long long>(alias.offset) + c;
            aliases[name] = alias.letter ? std::string(1, Letter(static_cast<int>(v), alias.upper)) : std::to_string(v);
        }

        if (ChildrenNamed(replace, "item").First() == nullptr) {
            CLog::Instance()->Log("gui", 2, "[XML] Array - Duplicate node - No item - Add one duplicate. Src = ",
                                  mainName, " Dest = ", c);
            entries.push_back({aliases, target});
            continue;
        }
        for (XmlNode* item : ChildrenNamed(replace, "item")) {
            const XmlAttribute* src = item->first_attribute("src");
            RequireAttribute(src, kSource, __LINE__, "src");
            const XmlAttribute* dest = item->first_attribute("dest");
            RequireAttribute(dest, kSource, __LINE__, "dest");
            aliases[std::string(ValueOf(src))] = ResolveAgainst(ValueOf(dest), aliases, shared.mReferenceSyntax);
            for (int k = 2;; ++k) {
                const std::string srcName = Suffixed("src", k);
                const XmlAttribute* moreSrc = Attribute(item, srcName);
                if (moreSrc == nullptr)
                    break;
                const std::string destName = Suffixed("dest", k);
                const XmlAttribute* moreDest = Attribute(item, destName);
                RequireAttribute(moreDest, kSource, __LINE__, destName);
                aliases[std::string(ValueOf(moreSrc))] = ResolveAgainst(ValueOf(moreDest), aliases, shared.mReferenceSyntax);
            }
            CLog::Instance()->Log("gui", 2, "[XML] Array - Duplicate node - Item - Add one duplicate. Src = ",
                                  ValueOf(src), " Dest = ", ValueOf(dest));
            entries.push_back({aliases, target});
        }
    }
}

void RemoveSourceConstants(const XmlForSource& source, BasicShared& shared, bool setDoubleConstants)
{
    shared.mStringConstants.erase(source.name);
    if (source.numeric && setDoubleConstants)
        shared.mDoubleConstants.erase(source.name);
}

void CheckStep(const XmlForSource& source, long long distance, const std::string& srcName, const std::string& incName)
{
    if (distance % source.inc != 0)
        Throw("<for>: " + srcName + " goes from " + source.from + " to " + source.to + " by steps of "
                  + std::to_string(source.inc) + " ('" + incName + "'), which never reaches " + source.to + ".",
              __LINE__);
}

} // namespace

std::vector<AliasMapEntry> ReplaceNodeGetListOfAliasMap(XmlNode* node, const BasicShared& shared)
{
    std::vector<XmlNode*> targets{node};
    bool seenGroup = false;
    for (XmlNode* child : ChildrenNamed(node, {})) {
        if (NameOf(child) == "group") {
            targets.push_back(child);
            seenGroup = true;
        } else if (seenGroup) {
            Throw("Group failed in " + std::string(NameOf(node))
                      + ": as soon as there is a group, we cant have different children - move it to a group wihtout replace",
                  __LINE__, "ReplaceNodeGetListOfAliasMap");
        }
    }

    std::vector<AliasMapEntry> entries;
    for (XmlNode* target : targets) {
        if (ChildrenNamed(target, "replace").First() == nullptr) {
            entries.push_back({{}, target});
            continue;
        }
        for (XmlNode* replace : ChildrenNamed(target, "replace"))
            ExpandReplace(replace, target, shared, entries);
    }
    CLog::Instance()->Log("gui", 2, "[XML] Array - Duplicate node ", entries.size(), " times.");
    return entries;
}

void ForEachExpandedChild(XmlNode* node, BasicShared& shared, std::string_view childTag,
                          const std::function<void(XmlNode*)>& callback, bool setDoubleConstants)
{
    for (const AliasMapEntry& entry : ReplaceNodeGetListOfAliasMap(node, shared)) {
        SetStringConstants(entry.aliases, shared.mStringConstants, shared.mReferenceSyntax);
        if (setDoubleConstants) {
            for (const auto& [name, text] : entry.aliases) {
                double value = 0.0;
                if (ReadWholeDouble(text, value))
                    shared.mDoubleConstants.insert_or_assign(name, value);
            }
        }
        for (XmlNode* child : ChildrenNamed(entry.node, childTag))
            if (NameOf(child) != "replace")
                callback(child);
    }
}

std::vector<XmlForSource> ParseForLoop(const XmlNode* forNode, BasicShared& shared)
{
    std::vector<XmlForSource> sources;
    std::size_t earlierCount = 0;
    for (int k = 1;; ++k) {
        const std::string srcName = Suffixed("src", k);
        const XmlAttribute* src = Attribute(forNode, srcName);
        if (src == nullptr)
            break;
        const std::string fromName = Suffixed("from", k);
        const std::string toName = Suffixed("to", k);
        const std::string incName = Suffixed("inc", k);
        const std::string inName = Suffixed("in", k);
        const XmlAttribute* in = Attribute(forNode, inName);
        const XmlAttribute* from = Attribute(forNode, fromName);
        const XmlAttribute* to = Attribute(forNode, toName);

        XmlForSource source;
        source.name = std::string(ValueOf(src));
        std::size_t count = 0;
        if (in != nullptr) {
            if (from != nullptr || to != nullptr)
                Throw("<for>: " + srcName + " can't have both '" + inName + "' and '" + fromName + "'/'" + toName
                          + "' for the same src.",
                      __LINE__);
            const std::string resolved = ResolveStringConstants(ValueOf(in), shared.mStringConstants, shared.mReferenceSyntax);
            SplitString(shared.SubstituteConstants(resolved), source.values, ",", true);
            source.from = source.values.front();
            source.to = source.values.back();
            for (const std::string& item : source.values) {
                if (item.empty() || item.find_first_not_of("0123456789-.") != std::string::npos)
                    source.numeric = false;
            }
            count = source.values.size();
        } else {
            if (from == nullptr || to == nullptr)
                Throw("<for>: " + srcName + " needs '" + fromName + "' and '" + toName + "', or '" + inName + "'.", __LINE__);
            if (const XmlAttribute* inclusive = forNode->first_attribute("inclusive"))
                source.inclusive = ResolveBoolAttribute(ValueOf(inclusive), NameOf(forNode), "inclusive", shared.mDoubleConstants);
            source.inc = GetIntAttribute(incName, forNode, nullptr, 1, shared.mDoubleConstants, INT_MAX);
            if (source.inc < 1)
                Throw("<for>: " + incName + " of " + srcName + " must be 1 or more, not " + std::to_string(source.inc) + ".", __LINE__);
            long long distance = 0;
            if (IsSingleLetter(ValueOf(from)) && IsSingleLetter(ValueOf(to))) {
                const char first = from->value()[0];
                const char last = IsUpper(first) ? static_cast<char>(std::toupper(static_cast<unsigned char>(to->value()[0])))
                                                 : static_cast<char>(std::tolower(static_cast<unsigned char>(to->value()[0])));
                source.numeric = false;
                source.from = std::string(1, first);
                source.to = std::string(1, last);
                source.descending = last < first;
                distance = std::llabs(static_cast<long long>(last) - first);
            } else {
                const int first = EvaluateToInt(ValueOf(from), shared.mDoubleConstants, "<for>: " + fromName);
                const int last = EvaluateToInt(ValueOf(to), shared.mDoubleConstants, "<for>: " + toName);
                source.from = std::to_string(first);
                source.to = std::to_string(last);
                source.descending = first > last;
                distance = std::llabs(static_cast<long long>(last) - first);
            }
            CheckStep(source, distance, srcName, incName);
            count = static_cast<std::size_t>(distance / source.inc + 1);
        }

        if (earlierCount >= 1 && count != earlierCount)
            Throw("<for>: All src must have the same number of values (" + std::to_string(count) + " values for "
                      + source.name + " conflicts with " + std::to_string(earlierCount) + " for previous srcs.",
                  __LINE__);
        earlierCount = count;
        sources.push_back(std::move(source));
    }
    if (sources.empty())
        Throw("<for>: requires at least one src.", __LINE__);

    if (const XmlAttribute* index = forNode->first_attribute("index")) {
        XmlForSource counter;
        counter.name = ResolveStringConstants(ValueOf(index), shared.mStringConstants, shared.mReferenceSyntax);
        counter.from = "1";
        counter.to = std::to_string(earlierCount);
        sources.push_back(std::move(counter));
    }
    return sources;
}

bool ApplyForIteration(XmlForSource& source, BasicShared& shared, bool setDoubleConstants)
{
    const bool isList = !source.values.empty();
    const bool ended = isList ? source.index >= source.values.size() : (!source.current.empty() && source.current == source.to);
    if (ended) {
        RemoveSourceConstants(source, shared, setDoubleConstants);
        return false;
    }

    if (source.current.empty()) {
        source.current = source.from;
        AddStringConstant(shared, source.name, source.current, false);
        if (source.numeric && setDoubleConstants)
            AddDoubleConstant(shared, source.name, false, ReadLeadingDouble(source.current));
    } else if (isList) {
        if (++source.index >= source.values.size()) {
            RemoveSourceConstants(source, shared, setDoubleConstants);
            return false;
        }
        source.current = source.values[source.index];
        shared.mStringConstants[source.name] = source.current;
        if (source.numeric && setDoubleConstants)
            shared.mDoubleConstants.insert_or_assign(source.name, ReadLeadingDouble(source.current));
    } else if (source.numeric) {
        const long long value = std::stoll(source.current) + (source.descending ? -source.inc : source.inc);
        source.current = std::to_string(value);
        shared.mStringConstants[source.name] = source.current;
        if (setDoubleConstants)
            shared.mDoubleConstants.insert_or_assign(source.name, static_cast<double>(value));
    } else {
        source.current[0] = static_cast<char>(source.current[0] + (source.descending ? -source.inc : source.inc));
        shared.mStringConstants[source.name] = source.current;
    }

    if (!source.inclusive && source.current == source.to) {
        RemoveSourceConstants(source, shared, setDoubleConstants);
        return false;
    }
    return true;
}

bool ApplyForIterations(std::vector<XmlForSource>& sources, BasicShared& shared, bool setDoubleConstants)
{
    bool all = true;
    for (XmlForSource& source : sources)
        all = ApplyForIteration(source, shared, setDoubleConstants) && all;
    return all;
}

void MoveForSourceToEnd(XmlForSource& source)
{
    if (!source.values.empty())
        source.index = source.values.size();
    else
        source.current = source.to;
}

void AddWithConstants(const WithConstants& withConstants, BasicShared& shared)
{
    for (const auto& [name, text] : withConstants.strings)
        AddStringConstant(shared, name, text, false);
    for (const auto& [name, value] : withConstants.numbers) {
        AddDoubleConstant(shared, name, false, value);
        const bool integral = std::isfinite(value) && std::fabs(value) < 9.0e18;
        AddStringConstant(shared, name, integral ? std::to_string(static_cast<long long>(value)) : std::to_string(value), false);
    }
    for (const auto& [name, colour] : withConstants.colours)
        AddColorConstant(shared, name, colour, false);
}

void RemoveWithConstants(const WithConstants& withConstants, BasicShared& shared)
{
    for (const auto& entry : withConstants.strings)
        shared.mStringConstants.erase(entry.first);
    for (const auto& entry : withConstants.numbers) {
        shared.mDoubleConstants.erase(entry.first);
        shared.mStringConstants.erase(entry.first);
    }
    for (const auto& entry : withConstants.colours)
        shared.mColorConstants.erase(entry.first);
}

} // namespace Quorvel::XMLUtils
