#pragma once

#include "basictools/math/ConstantTables.h"
#include "basictools/ui/BasicShared.h"

#include <rapidxml/rapidxml.hpp>

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace Quorvel::XMLUtils {

using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;

// The tag or attribute name, and the text value, of a node or attribute, without copying.
inline std::string_view NameOf(const rapidxml::xml_base<char>* base)
{
    return std::string_view(base->name(), base->name_size());
}

inline std::string_view ValueOf(const rapidxml::xml_base<char>* base)
{
    return std::string_view(base->value(), base->value_size());
}

// ---- Walking children and attributes by name -------------------------------------------------

// The child elements of `parent` whose tag is `tag` (every child element when `tag` is empty),
// in document order: for (XmlNode* child : ChildrenNamed(node, "item")).
class ChildrenNamed
{
public:
    ChildrenNamed(const XmlNode* parent, std::string_view tag) : mParent(parent), mTag(tag) {}

    class iterator
    {
    public:
        iterator(XmlNode* node, std::string_view tag) : mNode(node), mTag(tag) {}
        XmlNode* operator*() const { return mNode; }
        iterator& operator++();
        bool operator==(const iterator& other) const { return mNode == other.mNode; }

    private:
        XmlNode* mNode;
        std::string_view mTag;
    };

    iterator begin() const;
    iterator end() const { return iterator(nullptr, mTag); }
    XmlNode* First() const { return *begin(); }

private:
    const XmlNode* mParent;
    std::string_view mTag;
};

// The attributes of `node` named `name` (every attribute when `name` is empty), in order.
class AttributesNamed
{
public:
    AttributesNamed(const XmlNode* node, std::string_view name) : mNode(node), mName(name) {}

    class iterator
    {
    public:
        iterator(XmlAttribute* attribute, std::string_view name) : mAttribute(attribute), mName(name) {}
        XmlAttribute* operator*() const { return mAttribute; }
        iterator& operator++();
        bool operator==(const iterator& other) const { return mAttribute == other.mAttribute; }

    private:
        XmlAttribute* mAttribute;
        std::string_view mName;
    };

    iterator begin() const;
    iterator end() const { return iterator(nullptr, mName); }
    XmlAttribute* First() const { return *begin(); }

private:
    const XmlNode* mNode;
    std::string_view mName;
};

// ---- Constant tables -----------------------------------------------------------------------

// The text resolved against the string constants: ${NAME} references when `referenceSyntax`
// (an unknown name throws), plain names otherwise.
std::string ResolveStringConstants(std::string_view text, const StringConstants& constants, bool referenceSyntax);

void AddStringConstant(BasicShared& shared, const std::string& name, const std::string& value, bool allowExisting);
std::pair<ColorConstants::iterator, bool> AddColorConstant(BasicShared& shared, const std::string& name,
                                                           std::uint32_t colour, bool allowExisting);
void AddDoubleConstant(BasicShared& shared, const std::string& name, bool allowExisting, double value);
void SetStringConstant(const std::string& name, const std::string& value, StringConstants& stringConstants,
                       bool referenceSyntax);
void SetStringConstants(const std::map<std::string, std::string>& aliasMap, StringConstants& stringConstants,
                        bool referenceSyntax);
double EvaluateWithConstants(const BasicShared& shared, std::string_view text);

// ---- Connectors ------------------------------------------------------------------------------

// The signal end (signal/src) of a connection node; null when it has neither attribute.
Signals* GetSignalConnector(BasicShared& shared, const XmlNode* node, std::string& signalName, std::string& srcName);
// The slot end (slot/dest) of a connection node; null when it has neither attribute.
Slots* GetSlotConnector(BasicShared& shared, const XmlNode* node, std::string& slotName, std::string& destName);

// ---- Attribute look-up -----------------------------------------------------------------------
// An attribute is taken from `node`; only when the node has none of that name, from `fallback`
// (usually the style node; null for none). A null `node` throws.

XmlAttribute* FindAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback);
XmlAttribute* FindPrefixedAttributeOnNode(const XmlNode* node, std::string_view name, std::string_view prefix);
XmlAttribute* FindPrefixedAttribute(std::string_view name, std::string_view prefix, const XmlNode* node, const XmlNode* fallback);
bool HasAttributeWithPrefix(std::string_view prefix, const XmlNode* node, const XmlNode* fallback);

// ---- Getters ---------------------------------------------------------------------------------
// Numbers are arithmetic expressions evaluated against `doubleConstants`. An absent attribute
// gives the default, unchecked; a value above `max` throws "attribute <name> too big: ...".
// NaN, or a value the target type cannot hold, throws instead of converting.

std::string GetPlainStringAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                                    const std::string& defaultValue = {});
std::string GetStringAttribute(const BasicShared& shared, std::string_view name, const XmlNode* node,
                               const XmlNode* fallback, const std::string& defaultValue = {});
std::string GetPrefixedStringAttribute(const BasicShared& shared, std::string_view name, std::string_view prefix,
                                       const XmlNode* node, const XmlNode* fallback, const std::string& defaultValue = {});
bool GetBoolAttributeOrDefault(std::string_view name, const XmlNode* node, const XmlNode* fallback, bool defaultValue,
                               const DoubleConstants& doubleConstants);
std::pair<bool, double> TryGetNumericAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback);

int GetIntAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback, int defaultValue,
                    const DoubleConstants& doubleConstants, int max = INT_MAX);
unsigned int GetUIntAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                              unsigned int defaultValue, const DoubleConstants& doubleConstants,
                              unsigned int max = UINT_MAX);
unsigned long GetULongAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                                unsigned long defaultValue, const DoubleConstants& doubleConstants,
                                unsigned long max = ULONG_MAX);
float GetFloatAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback, float defaultValue,
                        const DoubleConstants& doubleConstants, float max = 3.402823466e+38F);
double GetDoubleAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                          const DoubleConstants& doubleConstants, double defaultValue, double max = 1.7976931348623157e308);

// Required forms: a missing attribute throws "[context: ]Attribute (<name>) required not defined".
int GetRequiredIntAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                            const DoubleConstants& doubleConstants, int max = INT_MAX, std::string_view context = {});
float GetRequiredFloatAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                                const DoubleConstants& doubleConstants, float max = 3.402823466e+38F,
                                std::string_view context = {});
double GetRequiredNumericAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                                   const DoubleConstants& doubleConstants, double max = 1.7976931348623157e308,
                                   std::string_view context = {});

} // namespace Quorvel::XMLUtils
