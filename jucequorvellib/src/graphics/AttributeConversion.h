#pragma once

#include "jucequorvellib/src/graphics/AttributeValue.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace Quorvel::JuceQuorvelLib::attribute_conversion {

// Between the plain types of members and accessors and the alternatives of AttributeValue: bool;
// signed integers and enumerations as int64; unsigned as uint64; float and double as double;
// strings; colours.

template <class M>
constexpr AttributeKind KindOf()
{
    using T = std::decay_t<M>;
    if constexpr (std::is_same_v<T, bool>)
        return AttributeKind::Bool;
    else if constexpr (std::is_enum_v<T> || (std::is_integral_v<T> && std::is_signed_v<T>))
        return AttributeKind::Int;
    else if constexpr (std::is_integral_v<T>)
        return AttributeKind::UInt;
    else if constexpr (std::is_floating_point_v<T>)
        return AttributeKind::Float;
    else if constexpr (std::is_same_v<T, juce::Colour>)
        return AttributeKind::Colour;
    else if constexpr (std::is_same_v<T, AttributeValue>)
        static_assert(!std::is_same_v<T, AttributeValue>, "a default value of a typed kind is needed");
    else
        return AttributeKind::String;
}

template <class M>
AttributeValue ToValue(const M& value)
{
    using T = std::decay_t<M>;
    if constexpr (std::is_same_v<T, AttributeValue>)
        return value;
    else if constexpr (std::is_same_v<T, bool>)
        return AttributeValue(value);
    else if constexpr (std::is_enum_v<T>)
        return AttributeValue(static_cast<std::int64_t>(value));
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        return AttributeValue(static_cast<std::int64_t>(value));
    else if constexpr (std::is_integral_v<T>)
        return AttributeValue(static_cast<std::uint64_t>(value));
    else if constexpr (std::is_floating_point_v<T>)
        return AttributeValue(static_cast<double>(value));
    else if constexpr (std::is_same_v<T, juce::Colour>)
        return AttributeValue(value);
    else
        return AttributeValue(std::string(value));
}

// Like ToValue, but a string member is handed out by reference, so reading it copies nothing.
template <class M>
AttributeValue ToValueByReference(const M& value)
{
    if constexpr (std::is_same_v<std::decay_t<M>, std::string>)
        return AttributeValue::Reference(value);
    else
        return ToValue<M>(value);
}

// The validating conversion to a member's type; throws before anything is stored.
template <class M>
M FromValue(const AttributeValue& value)
{
    using T = std::decay_t<M>;
    if constexpr (std::is_same_v<T, bool>)
        return value.ToBool();
    else if constexpr (std::is_enum_v<T>)
        return static_cast<T>(value.ToInt());
    else if constexpr (std::is_same_v<T, int>)
        return value.ToInt();
    else if constexpr (std::is_same_v<T, unsigned>)
        return value.ToUnsigned();
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        return static_cast<T>(value.ToInt64());
    else if constexpr (std::is_integral_v<T>)
        return static_cast<T>(value.ToUInt64());
    else if constexpr (std::is_same_v<T, float>)
        return value.ToFloat();
    else if constexpr (std::is_same_v<T, double>)
        return value.ToDouble();
    else if constexpr (std::is_same_v<T, juce::Colour>)
        return value.ToColour();
    else if constexpr (std::is_same_v<T, std::string_view>)
        return value.ToStringView();
    else
        return T(value.ToStringRef());
}

template <class F>
struct MemberFunctionTraits;

template <class R, class C, class... A>
struct MemberFunctionTraits<R (C::*)(A...)>
{
    using Class = C;
    using Result = R;
    using FirstArgument = std::tuple_element_t<0, std::tuple<A..., void>>;
};
template <class R, class C, class... A>
struct MemberFunctionTraits<R (C::*)(A...) const> : MemberFunctionTraits<R (C::*)(A...)>
{
};
template <class R, class C, class... A>
struct MemberFunctionTraits<R (C::*)(A...) noexcept> : MemberFunctionTraits<R (C::*)(A...)>
{
};
template <class R, class C, class... A>
struct MemberFunctionTraits<R (C::*)(A...) const noexcept> : MemberFunctionTraits<R (C::*)(A...)>
{
};

} // namespace Quorvel::JuceQuorvelLib::attribute_conversion
