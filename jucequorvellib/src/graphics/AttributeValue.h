#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace Quorvel::JuceQuorvelLib {

// The kind of an attribute, as callers choose a slot signature or refuse an operation by it.
enum class AttributeKind : std::int32_t
{
    Bool = 0,
    Int = 1,
    UInt = 2,
    Float = 3,
    String = 4,
    Colour = 5
};

// The tagged value that attribute getters and setters exchange, with validating conversions to
// the plain types of the classes' members. A string may be held by reference so that reading a
// text attribute copies nothing; both string forms count as one kind.
class AttributeValue
{
public:
    using StringRef = std::reference_wrapper<const std::string>;
    using Value = std::variant<bool, std::int64_t, std::uint64_t, double, std::string, StringRef, juce::Colour>;

    AttributeValue() : mValue(false) {}
    AttributeValue(bool v) : mValue(v) {}
    AttributeValue(int v) : mValue(static_cast<std::int64_t>(v)) {}
    AttributeValue(long v) : mValue(static_cast<std::int64_t>(v)) {}
    AttributeValue(long long v) : mValue(static_cast<std::int64_t>(v)) {}
    AttributeValue(unsigned v) : mValue(static_cast<std::uint64_t>(v)) {}
    AttributeValue(unsigned long v) : mValue(static_cast<std::uint64_t>(v)) {}
    AttributeValue(unsigned long long v) : mValue(static_cast<std::uint64_t>(v)) {}
    AttributeValue(float v) : mValue(static_cast<double>(v)) {}
    AttributeValue(double v) : mValue(v) {}
    AttributeValue(std::string v) : mValue(std::move(v)) {}
    AttributeValue(const char* v) : mValue(std::string(v)) {}
    AttributeValue(juce::Colour v) : mValue(v) {}
    // Refers to a string owned elsewhere, valid while its owner lives.
    static AttributeValue Reference(const std::string& owned);

    std::size_t Alternative() const { return mValue.index(); }
    AttributeKind Kind() const;

    // Each throws std::invalid_argument for a wrong kind and std::out_of_range for a number that
    // does not fit, before anything is stored by the caller.
    bool ToBool() const;
    std::int64_t ToInt64() const;
    std::uint64_t ToUInt64() const;
    int ToInt() const;
    unsigned ToUnsigned() const;
    double ToDouble() const;
    float ToFloat() const;
    const std::string& ToStringRef() const;
    std::string_view ToStringView() const { return ToStringRef(); }
    juce::Colour ToColour() const;

    operator bool() const { return ToBool(); }
    operator std::int64_t() const { return ToInt64(); }
    operator std::uint64_t() const { return ToUInt64(); }
    operator int() const { return ToInt(); }
    operator unsigned() const { return ToUnsigned(); }
    operator double() const { return ToDouble(); }
    operator float() const { return ToFloat(); }
    operator const std::string&() const { return ToStringRef(); }
    operator juce::Colour() const { return ToColour(); }

    // Equal kinds and equal payloads once the right side is converted to the left side's type.
    bool operator==(const AttributeValue& other) const;
    bool operator!=(const AttributeValue& other) const { return !(*this == other); }

private:
    std::string NumberText() const;
    std::string StringText() const;
    std::string ColourText() const;

    Value mValue;
};

} // namespace Quorvel::JuceQuorvelLib
