// The host and internal parameter trees: blocks, conditions, included parameter files.
#include "wrapperlib/src/QuorvelProcessor/ContentLoader.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/xml/RequireAttribute.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/QuorvelProcessor/XmlHelpers.h"

#include <charconv>
#include <cmath>

namespace Quorvel::WrapperLib {

using namespace XmlHelpers;

namespace {

std::int64_t EvaluateTruncated(const std::string& text, const SPredefinedInfo& info)
{
    return static_cast<std::int64_t>(std::trunc(ArithmeticExpression(text).Evaluate(info.mNumericConstants)));
}

std::int64_t ReadIfCondition(const XmlNode& node, const SPredefinedInfo& info)
{
    const XmlAttribute* constant = Attribute(node, "constant");
    RequireAttribute(constant, __FILE__, __LINE__, "constant", "if");
    const std::int64_t condition = EvaluateCondition(ValueText(constant), info);
    if (condition != 0 && condition != 1)
        QUORVEL_THROW("<if>: constant must evaluate to 0 or 1.");
    return condition;
}

std::int64_t ReadBlockCount(const XmlNode& block, const SPredefinedInfo& info)
{
    const XmlAttribute* nb = Attribute(block, "nbblock");
    if (nb == nullptr)
        return 1;
    const std::int64_t n = EvaluateTruncated(ValueText(nb), info);
    if (n < 0)
        QUORVEL_THROW("Bad nbblock in block " + ValueText(Attribute(block, "name")) + ": " + std::to_string(n));
    return n;
}

} // namespace

void ContentLoader::ReadParamDescription()
{
    const XmlNode& root = *mRootNode;
    const XmlNode* vst = FirstElementNamed(root, "vst");
    xml_tools::RequireNode(vst, __FILE__, __LINE__, "vst");
    if (NextElementNamed(vst, "vst") != nullptr)
        QUORVEL_THROW("Only one vst node is allowed");
    const XmlNode* internal = FirstElementNamed(root, "internal");
    xml_tools::RequireNode(internal, __FILE__, __LINE__, "internal");
    if (NextElementNamed(internal, "internal") != nullptr)
        QUORVEL_THROW("Only one internal node is allowed");

    ParameterDescriptors& descriptors = InstrumentParamDescArray::GetInstrumentDescriptors(mInstrumentId);
    std::unique_ptr<ParametersParsingHelper> helper = CreateParametersParsingHelper(
        descriptors, true, mIsMainLoader, mAllowAssignableInternalParam, mMidiAssignableByDefault);
    helper->mMainProcessorName = mMainProcessorName;

    // Both trees are counted first, so the lists are reserved once and the constants of every
    // included file are known before the first parameter is read.
    const unsigned hostCount = CountParamsTags(*vst, helper->mParamCounts, mPredefinedInfo) +
                               (helper->mWithMidiCCHelpers ? kReservedVstParamCount + kMidiHelperCount
                                                           : kReservedVstParamCount);
    const unsigned internalCount =
        CountParamsTags(*internal, helper->mParamCounts, mPredefinedInfo) + kReservedInternalParamCount;
    descriptors.Reserve(hostCount, internalCount);

    ReadParamsNode(*vst, mPredefinedInfo, *helper);

    auto* log = CLog::Instance();
    if (mIsMainLoader && log->IsEnabled("parameters", CLog::kInfo)) {
        std::string lines;
        for (std::size_t i = 0; i < descriptors.mVstParamDescriptors.size(); ++i) {
            const ParamDescriptor& d = descriptors.mVstParamDescriptors[i];
            if ((d.mHostFlags & HostParamFlags::kCanAutomate) == 0)
                break;
            lines += std::to_string(i) + ": " + d.mDisplayName + "\n";
        }
        log->Log("parameters", CLog::kInfo, "VST Parameters:\n", lines);
    }

    AddReservedHostParams(*helper);
    helper->mAllAutomatableSoFar = true;
    helper->mReadingVst = false;
    ReadParamsNode(*internal, mPredefinedInfo, *helper);
    AddAutomaticInternalParams(*helper);
}

void ContentLoader::ReadParamsNode(const XmlNode& node, SPredefinedInfo& info, ParametersParsingHelper& helper)
{
    ReadAndInsertParamsTags(node, info, helper, BlockContext{});
}

unsigned ContentLoader::CountParamsTags(const XmlNode& node, std::unordered_map<const XmlNode*, unsigned>& counts,
                                        SPredefinedInfo& info)
{
    std::uint64_t total = 0;
    for (const XmlNode* child = FirstElementNamed(node, "xmlfile_parameters"); child != nullptr;
         child = NextElementNamed(child, "xmlfile_parameters")) {
        std::string path;
        XmlDocument& document = LoadIncludedXmlFile(*child, info, path);
        const std::string previous = std::exchange(info.mCurrentFile, path);
        ParseConstants(*document.Root(), info);
        total += CountParamsTags(*document.Root(), counts, info);
        info.mCurrentFile = previous;
    }
    for (const XmlNode* child = FirstElementNamed(node, "block"); child != nullptr;
         child = NextElementNamed(child, "block")) {
        const std::int64_t n = ReadBlockCount(*child, info);
        total += static_cast<std::uint64_t>(n) * CountParamsTags(*child, counts, info);
    }
    for (const XmlNode* child = FirstElementNamed(node, "param"); child != nullptr;
         child = NextElementNamed(child, "param"))
        ++total;
    for (const XmlNode* child = FirstElementNamed(node, "if"); child != nullptr; child = NextElementNamed(child, "if"))
        if (ReadIfCondition(*child, info) == 1)
            total += CountParamsTags(*child, counts, info);
    // Only a reservation: a description beyond the id range fails when it is read.
    const auto result = static_cast<unsigned>(std::min<std::uint64_t>(total, kParamIndexMask));
    counts[&node] = result;
    return result;
}

void ContentLoader::ReadAndInsertParamsTags(const XmlNode& node, SPredefinedInfo& info, ParametersParsingHelper& helper,
                                            const BlockContext& context)
{
    auto* log = CLog::Instance();
    if (log->IsEnabled("description", CLog::kInfo))
        log->Log("description", CLog::kInfo, "ReadAndInsertParamsTags ", Name(&node),
                 ", inBlockNodeName:", context.mNamePrefix);
    for (const XmlNode* child = FirstElement(node); child != nullptr; child = NextElement(child)) {
        const std::string_view name = Name(child);
        if (name == "param") {
            ParamDescriptor descriptor;
            ReadParamNode(descriptor, *child, info, helper.mReadingVst, context, helper.mMainProcessorName,
                          helper.mAllowAssignableInternalParam, helper.mMidiAssignableByDefault);
            if (descriptor.mName == "PluginEnabled")
                log->Log("description", CLog::kWarning,
                         "Deprecated mandatory parameter PluginEnabled found in xml parameters file, consider "
                         "removing it.");
            helper.OnParamRead(descriptor, *child);
            helper.AddParam(std::move(descriptor));
        } else if (name == "block") {
            ExpandBlock(*child, info, helper, context);
        } else if (name == "if") {
            if (ReadIfCondition(*child, info) == 1)
                ReadAndInsertParamsTags(*child, info, helper, context);
        } else if (name == "xmlfile_parameters") {
            std::string path;
            XmlDocument& document = LoadIncludedXmlFile(*child, info, path);
            const std::string previous = std::exchange(info.mCurrentFile, path);
            ReadItemLists(*document.Root(), info, false);
            ReadMappingTables(*document.Root(), info);
            ReadAndInsertParamsTags(*document.Root(), info, helper, context);
            info.mCurrentFile = previous;
        } else if (name == "constants" || name == "item_list" || name == "mapping-table") {
            continue;
        } else {
            QUORVEL_THROW("Node not enabled " + std::string(name) + " under parent " + std::string(Name(&node)));
        }
    }
}

void ContentLoader::ExpandBlock(const XmlNode& block, SPredefinedInfo& info, ParametersParsingHelper& helper,
                                const BlockContext& context)
{
    // The first attribute of a name counts.
    const XmlAttribute* nameAttribute = Attribute(block, "name");
    RequireAttribute(nameAttribute, __FILE__, __LINE__, "name");
    const std::string name = ValueText(nameAttribute);
    const XmlAttribute* displayName = Attribute(block, "display_name");
    const XmlAttribute* parentGroupName = Attribute(block, "parent_group_name");
    const XmlAttribute* groupName = Attribute(block, "group_name");
    const std::int64_t n = ReadBlockCount(block, info);
    std::int64_t firstIndex = 1;
    if (const XmlAttribute* f = Attribute(block, "firstblock"))
        firstIndex = EvaluateTruncated(ValueText(f), info);
    bool underscore = true;
    if (const XmlAttribute* a = Attribute(block, "underscore"))
        underscore = xml_tools::GetBoolAttribute(a, "block");
    bool noPrefix = false;
    if (const XmlAttribute* a = Attribute(block, "block_procname_no_prefix"))
        noPrefix = xml_tools::GetBoolAttribute(a, "block");
    const std::string procName = ValueText(Attribute(block, "block_procname"));

    bool innerJoin = underscore;
    if (name.empty() && n == 1 && (groupName != nullptr || parentGroupName != nullptr))
        innerJoin = false;

    const auto findList = [&](const char* attribute) -> const ParamItemList* {
        const XmlAttribute* a = Attribute(block, attribute);
        if (a == nullptr)
            return nullptr;
        const std::string listName = ValueText(a);
        const auto found = info.mItemLists.find(listName);
        if (found == info.mItemLists.end())
            QUORVEL_THROW("can't find item_list " + listName + " for block " + name);
        const std::size_t size = found->second->mItems.size();
        if (static_cast<std::int64_t>(size) != n)
            QUORVEL_THROW("item_list " + listName + " has " + std::to_string(size) + " values but block " + name +
                          " expects " + std::to_string(n));
        return found->second;
    };
    const ParamItemList* nameList = findList("name_list");
    const ParamItemList* displayList = findList("display_name_list");

    for (std::int64_t k = 0; k < n; ++k) {
        const std::string idx = n == 1 ? std::string() : std::to_string(firstIndex + k);
        const std::string repetition = "block" + std::to_string(k + 1);

        std::string namePart;
        if (const XmlAttribute* a = Attribute(block, repetition + "_name"))
            namePart = ValueText(a);
        else if (nameList != nullptr)
            namePart = nameList->mItems[static_cast<std::size_t>(k)];
        else
            namePart = name + idx;

        BlockContext inner;
        inner.mNamePrefix = context.mNamePrefix.empty()
                                ? namePart
                                : context.mNamePrefix + (context.mJoinWithUnderscore ? "_" : "") + namePart;

        std::string displayPart;
        if (const XmlAttribute* a = Attribute(block, repetition + "_displayname")) {
            displayPart = ReplaceBlockIndices(ValueText(a), inner.mNamePrefix, 0);
        } else if (displayList != nullptr) {
            displayPart = displayList->mItems[static_cast<std::size_t>(k)];
        } else if (displayName != nullptr) {
            displayPart = ReplaceBlockIndices(ValueText(displayName), inner.mNamePrefix, 0);
            if (!displayPart.empty())
                displayPart += idx;
        } else {
            displayPart = namePart;
        }

        if (displayPart.empty())
            inner.mDisplayPrefix = context.mDisplayPrefix;
        else if (context.mDisplayPrefix.empty())
            inner.mDisplayPrefix = displayPart;
        else
            inner.mDisplayPrefix = context.mDisplayPrefix + (context.mJoinWithUnderscore ? " " : "") + displayPart;

        inner.mProcessorNamePrefix = context.mProcessorNamePrefix.empty()
                                         ? std::string()
                                         : context.mProcessorNamePrefix + (context.mJoinWithUnderscore ? "_" : "");
        if (!procName.empty())
            inner.mProcessorNamePrefix += procName + idx;

        const std::string& label = displayPart.empty() ? namePart : displayPart;
        std::string parentGroup = context.mDefaultParentGroup;
        std::string group = context.mDefaultGroup;
        const auto blockGroup = [&]() { return ReplaceBlockIndices(ValueText(groupName), inner.mNamePrefix, 0); };
        if (parentGroupName != nullptr) {
            parentGroup = ValueText(parentGroupName);
            group = groupName != nullptr ? blockGroup() : label;
            if (parentGroup.empty()) {
                parentGroup = context.mDefaultParentGroup.empty() ? group : context.mDefaultParentGroup + " " + group;
                group.clear();
            }
        } else if (!context.mDefaultParentGroup.empty()) {
            if (groupName != nullptr)
                group = blockGroup();
            else if (context.mDefaultGroup.empty())
                group = label;
        } else {
            parentGroup = groupName != nullptr ? blockGroup() : label;
        }
        inner.mDefaultParentGroup = std::move(parentGroup);
        inner.mDefaultGroup = std::move(group);
        inner.mJoinWithUnderscore = innerJoin;
        inner.mKeepProcessorName = noPrefix;
        ReadAndInsertParamsTags(block, info, helper, inner);
    }
}

std::string ContentLoader::ReplaceBlockIndices(const std::string& text, const std::string& name, int offset)
{
    static constexpr std::string_view kMarker = "IDX_";
    if (text.size() < 4 || text.find(kMarker) == std::string::npos)
        return text;
    std::string result = text;
    std::size_t searchFrom = 0;
    while (true) {
        const std::size_t at = result.find(kMarker, searchFrom);
        if (at == std::string::npos)
            break;
        const std::size_t blockStart = at + kMarker.size();
        std::size_t blockEnd = blockStart;
        while (blockEnd < result.size() && result[blockEnd] != ' ' && result[blockEnd] != '_' &&
               result.compare(blockEnd, kMarker.size(), kMarker) != 0)
            ++blockEnd;
        const std::string block = result.substr(blockStart, blockEnd - blockStart);
        if (block.empty())
            QUORVEL_THROW("Empty block name in '" + text + "' for parameter " + name);

        std::size_t found = std::string::npos;
        for (std::size_t pos = name.find(block); pos != std::string::npos; pos = name.find(block, pos + 1)) {
            const std::size_t after = pos + block.size();
            if (after == name.size() || (name[after] >= '0' && name[after] <= '9')) {
                found = pos;
                break;
            }
        }
        if (found == std::string::npos)
            QUORVEL_THROW("Couldn't find idx in block " + block + " for parameter " + name);
        std::size_t digitsEnd = found + block.size();
        while (digitsEnd < name.size() && name[digitsEnd] >= '0' && name[digitsEnd] <= '9')
            ++digitsEnd;
        const std::string digits = name.substr(found + block.size(), digitsEnd - found - block.size());
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
            QUORVEL_THROW("Bad block index for parameter " + name + ": " + digits);
        const std::string replacement = std::to_string(static_cast<std::int64_t>(value) + offset);
        result.replace(at, kMarker.size() + block.size(), replacement);
        searchFrom = at + replacement.size();
    }
    return result;
}

} // namespace Quorvel::WrapperLib
