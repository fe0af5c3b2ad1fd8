#include "basictools/ui/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/xml/RequireAttribute.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace Quorvel::XMLUtils {

namespace {

constexpr const char* kSource = "basictools/ui/XMLUtils";

bool IsElementNamed(const XmlNode* node, std::string_view tag)
{
    return node->type() == rapidxml::node_element && (tag.empty() || NameOf(node) == tag);
}

XmlNode* NextElementNamed(XmlNode* node, std::string_view tag)
{
    while (node != nullptr && !IsElementNamed(node, tag))
        node = node->next_sibling();
    return node;
}

XmlAttribute* NextAttributeNamed(XmlAttribute* attribute, std::string_view name)
{
    while (attribute != nullptr && !name.empty() && NameOf(attribute) != name)
        attribute = attribute->next_attribute();
    return attribute;
}

XmlAttribute* FirstAttributeNamed(const XmlNode* node, std::string_view name)
{
    if (name.empty())
        return node->first_attribute();
    return node->first_attribute(name.data(), name.size());
}

[[noreturn]] void Throw(const std::string& message, int line)
{
    throw CException(message, kSource, line);
}

// The prefix of a range error: "attribute <name>" for the optional getters, "<context>:
// attribute <name>" for the required ones (the ": " stays with an empty context).
std::string Subject(std::string_view name, bool required, std::string_view context)
{
    std::string subject;
    if (required) {
        subject.append(context);
        subject += ": ";
    }
    subject += "attribute ";
    subject.append(name);
    return subject;
}

template <typename T>
std::string Decimal(T value)
{
    return std::to_string(value);
}

// Converts an evaluated value to an integer target: truncation, with NaN and values the type
// cannot hold refused instead of converted (the conversion would be undefined).
template <typename T>
T ToInteger(double value, std::string_view name, T max, bool required, std::string_view context)
{
    if (std::isnan(value))
        Throw(Subject(name, required, context) + " is not a number", __LINE__);
    const double truncated = std::trunc(value);
    if (truncated > static_cast<double>(std::numeric_limits<T>::max()) || truncated >= 0x1p64)
        Throw(Subject(name, required, context) + " too big: " + Decimal(value) + " (max " + Decimal(max) + ")", __LINE__);
    if (truncated < static_cast<double>(std::numeric_limits<T>::lowest()))
        Throw(Subject(name, required, context) + " out of range: " + Decimal(value), __LINE__);
    const T converted = static_cast<T>(truncated);
    if (converted > max)
        Throw(Subject(name, required, context) + " too big: " + Decimal(converted) + " (max " + Decimal(max) + ")", __LINE__);
    return converted;
}

float ToFloat(double value, std::string_view name, float max, bool required, std::string_view context)
{
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(FLT_MAX))
        Throw(Subject(name, required, context) + " out of range: " + Decimal(value), __LINE__);
    const float converted = static_cast<float>(value);
    if (converted > max)
        Throw(Subject(name, required, context) + " too big: " + Decimal(converted) + " (max " + Decimal(max) + ")", __LINE__);
    return converted;
}

double ToDouble(double value, std::string_view name, double max, bool required, std::string_view context)
{
    if (value > max)
        Throw(Subject(name, required, context) + " too big: " + Decimal(value) + " (max " + Decimal(max) + ")", __LINE__);
    return value;
}

double Evaluate(const XmlAttribute* attribute, const DoubleConstants& constants)
{
    return ArithmeticExpression(ValueOf(attribute)).Evaluate(constants);
}

const XmlAttribute* Required(std::string_view name, const XmlNode* node, const XmlNode* fallback, std::string_view context)
{
    const XmlAttribute* attribute = FindAttribute(name, node, fallback);
    RequireAttribute(attribute, kSource, __LINE__, name, context);
    return attribute;
}

} // namespace

ChildrenNamed::iterator& ChildrenNamed::iterator::operator++()
{
    mNode = NextElementNamed(mNode->next_sibling(), mTag);
    return *this;
}

ChildrenNamed::iterator ChildrenNamed::begin() const
{
    return iterator(mParent == nullptr ? nullptr : NextElementNamed(mParent->first_node(), mTag), mTag);
}

AttributesNamed::iterator& AttributesNamed::iterator::operator++()
{
    mAttribute = NextAttributeNamed(mAttribute->next_attribute(), mName);
    return *this;
}

AttributesNamed::iterator AttributesNamed::begin() const
{
    return iterator(mNode == nullptr ? nullptr : FirstAttributeNamed(mNode, mName), mName);
}

std::string ResolveStringConstants(std::string_view text, const StringConstants& constants, bool referenceSyntax)
{
    return referenceSyntax ? ReplaceConstantReferences(text, constants) : ResolveConstant(text, constants);
}

