#pragma once

#include "jucequorvellib/src/graphics/AttributeConversion.h"
#include "jucequorvellib/src/graphics/AttributeValue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

namespace Quorvel::JuceQuorvelLib {

class AttributesMap;

// An object whose attributes other parts of the editor read and write by name at run time.
class AttributesHolder
{
public:
    virtual ~AttributesHolder() = default;
    // The map of the object's most derived class.
    virtual const AttributesMap& GetAttributesMap() const = 0;

    // Gives this holder the source's values of every copyable attribute both maps share with the
    // same kind; a setter runs only for a value that differs, so agreeing holders see no repaint.
    void CopyAttributesFrom(const AttributesHolder& source);
};

// What an image attribute needs of its holder: the component's image table. Image entries are
// defined only in maps of classes that implement it.
class ImageAttributeHolder
{
public:
    virtual ~ImageAttributeHolder() = default;
    // The stored path, or empty when nothing is stored under the name.
    virtual std::string GetImageAttribute(std::string_view name) const = 0;
    virtual void SetImageAttribute(std::string_view name, const std::string& text) = 0;
};

struct member_function_pointer_tag
{
};
struct classic_function_tag
{
};

// The per-class table from attribute name to how the attribute is read, written and parsed on an
// object of that class. A class's map starts as a copy of its base class's map, so names are
// inherited and later definitions replace them.
class AttributesMap
{
public:
    enum Flags : std::uint32_t
    {
        kReadOnly = 1,
        kNotCopied = 2,
        kImage = 4
    };

    using Getter = std::function<AttributeValue(const AttributesHolder&)>;
    using Setter = std::function<void(AttributesHolder&, const AttributeValue&)>;
    using Parser = std::function<AttributeValue(const std::string&, const std::string&)>;

    struct Entry
    {
        AttributeKind type = AttributeKind::Bool;
        AttributeValue value;
        Getter getter;
        Setter setter;
        Parser parser;
        std::uint32_t flags = 0;
    };

private:
    // Lookups take a string view and allocate nothing.
    struct NameHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    using Table = std::unordered_map<std::string, Entry, NameHash, std::equal_to<>>;

public:
    explicit AttributesMap(std::string_view name) : mName(name) {}
    AttributesMap(std::string_view name, const AttributesMap& base) : mName(name), mEntries(base.mEntries) {}

    const std::string& GetName() const { return mName; }

    // The entry under the name, a new all-zero one when there is none.
    Entry& operator[](std::string_view name);
    // Throws std::out_of_range "attribute <name> not found." for a missing name.
    const Entry& GetEntry(std::string_view name) const;
    // Null for a missing name: for callers that must not throw.
    const Entry* Find(std::string_view name) const;

    Table::const_iterator begin() const { return mEntries.begin(); }
    Table::const_iterator end() const { return mEntries.end(); }
    std::size_t size() const { return mEntries.size(); }

    // A read-only, never copied value.
    AttributesMap& DefConstant(std::string_view name, const AttributeValue& value);
    // A text naming an image of the holder's image table.
    AttributesMap& DefImage(std::string_view name);

    // A data member read and written directly; writing an equal value does nothing, writing a new
    // one repaints the holder when it is a component.
    template <class T, class M, class D>
    AttributesMap& DefReadWrite(std::string_view name, M T::*member, const D& defaultValue);
    template <class T, class M, class D, class P>
    AttributesMap& DefReadWrite(std::string_view name, M T::*member, const D& defaultValue, P parse);

    // A member-function (or callable) getter and setter pair; the setter decides itself what a
    // write does. Callables take the object as `T`, which must then be given explicitly.
    template <class G, class S, class D>
    AttributesMap& DefReadWriteMembers(std::string_view name, G getter, S setter, const D& defaultValue);
    template <class T, class G, class S, class D>
    AttributesMap& DefReadWriteMembers(std::string_view name, G getter, S setter, const D& defaultValue);

    // Every entry of `subMap` under prefix + name, reaching the member object at each access and
    // looking the name up in the member's own map then.
    template <class T, class Sub>
    AttributesMap& DefSubMap(std::string_view prefix, Sub T::*member, const AttributesMap& subMap);

