// Constants, item lists, mapping tables and generated item lists of a contents file.
#include "wrapperlib/src/QuorvelProcessor/ContentLoader.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/xml/RequireAttribute.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/QuorvelProcessor/XmlHelpers.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>

namespace Quorvel::WrapperLib {

using namespace XmlHelpers;

namespace {

constexpr std::size_t kMaxItemTextBytes = 256;

double Evaluate(const std::string& text, const SPredefinedInfo& info)
{
    return ArithmeticExpression(text).Evaluate(info.mNumericConstants);
}

// Whether the expression scanner reads the whole text as one constant name.
bool IsWholeConstantName(std::string_view name)
{
    std::size_t pos = 0;
    if (name.substr(0, 2) == "${") {
        const std::size_t close = name.find('}', 2);
        return close != std::string_view::npos && close + 1 == name.size() && close > 2;
    }
    while (pos < name.size()) {
        const char c = name[pos];
        if (c == '$' || c == '{') {
            const std::size_t close = name.find('}', pos + 1);
            pos = close == std::string_view::npos ? pos + 1 : close + 1;
            continue;
        }
        switch (c) {
        case ' ': case '!': case '%': case '&': case '(': case ')': case '*': case '+':
        case '-': case '/': case '<': case '=': case '>': case '\\': case '|':
            return false;
        default:
            ++pos;
        }
    }
    return !name.empty();
}

std::int32_t LastValue(const ParamItemList& list)
{
    return static_cast<std::int32_t>(list.mValues.back());
}

// Appends an enumeration to another, numbering its values after the target's.
void AppendItemList(ParamItemList& target, const ParamItemList& source)
{
    if (!target.mAutoValues || !source.mAutoValues)
        QUORVEL_THROW("Can't use item_list with processor_value attributes when it's not the only node.");
    const auto offset = static_cast<std::uint32_t>(target.mValues.size());
    // The source may be the target itself (a list appended to itself): copy first.
    const std::vector<std::string> texts = source.mItems;
    const std::vector<std::uint32_t> values = source.mValues;
    target.mItems.insert(target.mItems.end(), texts.begin(), texts.end());
    for (const std::uint32_t v : values)
        target.mValues.push_back(v + offset);
}

std::string FormatItemNumber(double x)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << static_cast<float>(x);
    return out.str();
}

std::string FixedSixDecimals(double x)
{
    // std::to_string gives "%f", six decimals.
    return std::to_string(x);
}

} // namespace

// ---- Constants ----------------------------------------------------------------------------------

bool ContentLoader::ParseConstants(const XmlNode& node, SPredefinedInfo& info)
{
    const XmlNode* constants = FirstElementNamed(node, "constants");
    if (constants == nullptr)
        return true;
    for (const XmlNode* child = FirstElement(*constants); child != nullptr; child = NextElement(child)) {
        if (IsNamed(child, "xmlfile")) {
            std::string path;
            XmlDocument& document = LoadIncludedXmlFile(*child, info, path);
            const std::string previous = std::exchange(info.mCurrentFile, path);
            const bool parsed = ParseConstants(*document.Root(), info);
            info.mCurrentFile = previous;
            // An unsupported element in an included file fails the read like one in the file itself.
            if (!parsed)
                return false;
            continue;
        }
        const XmlAttribute* nameAttribute = Attribute(*child, "name");
        const bool isDouble = IsNamed(child, "double");
        const bool isString = IsNamed(child, "string");
        if (!isDouble && !isString) {
            CLog::Instance()->LogWithLocation("gui", CLog::kError, SourceFileName(__FILE__), __LINE__,
                                              "ParseConstants",
                                              "[XML] Constants Node not supported in param xml: ", Name(child),
                                              " title = ", ValueText(nameAttribute));
            return false;
        }
        RequireAttribute(nameAttribute, __FILE__, __LINE__, "name");
        const std::string name = ValueText(nameAttribute);
        if (name.empty() || name.front() == '-' || (name.front() >= '0' && name.front() <= '9'))
            QUORVEL_THROW("Constants can't begin with a '-' or a number: " + name);
        const XmlAttribute* ignore = Attribute(*child, "ignore-if-exists");
        const bool ignoreIfExists = ignore != nullptr && Value(ignore) == "1";

        if (isDouble) {
            if (ignoreIfExists && info.mNumericConstants.contains(name))
                continue;
            const XmlAttribute* value = Attribute(*child, "value");
            RequireAttribute(value, __FILE__, __LINE__, "value");
            const double number = Evaluate(ValueText(value), info);
            if (!IsWholeConstantName(name))
                QUORVEL_THROW("Invalid arithmetic constant name \"" + name +
                              "\": contains reserved characters ( ()*/\\%+-<>=!&|)");
            if (!info.mNumericConstants.emplace(name, number).second)
                QUORVEL_THROW("Arithmetic constant \"" + name + "\" already exists !");
            continue;
        }
        if (ignoreIfExists && info.mStringConstants.contains(name))
            continue;
        const XmlAttribute* value = Attribute(*child, "value");
        RequireAttribute(value, __FILE__, __LINE__, "value");
        std::string resolved = ResolveConstant(Value(value), info.mStringConstants);
        // String constants are substituted by plain replacement: a name inside another would
        // replace part of it.
        for (const auto& [existing, unused] : info.mStringConstants)
            if (existing.find(name) != std::string::npos || name.find(existing) != std::string::npos)
                QUORVEL_THROW("Conflict in constant names (one is a substring of the other): " + name + " vs " +
                              existing + " ");
        info.mStringConstants.emplace(name, std::move(resolved));
    }
    return true;
}

