#include "basictools/xml/RequireAttribute.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Quorvel {

namespace {

constexpr const char* kSource = "basictools/stlutils/utils";

std::string Decimal(double value)
{
    // Integral values print without a fraction, others as the shortest readable text.
    if (std::trunc(value) == value && std::fabs(value) < 1e18)
        return std::to_string(static_cast<long long>(value));
    std::string text = std::to_string(value);
    return text;
}

} // namespace

void RequireAttribute(const rapidxml::xml_attribute<char>* attribute, const char* file, int line,
                      std::string_view name, std::string_view context)
{
    if (attribute != nullptr)
        return;
    std::string message;
    if (!context.empty()) {
        message.append(context);
        message += ": ";
    }
    message += "Attribute (";
    message.append(name);
    message += ") required not defined";
    throw CException(message, file, line);
}

std::uint32_t RequireBoundedAttribute(std::string_view name, const rapidxml::xml_node<char>* node,
                                      const rapidxml::xml_node<char>* fallback, const DoubleConstants& constants,
                                      std::uint32_t maximum, std::string_view context)
{
    const rapidxml::xml_attribute<char>* attribute = XMLUtils::FindAttribute(name, node, fallback);
    RequireAttribute(attribute, kSource, __LINE__, name, context);
    const std::string_view text(attribute->value(), attribute->value_size());
    const double value = ArithmeticExpression(text).Evaluate(constants);

    std::string subject(context);
    subject += ": attribute ";
    subject.append(name);
    if (!std::isfinite(value))
        throw CException(subject + " is not a number", kSource, __LINE__);
    const double truncated = std::trunc(value);
    if (truncated < 0.0)
        throw CException(subject + " out of range: " + Decimal(value), kSource, __LINE__);
    const std::uint32_t limit = std::min(maximum, kLargestBoundedAttribute);
    if (truncated > static_cast<double>(limit))
        throw CException(subject + " too big: " + Decimal(truncated) + " (max " + std::to_string(limit) + ")",
                         kSource, __LINE__);
    return static_cast<std::uint32_t>(truncated);
}

} // namespace Quorvel
