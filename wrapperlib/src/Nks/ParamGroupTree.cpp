#include "wrapperlib/src/Nks/ParamGroupTree.h"

#include <algorithm>
#include <cctype>

namespace Quorvel::WrapperLib {

namespace {

constexpr const char* kBlanks = " \t\n\v\f\r";

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// "Pedal 1" gives "Pedal " (the blank stays); empty when the name does not end in a digit or is
// made of digits only.
std::string BaseOfNumberedName(const std::string& name)
{
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name.back())))
        return {};
    auto end = name.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1])))
        --end;
    return name.substr(0, end);
}

// The first prefix that changes the text wins.
std::string StripFirst(const std::string& text, const std::vector<std::string>& prefixes)
{
    for (const std::string& prefix : prefixes)
    {
        if (prefix.empty())
            continue;
        std::string stripped = StripNamePrefix(text, prefix);
        if (stripped != text)
            return stripped;
    }
    return text;
}

template <class T>
T& FindOrAdd(std::vector<T>& list, const std::string& name, const char* frontName)
{
    const auto found = std::find_if(list.begin(), list.end(), [&](const T& item) { return item.mName == name; });
    if (found != list.end())
        return *found;
    T item;
    item.mName = name;
    if (name == frontName)
        return *list.insert(list.begin(), std::move(item));
    list.push_back(std::move(item));
    return list.back();
}

} // namespace

bool IsNksVisible(const ParamDescriptor& descriptor)
{
    return descriptor.mHostFlags != HostParamFlags::kMidiCC &&
           (descriptor.mFlags & (ParamFlags::kSavedInState | ParamFlags::kSavedInPreset)) != 0;
}

std::string StripNamePrefix(const std::string& text, const std::string& prefix)
{
    if (text.compare(0, prefix.size(), prefix) != 0)
        return text;
    std::string rest = Trim(text.substr(prefix.size()));
    if (rest.empty() || std::isdigit(static_cast<unsigned char>(rest.front())))
        return text;
    return rest;
}

ParamGroupTree BuildParamGroupTree(const std::vector<std::pair<std::uint32_t, const ParamDescriptor*>>& parameters)
{
    ParamGroupTree tree;
    for (const auto& [id, descriptor] : parameters)
    {
        if (descriptor == nullptr || !IsNksVisible(*descriptor))
            continue;
        const std::string& rawSection = descriptor->mParentGroupName;
        const std::string& rawGroup = descriptor->mGroupName;
        const std::string sectionName = rawSection.empty() ? kDefaultSectionName : rawSection;
        const std::string base = BaseOfNumberedName(rawSection);
        const std::vector<std::string> sectionPrefixes = {rawSection, base};

        std::string groupName = rawGroup.empty() ? kDefaultGroupName : rawGroup;
        groupName = StripFirst(groupName, sectionPrefixes);

        std::vector<std::string> entryPrefixes;
        if (!rawSection.empty() && !rawGroup.empty())
            entryPrefixes.push_back(rawSection + " " + rawGroup);
        if (!base.empty() && !rawGroup.empty())
            entryPrefixes.push_back(base + " " + rawGroup);
        entryPrefixes.push_back(rawGroup);
        entryPrefixes.push_back(rawSection);
        entryPrefixes.push_back(base);
        const std::string entryName = StripFirst(descriptor->mDisplayName, entryPrefixes);

        ParamSection& section = FindOrAdd(tree, sectionName, kDefaultSectionName);
        ParamGroup& group = FindOrAdd(section.mGroups, groupName, kDefaultGroupName);
        group.mEntries.push_back({id, entryName});
    }
    return tree;
}

} // namespace Quorvel::WrapperLib
