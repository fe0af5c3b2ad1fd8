#include "wrapperlib/src/Nks/NksMetadataBuilder.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cctype>

namespace Quorvel::WrapperLib {

namespace nksv1 = nks::metadata::v1;
using Attributes = nksv1::parameter_descriptive_info::Attributes;

namespace {

constexpr const char* kBlanks = " \t\n\v\f\r";

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

std::vector<NksParamEntry> BuildNksPerformanceParams(const JuceQuorvelLib::MidiAssignmentConfig& config,
                                                     const ParamDescriptorLookup& lookup)
{
    std::vector<NksParamEntry> entries;
    for (const int number : kNksPerformanceControllers)
    {
        const JuceQuorvelLib::MidiCCAssignment* assignment = config.FindCC(number, 0);
        if (assignment == nullptr)
            continue;
        NksParamEntry entry;
        entry.mId = assignment->mParamId < 0 ? kNoParamId : static_cast<std::uint32_t>(assignment->mParamId);
        if (const ParamDescriptor* descriptor = entry.mId == kNoParamId ? nullptr : lookup(entry.mId))
            entry.mName = descriptor->mShortDisplayName.empty() ? descriptor->mDisplayName : descriptor->mShortDisplayName;
        entries.push_back(std::move(entry));
        if (entries.size() == kNksPerformanceControllers.size())
            break;
    }
    return entries;
}

std::optional<std::string> MapNksWaveformItem(const std::string& item)
{
    const std::string text = Lower(item);
    if (text == "on" || text == "off")
        return std::nullopt;
    if (Contains(text, "rand"))
        return "Rand";
    if (Contains(text, "noise"))
        return nksv1::kWaveNoise;
    if (Contains(text, "square"))
        return nksv1::kWaveSquare;
    if (Contains(text, "saw") && Contains(text, "up"))
        return nksv1::kWaveSaw;
    if (Contains(text, "saw") && Contains(text, "down"))
        return nksv1::kWaveSaw2;
    if (Contains(text, "saw"))
        return nksv1::kWaveSaw3;
    if (Contains(text, "sine"))
        return nksv1::kWaveSine;
    if (Contains(text, "tri"))
        return nksv1::kWaveTriangle;
    if (Contains(text, "s & h") || Contains(text, "s&h") || Contains(text, "snh"))
        return "S&H";
    return nksv1::kWaveDefault;
}

std::optional<Attributes> DescribeNksParameter(const ParamDescriptor& descriptor)
{
    const float minimum = descriptor.mMapping.GetMinimum();
    const float maximum = descriptor.mMapping.GetMaximum();
    if (minimum < 0.0f && maximum == -minimum)
        return Attributes{1, 0, 0, {}};
    if (Contains(Lower(descriptor.mDisplayName), "on/off") && !descriptor.mIsList)
        return Attributes{2, 0, 2, {"Off", "On"}};
    const std::vector<std::string>* items =
        descriptor.mIsList && descriptor.mItemList != nullptr ? &descriptor.mItemList->mItems : nullptr;
    if (items != nullptr && items->size() >= 3 &&
        (Contains(Lower(descriptor.mName), "wave") || Contains(Lower(descriptor.mName), "shape")))
    {
        Attributes attributes{3, 6, static_cast<std::uint32_t>(items->size()), {}};
        for (const std::string& item : *items)
        {
            auto value = MapNksWaveformItem(item);
            if (!value)
                return std::nullopt;
            attributes.display_values.push_back(std::move(*value));
        }
        return attributes;
    }
    return std::nullopt;
}

std::string NksNavigationName(const std::string& name)
{
    const auto position = Lower(name).find("on/off");
    if (position == std::string::npos)
        return name;
    std::string head = name.substr(0, position);
    const auto first = head.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return name;
    head = head.substr(first, head.find_last_not_of(kBlanks) - first + 1);
    return head;
}

nksv1::Metadata BuildNksMetadata(const std::vector<NksParamEntry>& performance, const ParamGroupTree& tree,
                                 const std::vector<std::pair<std::uint32_t, const ParamDescriptor*>>& parameters)
{
    CLog& log = *CLog::Instance();
    nksv1::Metadata metadata;
    nksv1::Page page{kNksPerformancePageName, {}};
    for (const NksParamEntry& entry : performance)
    {
        page.parameters.push_back({entry.mId, entry.mName});
        log.Log("parameters", CLog::kInfo, "[NKS] Performance: ", entry.mName);
    }
    metadata.performance_mode.push_back(std::move(page));

    for (const ParamSection& section : tree)
    {
        nksv1::Group group{section.mName, {}};
        for (const ParamGroup& paramGroup : section.mGroups)
        {
            nksv1::Section navigation{paramGroup.mName, {}};
            for (const NksParamEntry& entry : paramGroup.mEntries)
            {
                const std::string name = NksNavigationName(entry.mName);
                navigation.parameters.push_back({entry.mId, name});
                log.Log("parameters", CLog::kInfo, "[NKS] Group: ", section.mName, " Section:", paramGroup.mName,
                        " Parameter:", name);
            }
            group.sections.push_back(std::move(navigation));
        }
        metadata.groups.push_back(std::move(group));
    }

    for (const auto& [id, descriptor] : parameters)
    {
        if (descriptor == nullptr || !IsNksVisible(*descriptor))
            continue;
        if (auto attributes = DescribeNksParameter(*descriptor))
            metadata.descriptive_info.emplace(id, std::move(*attributes));
    }
    return metadata;
}

} // namespace Quorvel::WrapperLib