// ---- Item lists ---------------------------------------------------------------------------------

void ContentLoader::ReadItemLists(const XmlNode& node, SPredefinedInfo& info, bool clearFirst)
{
    if (clearFirst)
        info.mItemLists.clear();
    for (const XmlNode* child = FirstElementNamed(node, "item_list"); child != nullptr;
         child = NextElementNamed(child, "item_list")) {
        const XmlAttribute* nameAttribute = Attribute(*child, "name");
        RequireAttribute(nameAttribute, __FILE__, __LINE__, "name");
        const std::string name = ValueText(nameAttribute);
        if (info.mItemLists.contains(name))
            QUORVEL_THROW("Duplicated Item List name " + name);
        ParamItemList& list = ReadUnversionnedItemList(*child, info, name, false);
        info.mItemLists[name] = &list;
    }
}

ParamItemList& ContentLoader::ReadUnversionnedItemList(const XmlNode& body, SPredefinedInfo& info,
                                                       const std::string& name, bool strictValues)
{
    std::size_t count = 0;
    const XmlNode* onlyChild = nullptr;
    for (const XmlNode* child = FirstElement(body); child != nullptr; child = NextElement(child)) {
        ++count;
        onlyChild = child;
    }
    if (count == 1 && IsNamed(onlyChild, "item_list")) {
        const XmlAttribute* listName = Attribute(*onlyChild, "name");
        RequireAttribute(listName, __FILE__, __LINE__, "name");
        const auto found = info.mItemLists.find(ValueText(listName));
        if (found == info.mItemLists.end())
            QUORVEL_THROW("Item List " + ValueText(listName) + " not existing");
        return *found->second;
    }
    if (count == 1 && Attribute(*onlyChild, "from") != nullptr) {
        std::int32_t next = 0;
        return GetPrecomputedFromToList(nullptr, *onlyChild, name, info, next);
    }
    if (info.mParamDescriptors == nullptr)
        QUORVEL_THROW("Item List " + name + ": no parameter descriptors to hold it");
    ParamItemList& list = info.mParamDescriptors->AddItemList();
    list.mItems.reserve(std::max<std::size_t>(count, 1));
    list.mValues.reserve(std::max<std::size_t>(count, 1));
    std::int32_t runningValue = 0;
    ReadItemListBody(body, info, list, name, strictValues, runningValue);
    return list;
}