    template <class G>
    static Getter WrapGetter(G getter, member_function_pointer_tag);
    template <class T, class G>
    static Getter WrapGetter(G getter, classic_function_tag);
    template <class S>
    static Setter WrapSetter(S setter, member_function_pointer_tag);
    template <class T, class S>
    static Setter WrapSetter(S setter, classic_function_tag);
    template <class P>
    static Parser WrapParser(P parse);

    // Reaches the class that declares an accessor: a static downcast along the holder hierarchy,
    // a checked cast (std::bad_cast) when reached sideways.
    template <class T>
    static const T& Reach(const AttributesHolder& holder);
    template <class T>
    static T& Reach(AttributesHolder& holder);

private:
    std::string mName;
    Table mEntries;
};

template <class P>
constexpr bool use_two_strings = std::is_invocable_v<P, const std::string&, const std::string&>;

// ---------------------------------------------------------------------------------------------

template <class T>
const T& AttributesMap::Reach(const AttributesHolder& holder)
{
    if constexpr (std::is_base_of_v<AttributesHolder, T>)
        return static_cast<const T&>(holder);
    else
        return dynamic_cast<const T&>(holder);
}

template <class T>
T& AttributesMap::Reach(AttributesHolder& holder)
{
    if constexpr (std::is_base_of_v<AttributesHolder, T>)
        return static_cast<T&>(holder);
    else
        return dynamic_cast<T&>(holder);
}

template <class T, class M, class D>
AttributesMap& AttributesMap::DefReadWrite(std::string_view name, M T::*member, const D& defaultValue)
{
    Entry& entry = (*this)[name];
    entry.type = attribute_conversion::KindOf<M>();
    entry.value = attribute_conversion::ToValue<M>(static_cast<M>(defaultValue));
    entry.flags = 0;
    entry.parser = nullptr;
    entry.getter = [member](const AttributesHolder& holder) {
        return attribute_conversion::ToValueByReference<M>(Reach<T>(holder).*member);
    };
    entry.setter = [member](AttributesHolder& holder, const AttributeValue& value) {
        T& object = Reach<T>(holder);
        auto converted = attribute_conversion::FromValue<M>(value);
        if (object.*member == converted)
            return;
        object.*member = std::move(converted);
        if constexpr (std::is_base_of_v<juce::Component, T>)
            // A buffered image of the component is invalidated as a whole.
            static_cast<juce::Component&>(object).repaint();
    };
    return *this;
}

template <class T, class M, class D, class P>
AttributesMap& AttributesMap::DefReadWrite(std::string_view name, M T::*member, const D& defaultValue, P parse)
{
    DefReadWrite(name, member, defaultValue);
    (*this)[name].parser = WrapParser(std::move(parse));
    return *this;
}

template <class G>
AttributesMap::Getter AttributesMap::WrapGetter(G getter, member_function_pointer_tag)
{
    using Class = typename attribute_conversion::MemberFunctionTraits<G>::Class;
    using Result = typename attribute_conversion::MemberFunctionTraits<G>::Result;
    return [getter](const AttributesHolder& holder) -> AttributeValue {
        const Class& object = Reach<Class>(holder);
        if constexpr (std::is_reference_v<Result>)
            return attribute_conversion::ToValueByReference<std::decay_t<Result>>((object.*getter)());
        else
            return attribute_conversion::ToValue<std::decay_t<Result>>((object.*getter)());
    };
}

template <class T, class G>
AttributesMap::Getter AttributesMap::WrapGetter(G getter, classic_function_tag)
{
    return [getter](const AttributesHolder& holder) -> AttributeValue { return getter(Reach<T>(holder)); };
}

template <class S>
AttributesMap::Setter AttributesMap::WrapSetter(S setter, member_function_pointer_tag)
{
    using Class = typename attribute_conversion::MemberFunctionTraits<S>::Class;
    using Argument = std::decay_t<typename attribute_conversion::MemberFunctionTraits<S>::FirstArgument>;
    return [setter](AttributesHolder& holder, const AttributeValue& value) {
        // Converted first: a failed conversion leaves the object untouched.
        if constexpr (std::is_same_v<Argument, std::string> || std::is_same_v<Argument, std::string_view>)
        {
            const std::string& text = value.ToStringRef();
            (Reach<Class>(holder).*setter)(text);
        }
        else
        {
            Argument converted = attribute_conversion::FromValue<Argument>(value);
            (Reach<Class>(holder).*setter)(converted);
        }
    };
}

template <class T, class S>
AttributesMap::Setter AttributesMap::WrapSetter(S setter, classic_function_tag)
{
    return [setter](AttributesHolder& holder, const AttributeValue& value) { setter(Reach<T>(holder), value); };
}

template <class P>
AttributesMap::Parser AttributesMap::WrapParser(P parse)
{
    return [parse](const std::string& first, const std::string& second) -> AttributeValue {
        if constexpr (use_two_strings<P>)
        {
            using Result = std::decay_t<std::invoke_result_t<P, const std::string&, const std::string&>>;
            return attribute_conversion::ToValue<Result>(parse(first, second));
        }
        else
        {
            using Result = std::decay_t<std::invoke_result_t<P, const std::string&>>;
            return attribute_conversion::ToValue<Result>(parse(first));
        }
    };
}

template <class G, class S, class D>
AttributesMap& AttributesMap::DefReadWriteMembers(std::string_view name, G getter, S setter, const D& defaultValue)
{
    static_assert(std::is_member_function_pointer_v<G> && std::is_member_function_pointer_v<S>,
                  "callable accessors name the class they take: DefReadWriteMembers<T>(...)");
    Entry& entry = (*this)[name];
    entry.type = attribute_conversion::KindOf<D>();
    entry.value = attribute_conversion::ToValue<D>(defaultValue);
    entry.flags = 0;
    entry.parser = nullptr;
    entry.getter = WrapGetter(getter, member_function_pointer_tag{});
    entry.setter = WrapSetter(setter, member_function_pointer_tag{});
    return *this;
}

template <class T, class G, class S, class D>
AttributesMap& AttributesMap::DefReadWriteMembers(std::string_view name, G getter, S setter, const D& defaultValue)
{
    Entry& entry = (*this)[name];
    entry.type = attribute_conversion::KindOf<D>();
    entry.value = attribute_conversion::ToValue<D>(defaultValue);
    entry.flags = 0;
    entry.parser = nullptr;
    if constexpr (std::is_member_function_pointer_v<G>)
        entry.getter = WrapGetter(getter, member_function_pointer_tag{});
    else
        entry.getter = WrapGetter<T>(getter, classic_function_tag{});
    if constexpr (std::is_member_function_pointer_v<S>)
        entry.setter = WrapSetter(setter, member_function_pointer_tag{});
    else
        entry.setter = WrapSetter<T>(setter, classic_function_tag{});
    return *this;
}

template <class T, class Sub>
AttributesMap& AttributesMap::DefSubMap(std::string_view prefix, Sub T::*member, const AttributesMap& subMap)
{
    static_assert(std::is_base_of_v<AttributesHolder, Sub>, "a sub map belongs to an attributes holder");
    for (const auto& [subName, subEntry] : subMap)
    {
        Entry& entry = (*this)[std::string(prefix) + subName];
        entry.type = subEntry.type;
        entry.value = subEntry.value;
        entry.parser = subEntry.parser;
        entry.flags = subEntry.flags;
        const std::string name = subName;
        entry.getter = [member, name](const AttributesHolder& holder) {
            const Sub& part = Reach<T>(holder).*member;
            return part.GetAttributesMap().GetEntry(name).getter(part);
        };
        entry.setter = [member, name](AttributesHolder& holder, const AttributeValue& value) {
            Sub& part = Reach<T>(holder).*member;
            part.GetAttributesMap().GetEntry(name).setter(part, value);
        };
    }
    return *this;
}

} // namespace Quorvel::JuceQuorvelLib
