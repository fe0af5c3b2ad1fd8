#include "jucequorvellib/src/graphics/AttributesMap.h"

#include <stdexcept>

namespace Quorvel::JuceQuorvelLib {

AttributesMap::Entry& AttributesMap::operator[](std::string_view name)
{
    const auto found = mEntries.find(name);
    if (found != mEntries.end())
        return found->second;
    return mEntries.emplace(std::string(name), Entry{}).first->second;
}

const AttributesMap::Entry& AttributesMap::GetEntry(std::string_view name) const
{
    const Entry* entry = Find(name);
    if (entry == nullptr)
        throw std::out_of_range("attribute " + std::string(name) + " not found.");
    return *entry;
}

const AttributesMap::Entry* AttributesMap::Find(std::string_view name) const
{
    const auto found = mEntries.find(name);
    return found == mEntries.end() ? nullptr : &found->second;
}

AttributesMap& AttributesMap::DefConstant(std::string_view name, const AttributeValue& value)
{
    Entry& entry = (*this)[name];
    entry.type = value.Kind();
    entry.value = value;
    entry.getter = [value](const AttributesHolder&) { return value; };
    entry.setter = [](AttributesHolder&, const AttributeValue&) {};
    entry.parser = nullptr;
    entry.flags = kReadOnly | kNotCopied;
    return *this;
}

AttributesMap& AttributesMap::DefImage(std::string_view name)
{
    Entry& entry = (*this)[name];
    entry.type = AttributeKind::String;
    entry.value = AttributeValue(std::string());
    entry.parser = nullptr;
    entry.flags = kImage;
    const std::string imageName(name);
    entry.getter = [imageName](const AttributesHolder& holder) {
        return AttributeValue(Reach<ImageAttributeHolder>(holder).GetImageAttribute(imageName));
    };
    entry.setter = [imageName](AttributesHolder& holder, const AttributeValue& value) {
        const std::string& text = value.ToStringRef();
        Reach<ImageAttributeHolder>(holder).SetImageAttribute(imageName, text);
    };
    return *this;
}

void AttributesHolder::CopyAttributesFrom(const AttributesHolder& source)
{
    const AttributesMap& target = GetAttributesMap();
    const AttributesMap& from = source.GetAttributesMap();
    for (const auto& [name, entry] : target)
    {
        if ((entry.flags & AttributesMap::kNotCopied) != 0 || !entry.getter || !entry.setter)
            continue;
        const AttributesMap::Entry* sourceEntry = &entry;
        if (&target != &from)
        {
            sourceEntry = from.Find(name);
            if (sourceEntry == nullptr || sourceEntry->type != entry.type || !sourceEntry->getter)
                continue;
        }
        const AttributeValue value = sourceEntry->getter(source);
        if (value != entry.getter(*this))
            entry.setter(*this, value);
    }
}

} // namespace Quorvel::JuceQuorvelLib