void ContentLoader::ReadItemListBody(const XmlNode& body, SPredefinedInfo& info, ParamItemList& list,
                                     const std::string& name, bool strictValues, std::int32_t& runningValue)
{
    auto* log = CLog::Instance();
    for (const XmlNode* child = FirstElement(body); child != nullptr; child = NextElement(child)) {
        if (IsNamed(child, "item")) {
            if (Attribute(*child, "from") != nullptr) {
                GetPrecomputedFromToList(&list, *child, name, info, runningValue);
                continue;
            }
            const XmlAttribute* text = Attribute(*child, "text");
            RequireAttribute(text, __FILE__, __LINE__, "text");
            if (text->value_size() > kMaxItemTextBytes)
                QUORVEL_THROW("Item too long " + ValueText(text));
            list.mItems.emplace_back(Value(text));

            std::int32_t value = runningValue;
            if (const XmlAttribute* processorValue = Attribute(*child, "processorvalue")) {
                list.mAutoValues = false;
                const std::string valueText = ValueText(processorValue);
                const double number = std::strtod(valueText.c_str(), nullptr);
                const bool integral = std::isfinite(number) &&
                                      number >= std::numeric_limits<std::int32_t>::min() &&
                                      number <= std::numeric_limits<std::int32_t>::max() &&
                                      static_cast<double>(static_cast<std::int32_t>(number)) == number &&
                                      static_cast<double>(static_cast<float>(number)) == number;
                if (!integral) {
                    log->Log("description", CLog::kError, "Node ", "item", " in ", name,
                             " uses a non int discrete value, the items should be mapped to int values for the "
                             "processor");
                    QUORVEL_THROW(name +
                                  " uses a non int discrete value, the items should be mapped to int values for the "
                                  "processor");
                }
                value = static_cast<std::int32_t>(number);
            } else if (!list.mAutoValues) {
                log->Log("description", CLog::kError, "Node ", "item", " in ", name,
                         " uses item without specifying the value for the processor", "\n",
                         "If you prefer to have automatic values use just never set the processor value for any of "
                         "the items and values will be starting at zero like an enumeration ");
            }
            list.mValues.push_back(static_cast<std::uint32_t>(value));
            if (strictValues && !list.mAutoValues)
                RequireAttribute(Attribute(*child, "processorvalue"), __FILE__, __LINE__, "processorvalue");
            ++runningValue;
        } else if (IsNamed(child, "if")) {
            const XmlAttribute* constant = Attribute(*child, "constant");
            RequireAttribute(constant, __FILE__, __LINE__, "constant", "if");
            const std::int64_t condition = EvaluateCondition(ValueText(constant), info);
            if (condition == 1)
                ReadItemListBody(*child, info, list, name, strictValues, runningValue);
            else if (condition != 0)
                QUORVEL_THROW("<if>: constant must evaluate to 0 or 1.");
        } else if (IsNamed(child, "item_list")) {
            if (Attribute(*child, "version") != nullptr)
                QUORVEL_THROW(name + ": can't have versionned item_list inside another item_list.");
            const XmlAttribute* listName = Attribute(*child, "name");
            RequireAttribute(listName, __FILE__, __LINE__, "name");
            const auto found = info.mItemLists.find(ValueText(listName));
            if (found == info.mItemLists.end())
                QUORVEL_THROW("Item List " + ValueText(listName) + " not existing");
            AppendItemList(list, *found->second);
            runningValue = list.mValues.empty() ? 0 : LastValue(list) + 1;
        }
    }
}

// ---- Mapping tables -----------------------------------------------------------------------------

void ContentLoader::ReadMappingTables(const XmlNode& node, SPredefinedInfo& info)
{
    for (const XmlNode* child = FirstElementNamed(node, "mapping-table"); child != nullptr;
         child = NextElementNamed(child, "mapping-table")) {
        const XmlAttribute* nameAttribute = Attribute(*child, "name");
        RequireAttribute(nameAttribute, __FILE__, __LINE__, "name");
        const XmlAttribute* valuesAttribute = Attribute(*child, "values");
        RequireAttribute(valuesAttribute, __FILE__, __LINE__, "values");
        const std::string name = ValueText(nameAttribute);
        const std::string values = ValueText(valuesAttribute);

        std::vector<float> points;
        const char* p = values.c_str();
        while (*p != '\0') {
            if (*p == 'f' || *p == ',' || *p == ' ' || *p == '\t') {
                ++p;
                continue;
            }
            char* end = nullptr;
            const float number = std::strtof(p, &end);
            if (end == p)
                QUORVEL_THROW("mapping-table '" + name + "': Can't convert value to float: " + std::string(p));
            points.push_back(number);
            p = end;
        }
        if (info.mParamDescriptors == nullptr)
            QUORVEL_THROW("mapping-table '" + name + "': no parameter descriptors to hold it");
        info.mParamDescriptors->AddCustomMapping(name, std::move(points));
    }
}

// ---- Generated lists ----------------------------------------------------------------------------