void AddStringConstant(BasicShared& shared, const std::string& name, const std::string& value, bool allowExisting)
{
    auto& constants = shared.mStringConstants;
    if (!shared.mReferenceSyntax) {
        // Plain names are replaced wherever they occur, so no name may hold another.
        for (const auto& [existing, unused] : constants) {
            (void)unused;
            if (existing.find(name) == std::string::npos && name.find(existing) == std::string::npos)
                continue;
            if (existing != name)
                Throw("Conflict in constant names (one is a substring of the other): " + name + " vs " + existing + " ", __LINE__);
            break;
        }
    }
    if (constants.count(name) != 0) {
        if (!allowExisting)
            Throw("String constant " + name + " already exists !", __LINE__);
        return;
    }
    constants.emplace(name, value);
}

std::pair<ColorConstants::iterator, bool> AddColorConstant(BasicShared& shared, const std::string& name,
                                                           std::uint32_t colour, bool allowExisting)
{
    auto result = shared.mColorConstants.emplace(name, colour);
    if (!result.second && !allowExisting)
        Throw("Color constant " + name + " already exists !", __LINE__);
    return result;
}

void AddDoubleConstant(BasicShared& shared, const std::string& name, bool allowExisting, double value)
{
    const bool inserted = shared.mDoubleConstants.emplace(name, value).second;
    if (!inserted && !allowExisting)
        Throw("Double constant " + name + "already exists !", __LINE__);
}

void SetStringConstant(const std::string& name, const std::string& value, StringConstants& stringConstants,
                       bool referenceSyntax)
{
    const auto found = stringConstants.find(name);
    if (found == stringConstants.end())
        Throw("Constant " + name + " has not been defined in string constants", __LINE__);
    std::string resolved = ResolveStringConstants(value, stringConstants, referenceSyntax);
    found->second = std::move(resolved);
}

void SetStringConstants(const std::map<std::string, std::string>& aliasMap, StringConstants& stringConstants,
                        bool referenceSyntax)
{
    for (const auto& [name, value] : aliasMap)
        SetStringConstant(name, value, stringConstants, referenceSyntax);
}

double EvaluateWithConstants(const BasicShared& shared, std::string_view text)
{
    const std::string resolved = shared.mReferenceSyntax ? ReplaceKnownConstantReferences(text, shared.mStringConstants)
                                                         : ResolveConstant(text, shared.mStringConstants);
    return ArithmeticExpression(resolved).Evaluate(shared.mDoubleConstants);
}

Signals* GetSignalConnector(BasicShared& shared, const XmlNode* node, std::string& signalName, std::string& srcName)
{
    signalName = GetStringAttribute(shared, "signal", node, nullptr);
    srcName = GetStringAttribute(shared, "src", node, nullptr);
    const std::string tag(NameOf(node));
    if (!signalName.empty() && !srcName.empty()) {
        Signals* signals = shared.FindSignals(srcName);
        if (signals == nullptr)
            Throw(tag + ": Connector src (" + srcName + ") not found on component or listener", __LINE__);
        return signals;
    }
    if (!signalName.empty())
        Throw(tag + ": can't have attribute signal without attribute src.", __LINE__);
    if (!srcName.empty())
        Throw(tag + ": can't have attribute src without attribute signal.", __LINE__);
    return nullptr;
}

Slots* GetSlotConnector(BasicShared& shared, const XmlNode* node, std::string& slotName, std::string& destName)
{
    slotName = GetStringAttribute(shared, "slot", node, nullptr);
    destName = GetStringAttribute(shared, "dest", node, nullptr);
    const std::string tag(NameOf(node));
    if (!slotName.empty() && !destName.empty()) {
        Slots* slots = shared.FindSlots(destName);
        if (slots == nullptr)
            Throw(tag + ": Connector dest (" + destName + ") not found on component or listener", __LINE__);
        return slots;
    }
    if (!destName.empty())
        Throw(tag + ": can't have attribute dest without attribute slot.", __LINE__);
    if (!slotName.empty())
        Throw(tag + ": can't have attribute slot without attribute dest.", __LINE__);
    return nullptr;
}

XmlAttribute* FindAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback)
{
    if (node == nullptr)
        Throw("Node null when accessing to attribute " + std::string(name), __LINE__);
    if (XmlAttribute* own = FirstAttributeNamed(node, name))
        return own;
    return fallback == nullptr ? nullptr : FirstAttributeNamed(fallback, name);
}

XmlAttribute* FindPrefixedAttributeOnNode(const XmlNode* node, std::string_view name, std::string_view prefix)
{
    if (name.empty())
        return node->first_attribute();
    for (XmlAttribute* attribute = node->first_attribute(); attribute != nullptr; attribute = attribute->next_attribute()) {
        const std::string_view attributeName = NameOf(attribute);
        if (attributeName.size() == prefix.size() + name.size() && attributeName.substr(0, prefix.size()) == prefix
            && attributeName.substr(prefix.size()) == name)
            return attribute;
    }
    return nullptr;
}

