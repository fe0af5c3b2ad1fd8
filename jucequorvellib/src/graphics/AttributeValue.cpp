#include "jucequorvellib/src/graphics/AttributeValue.h"

#include "jucequorvellib/src/graphics/GraphicsGrammar.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Quorvel::JuceQuorvelLib {

namespace {

enum Alternative : std::size_t
{
    kBool = 0,
    kInt = 1,
    kUInt = 2,
    kDouble = 3,
    kString = 4,
    kStringRef = 5,
    kColour = 6
};

constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;
constexpr double kLargestFloat = 3.4028234663852886e38;

[[noreturn]] void DoesNotFit(const std::string& value, const char* type)
{
    throw std::out_of_range("Attribute value '" + value + "' doesn't fit in " + type + ".");
}

} // namespace

AttributeValue AttributeValue::Reference(const std::string& owned)
{
    AttributeValue value;
    value.mValue = StringRef(owned);
    return value;
}

AttributeKind AttributeValue::Kind() const
{
    switch (mValue.index())
    {
    case kBool: return AttributeKind::Bool;
    case kInt: return AttributeKind::Int;
    case kUInt: return AttributeKind::UInt;
    case kDouble: return AttributeKind::Float;
    case kColour: return AttributeKind::Colour;
    default: return AttributeKind::String;
    }
}

std::string AttributeValue::NumberText() const
{
    switch (mValue.index())
    {
    case kBool: return std::to_string(std::get<bool>(mValue) ? 1 : 0);
    case kInt: return std::to_string(std::get<std::int64_t>(mValue));
    case kUInt: return std::to_string(std::get<std::uint64_t>(mValue));
    default: return std::to_string(std::get<double>(mValue));
    }
}

std::string AttributeValue::StringText() const
{
    return ToStringRef();
}

std::string AttributeValue::ColourText() const
{
    return ArgbToHex(std::get<juce::Colour>(mValue).getARGB());
}

bool AttributeValue::ToBool() const
{
    switch (mValue.index())
    {
    case kBool: return std::get<bool>(mValue);
    case kInt: return std::get<std::int64_t>(mValue) != 0;
    case kUInt: return std::get<std::uint64_t>(mValue) != 0;
    case kDouble:
    {
        const double x = std::get<double>(mValue);
        return x != 0.0 && !std::isnan(x);
    }
    case kColour: throw std::invalid_argument("Colour attribute '" + ColourText() + "' can't convert to bool");
    default: throw std::invalid_argument("std::string attribute '" + StringText() + "' can't convert to bool.");
    }
}

std::int64_t AttributeValue::ToInt64() const
{
    switch (mValue.index())
    {
    case kBool: return std::get<bool>(mValue) ? 1 : 0;
    case kInt: return std::get<std::int64_t>(mValue);
    case kUInt:
    {
        const std::uint64_t v = std::get<std::uint64_t>(mValue);
        if (v >= (std::uint64_t{1} << 63))
            DoesNotFit(NumberText(), "an int64");
        return static_cast<std::int64_t>(v);
    }
    case kDouble:
    {
        const double x = std::get<double>(mValue);
        if (!(x >= -kTwo63 && x < kTwo63))
            DoesNotFit(NumberText(), "an int64");
        return static_cast<std::int64_t>(x);
    }
    case kString:
        throw std::invalid_argument("std::string attribute '" + StringText() +
                                    "' can't implicitly convert to int. Use ToInt()");
    case kStringRef:
        throw std::invalid_argument("std::string attribute '" + StringText() + "' implicitly convert to int. Use ToInt()");
    default: throw std::invalid_argument("Colour attribute '" + ColourText() + "' can't convert to int");
    }
}