ParamItemList& ContentLoader::GetPrecomputedFromToList(ParamItemList* target, const XmlNode& node,
                                                       const std::string& listName, SPredefinedInfo& info,
                                                       std::int32_t& nextValue)
{
    const XmlAttribute* from = Attribute(node, "from");
    if (node.first_attribute() == nullptr || from == nullptr)
        QUORVEL_THROW("Internal error in GetPrecomputedFromToList.");
    const XmlAttribute* to = Attribute(node, "to");
    const XmlAttribute* text = Attribute(node, "text");
    const XmlAttribute* nb = Attribute(node, "nb");
    const XmlAttribute* step = Attribute(node, "step");

    std::string key;
    std::int64_t first = 0;
    std::int64_t last = 0;
    double start = 0.0;
    double stepValue = 1.0;
    std::uint32_t count = 0;
    bool integral = false;
    if (to != nullptr) {
        if (nb != nullptr)
            QUORVEL_THROW(listName + ": 'to' and 'nb' are mutually exclusive.");
        if (step != nullptr)
            QUORVEL_THROW(listName + ": 'to' and 'step' can't be used together. Use 'step' and 'nb' instead.");
        first = static_cast<std::int64_t>(std::trunc(Evaluate(ValueText(from), info)));
        last = static_cast<std::int64_t>(std::trunc(Evaluate(ValueText(to), info)));
        key = "__From" + std::to_string(first) + "_To" + std::to_string(last);
    } else if (nb != nullptr) {
        start = static_cast<float>(Evaluate(ValueText(from), info));
        if (step != nullptr)
            stepValue = Evaluate(ValueText(step), info);
        const double countValue = std::trunc(Evaluate(ValueText(nb), info));
        // A negative count would wrap to billions of items.
        if (!(countValue >= 0.0) || countValue > std::numeric_limits<std::int32_t>::max())
            QUORVEL_THROW(listName + ": 'nb' must be a count between 0 and 2147483647, not " + ValueText(nb));
        count = static_cast<std::uint32_t>(countValue);
        integral = stepValue == std::trunc(stepValue) && start == std::trunc(start);
        if (integral)
            key = "__From" + std::to_string(static_cast<std::int64_t>(start)) + "_Step" +
                  std::to_string(static_cast<std::int64_t>(stepValue)) + "_Nb" +
                  std::to_string(static_cast<std::int32_t>(count));
        else
            key = "__From" + FixedSixDecimals(start) + "_Step" + FixedSixDecimals(stepValue) + "_Nb" +
                  std::to_string(count);
    }
    const std::string prefix = ValueText(text);
    if (!prefix.empty())
        key += "_" + prefix;

    // An empty result leaves the caller's numbering where it was.
    const auto advance = [&nextValue](const ParamItemList& list) {
        if (!list.mValues.empty())
            nextValue = LastValue(list) + 1;
    };

    if (const auto cached = info.mItemLists.find(key); cached != info.mItemLists.end()) {
        ParamItemList& source = *cached->second;
        if (target != nullptr) {
            AppendItemList(*target, source);
            advance(*target);
            return *target;
        }
        advance(source);
        return source;
    }

    if (to == nullptr && nb == nullptr)
        QUORVEL_THROW(listName + ": 'from' requires 'to' or 'nb'.");
    if (target == nullptr && info.mParamDescriptors == nullptr)
        QUORVEL_THROW(listName + ": no parameter descriptors to hold the generated list");
    ParamItemList& list = target != nullptr ? *target : info.mParamDescriptors->AddItemList();
    if (target == nullptr)
        info.mItemLists[key] = &list;
    std::int32_t value = nextValue;
    if (const XmlAttribute* firstValue = Attribute(node, "first-processor-value"))
        value = static_cast<std::int32_t>(std::atoi(ValueText(firstValue).c_str()));

    const std::size_t before = list.mItems.size();
    if (to != nullptr) {
        const std::int64_t direction = last >= first ? 1 : -1;
        const std::size_t size = static_cast<std::size_t>((last - first) * direction) + 1;
        list.mItems.reserve(before + size);
        list.mValues.reserve(before + size);
        for (std::int64_t n = first;; n += direction) {
            list.mItems.push_back(prefix + std::to_string(n));
            list.mValues.push_back(static_cast<std::uint32_t>(value++));
            if (n == last)
                break;
        }
    } else {
        list.mItems.reserve(before + count);
        list.mValues.reserve(before + count);
        double x = start;
        for (std::uint32_t k = 0; k < count; ++k) {
            list.mItems.push_back(prefix + FormatItemNumber(integral ? std::trunc(x) : x));
            list.mValues.push_back(static_cast<std::uint32_t>(value++));
            x += stepValue;
        }
    }
    advance(list);
    return list;
}

} // namespace Quorvel::WrapperLib