XmlAttribute* FindPrefixedAttribute(std::string_view name, std::string_view prefix, const XmlNode* node, const XmlNode* fallback)
{
    if (node == nullptr)
        Throw("Node null when accessing to attribute " + std::string(prefix) + std::string(name), __LINE__);
    if (XmlAttribute* own = FindPrefixedAttributeOnNode(node, name, prefix))
        return own;
    return fallback == nullptr ? nullptr : FindPrefixedAttributeOnNode(fallback, name, prefix);
}

bool HasAttributeWithPrefix(std::string_view prefix, const XmlNode* node, const XmlNode* fallback)
{
    for (const XmlNode* candidate : {node, fallback}) {
        if (candidate == nullptr)
            continue;
        for (XmlAttribute* attribute : AttributesNamed(candidate, {}))
            if (NameOf(attribute).substr(0, prefix.size()) == prefix)
                return true;
    }
    return false;
}

std::string GetPlainStringAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                                    const std::string& defaultValue)
{
    const XmlAttribute* attribute = FindAttribute(name, node, fallback);
    return attribute == nullptr ? defaultValue : std::string(ValueOf(attribute));
}

std::string GetStringAttribute(const BasicShared& shared, std::string_view name, const XmlNode* node,
                               const XmlNode* fallback, const std::string& defaultValue)
{
    const XmlAttribute* attribute = FindAttribute(name, node, fallback);
    if (attribute == nullptr)
        return defaultValue;
    return ResolveStringConstants(ValueOf(attribute), shared.mStringConstants, shared.mReferenceSyntax);
}

std::string GetPrefixedStringAttribute(const BasicShared& shared, std::string_view name, std::string_view prefix,
                                       const XmlNode* node, const XmlNode* fallback, const std::string& defaultValue)
{
    const XmlAttribute* attribute = FindPrefixedAttribute(name, prefix, node, fallback);
    if (attribute == nullptr)
        return defaultValue;
    return ResolveStringConstants(ValueOf(attribute), shared.mStringConstants, shared.mReferenceSyntax);
}

bool GetBoolAttributeOrDefault(std::string_view name, const XmlNode* node, const XmlNode* fallback, bool defaultValue,
                               const DoubleConstants& doubleConstants)
{
    const XmlAttribute* attribute = FindAttribute(name, node, fallback);
    if (attribute == nullptr)
        return defaultValue;
    return ResolveBoolAttribute(ValueOf(attribute), NameOf(node), NameOf(attribute), doubleConstants);
}

std::pair<bool, double> TryGetNumericAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback)
{
    const XmlAttribute* attribute = FindAttribute(name, node, fallback);
    if (attribute == nullptr)
        return {false, 0.0};
    static const DoubleConstants kNoConstants;
    return {true, Evaluate(attribute, kNoConstants)};
}

int GetIntAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback, int defaultValue,
                    const DoubleConstants& doubleConstants, int max)
{
    const XmlAttribute* attribute = FindAttribute(name, node, fallback);
    if (attribute == nullptr)
        return defaultValue;
    return ToInteger<int>(Evaluate(attribute, doubleConstants), name, max, false, {});
}

unsigned int GetUIntAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                              unsigned int defaultValue, const DoubleConstants& doubleConstants, unsigned int max)
{
    const XmlAttribute* attribute = FindAttribute(name, node, fallback);
    if (attribute == nullptr)
        return defaultValue;
    return ToInteger<unsigned int>(Evaluate(attribute, doubleConstants), name, max, false, {});
}

unsigned long GetULongAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                                unsigned long defaultValue, const DoubleConstants& doubleConstants, unsigned long max)
{
    const XmlAttribute* attribute = FindAttribute(name, node, fallback);
    if (attribute == nullptr)
        return defaultValue;
    return ToInteger<unsigned long>(Evaluate(attribute, doubleConstants), name, max, false, {});
}

float GetFloatAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback, float defaultValue,
                        const DoubleConstants& doubleConstants, float max)
{
    const XmlAttribute* attribute = FindAttribute(name, node, fallback);
    if (attribute == nullptr)
        return defaultValue;
    return ToFloat(Evaluate(attribute, doubleConstants), name, max, false, {});
}

double GetDoubleAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                          const DoubleConstants& doubleConstants, double defaultValue, double max)
{
    const XmlAttribute* attribute = FindAttribute(name, node, fallback);
    if (attribute == nullptr)
        return defaultValue;
    return ToDouble(Evaluate(attribute, doubleConstants), name, max, false, {});
}

int GetRequiredIntAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                            const DoubleConstants& doubleConstants, int max, std::string_view context)
{
    return ToInteger<int>(Evaluate(Required(name, node, fallback, context), doubleConstants), name, max, true, context);
}

float GetRequiredFloatAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                                const DoubleConstants& doubleConstants, float max, std::string_view context)
{
    return ToFloat(Evaluate(Required(name, node, fallback, context), doubleConstants), name, max, true, context);
}

double GetRequiredNumericAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                                   const DoubleConstants& doubleConstants, double max, std::string_view context)
{
    return ToDouble(Evaluate(Required(name, node, fallback, context), doubleConstants), name, max, true, context);
}

} // namespace Quorvel::XMLUtils