std::uint64_t AttributeValue::ToUInt64() const
{
    switch (mValue.index())
    {
    case kBool: return std::get<bool>(mValue) ? 1 : 0;
    case kInt:
    {
        const std::int64_t v = std::get<std::int64_t>(mValue);
        if (v < 0)
            DoesNotFit(NumberText(), "an uint64");
        return static_cast<std::uint64_t>(v);
    }
    case kUInt: return std::get<std::uint64_t>(mValue);
    case kDouble:
    {
        const double x = std::get<double>(mValue);
        if (!(x >= 0.0 && x < kTwo64))
            DoesNotFit(NumberText(), "an uint64");
        return static_cast<std::uint64_t>(x);
    }
    case kString:
        throw std::invalid_argument("std::string attribute '" + StringText() +
                                    "' can't implicitly convert to unsigned. Use ToUnsigned()");
    case kStringRef:
        throw std::invalid_argument("std::string attribute '" + StringText() +
                                    "' implicitly convert to unsigned. Use ToUnsigned()");
    default: throw std::invalid_argument("Colour attribute '" + ColourText() + "' can't convert to int");
    }
}

int AttributeValue::ToInt() const
{
    const std::int64_t v = ToInt64();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        DoesNotFit(std::to_string(v), "an int");
    return static_cast<int>(v);
}

unsigned AttributeValue::ToUnsigned() const
{
    const std::uint64_t v = ToUInt64();
    if (v > std::numeric_limits<unsigned>::max())
        DoesNotFit(std::to_string(v), "an unsigned");
    return static_cast<unsigned>(v);
}

double AttributeValue::ToDouble() const
{
    switch (mValue.index())
    {
    case kBool: return std::get<bool>(mValue) ? 1.0 : 0.0;
    case kInt: return static_cast<double>(std::get<std::int64_t>(mValue));
    case kUInt: return static_cast<double>(std::get<std::uint64_t>(mValue));
    case kDouble: return std::get<double>(mValue);
    case kColour: throw std::invalid_argument("Colour attribute '" + ColourText() + "' can't convert to double");
    default:
        throw std::invalid_argument("std::string attribute '" + StringText() +
                                    "' can't implicitly convert to double. Use ToDouble()");
    }
}

float AttributeValue::ToFloat() const
{
    const double x = ToDouble();
    if (!(x >= -kLargestFloat && x <= kLargestFloat))
        DoesNotFit(std::to_string(x), "a float");
    return static_cast<float>(x);
}

const std::string& AttributeValue::ToStringRef() const
{
    switch (mValue.index())
    {
    case kString: return std::get<std::string>(mValue);
    case kStringRef: return std::get<StringRef>(mValue).get();
    case kColour:
        throw std::invalid_argument("Colour attribute '" + ColourText() +
                                    "' can't implicitly convert to string. Use ToString().");
    default:
        throw std::invalid_argument("Number attribute '" + NumberText() +
                                    "' can't implicitly convert to string. Use ToString().");
    }
}

juce::Colour AttributeValue::ToColour() const
{
    switch (mValue.index())
    {
    case kColour: return std::get<juce::Colour>(mValue);
    case kString:
    case kStringRef:
        throw std::invalid_argument("std::string attribute '" + StringText() +
                                    "' can't implicitly convert to Colour. Use ToColour()");
    default: throw std::invalid_argument("Number attribute '" + NumberText() + "' can't convert to juce::Colour.");
    }
}

bool AttributeValue::operator==(const AttributeValue& other) const
{
    if (Kind() != other.Kind())
        return false;
    switch (mValue.index())
    {
    case kBool: return std::get<bool>(mValue) == other.ToBool();
    case kInt: return std::get<std::int64_t>(mValue) == other.ToInt64();
    case kUInt: return std::get<std::uint64_t>(mValue) == other.ToUInt64();
    case kDouble: return std::get<double>(mValue) == other.ToDouble();
    case kColour: return std::get<juce::Colour>(mValue) == other.ToColour();
    default: return ToStringRef() == other.ToStringRef();
    }
}

} // namespace Quorvel::JuceQuorvelLib
