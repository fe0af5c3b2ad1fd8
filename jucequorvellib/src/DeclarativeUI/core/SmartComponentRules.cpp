#include "jucequorvellib/src/DeclarativeUI/core/SmartComponentRules.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI::SmartRules {

namespace {

constexpr const char* kSource = "SmartComponentRules";

bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

char ToLower(char c)
{
    return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

double Evaluate(std::string_view text, const BasicShared& shared)
{
    return ArithmeticExpression(text).Evaluate(shared.mDoubleConstants);
}

const rapidxml::xml_attribute<char>* Find(std::string_view name, const XmlNode* node, const XmlNode* style)
{
    return XMLUtils::FindAttribute(name, node, style);
}

std::string_view ValueOf(const rapidxml::xml_attribute<char>* attribute)
{
    return {attribute->value(), attribute->value_size()};
}

std::vector<std::string> SplitAtComma(std::string_view text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t comma = text.find(',', start);
        items.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return items;
        start = comma + 1;
    }
}

[[noreturn]] void Throw(const std::string& message)
{
    throw CException(message, kSource, 0);
}

double& Constant(BasicShared& shared, const char* name)
{
    return shared.mDoubleConstants[name];
}

} // namespace

std::uint32_t ColourFromText(std::string_view text)
{
    const std::string copy(text);
    const char* begin = copy.c_str();
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(begin, &end, 16);
    if (end == begin || errno == ERANGE)
        return kNoColour;
    return static_cast<std::uint32_t>(value & 0xFFFFFFFFul);
}

std::string CamelToDashed(std::string_view camel)
{
    std::string result;
    result.reserve(camel.size() + 4);
    for (std::size_t i = 0; i < camel.size(); ++i)
    {
        const char c = camel[i];
        if (i == 0 || !IsUpper(c))
        {
            result += ToLower(c);
            continue;
        }
        const bool previousUpper = IsUpper(camel[i - 1]);
        const bool nextIsLower = i + 1 < camel.size() && !IsUpper(camel[i + 1]);
        if (!previousUpper || nextIsLower)
            result += '-';
        result += ToLower(c);
    }
    return result;
}

std::optional<std::string> SetterSlotAttribute(std::string_view slotName)
{
    if (slotName.size() < 4 || slotName.substr(0, 3) != "Set")
        return std::nullopt;
    return CamelToDashed(slotName.substr(3));
}

std::string SixDecimals(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

Placement ComputePlacement(const XmlNode* node, const XmlNode* style, BasicShared& shared, const std::string& name,
                           std::pair<double, double> natural)
{
    const auto* offsetX = Find("offset-x", node, style);
    const auto* offsetY = Find("offset-y", node, style);
    const auto* xAttribute = Find("x", node, style);
    const auto* yAttribute = Find("y", node, style);
    const auto* centreX = Find("center-x", node, style);
    const auto* centreY = Find("center-y", node, style);

    double x = -1, y = -1;
    double defaultW = natural.first, defaultH = natural.second;
    if (offsetX != nullptr || offsetY != nullptr)
    {
        x = offsetX != nullptr ? Evaluate(ValueOf(offsetX), shared) + Constant(shared, "PXE") : Constant(shared, "PXB");
        y = offsetY != nullptr ? Evaluate(ValueOf(offsetY), shared) + Constant(shared, "PYE") : Constant(shared, "PYB");
        defaultW = Constant(shared, "PXE") - Constant(shared, "PXB");
        defaultH = Constant(shared, "PYE") - Constant(shared, "PYB");
    }
    const bool centreXMode = centreX != nullptr && xAttribute == nullptr && offsetX == nullptr;
    const bool centreYMode = centreY != nullptr && yAttribute == nullptr && offsetY == nullptr;
    if (centreXMode)
        x = Evaluate(ValueOf(centreX), shared);
    if (centreYMode)
        y = Evaluate(ValueOf(centreY), shared);
    if (x == -1)
        RequireAttribute(xAttribute, kSource, __LINE__, "x", name);
    if (xAttribute != nullptr)
        x = Evaluate(ValueOf(xAttribute), shared);
    if (y == -1)
        RequireAttribute(yAttribute, kSource, __LINE__, "y", name);
    if (yAttribute != nullptr)
        y = Evaluate(ValueOf(yAttribute), shared);

    const double pw = Constant(shared, "PW");
    const double ph = Constant(shared, "PH");
    Constant(shared, "FILL") = centreXMode ? 2.0 * std::min(pw - x, x) : pw - x;
    const auto* wAttribute = Find("w", node, style);
    if (defaultW == -1)
        RequireAttribute(wAttribute, kSource, __LINE__, "w", name);
    bool widthFromScale = false;
    double w = defaultW;
    if (wAttribute != nullptr)
    {
        if (ValueOf(wAttribute) == "scale")
            widthFromScale = true;
        else
            w = Evaluate(ValueOf(wAttribute), shared);
    }

    Constant(shared, "FILL") = centreYMode ? 2.0 * std::min(ph - y, y) : ph - y;
    const auto* hAttribute = Find("h", node, style);
    if (defaultH == -1)
        RequireAttribute(hAttribute, kSource, __LINE__, "h", name);
    const bool naturalKnown = natural.first > 0 && natural.second > 0;
    const std::string scaleNeedsImage = name + ": 'scale' is available only when using an image to deduce the size.";
    double h = defaultH;
    if (hAttribute != nullptr)
    {
        if (ValueOf(hAttribute) == "scale")
        {
            if (!naturalKnown)
                Throw(scaleNeedsImage);
            if (widthFromScale)
                Throw(name + ": can't use 'scale' for both w and h.");
            h = w * natural.second / natural.first;
        }
        else
            h = Evaluate(ValueOf(hAttribute), shared);
    }
    if (!(h > 0))
        Throw("Height is negative or null for component " + name + " (h=" + SixDecimals(h) + ")");
    if (widthFromScale)
    {
        if (!naturalKnown)
            Throw(scaleNeedsImage);
        w = h * natural.first / natural.second;
    }
    if (!(w > 0))
        Throw("Width is negative or null for component " + name + " (w=" + SixDecimals(w) + ")");

    Placement placement;
    placement.w = w;
    placement.h = h;
    placement.x = x - (centreXMode ? w / 2 : 0.0);
    placement.y = y - (centreYMode ? h / 2 : 0.0);
    return placement;
}

void CheckPlacementInParent(const Placement& p, const std::string& name, const std::string& parentName,
                            int parentWidth, int parentHeight)
{
    if (p.x < 0)
        Throw("Position X is negative for component " + name + " (x=" + SixDecimals(p.x) + ")");
    if (p.y < 0)
        Throw("Position Y is negative for component " + name + " (y=" + SixDecimals(p.y) + ")");
    if (p.x + p.w > parentWidth)
        Throw("Horizontal Bounds Failure: " + name + " (x:" + SixDecimals(p.x) + ",w:" + SixDecimals(p.w) +
              ",right:" + SixDecimals(p.x + p.w) + ") Parent : " + parentName + " (w:" + std::to_string(parentWidth) +
              ")\n");
    if (p.y + p.h > parentHeight)
        Throw("Vertical Bounds Failure: " + name + " (y:" + SixDecimals(p.y) + ",h:" + SixDecimals(p.h) +
              ",bot:" + SixDecimals(p.y + p.h) + ") Parent : " + parentName + " (h:" +
              std::to_string(parentHeight) + ")\n");
}

std::array<float, 4> ExcludedRegionRatios(std::string_view text, double width, double height,
                                          const BasicShared& shared, const std::string& name)
{
    const std::vector<std::string> items = SplitAtComma(text);
    if (items.size() != 4)
        Throw("Excluded region must explicit x, y, w & h coordinates for component " + name);
    const double w = Evaluate(items[2], shared);
    const double h = Evaluate(items[3], shared);
    const double x = items[0] == "c" ? (width - w) / 2 : Evaluate(items[0], shared);
    const double y = items[1] == "c" ? (height - h) / 2 : Evaluate(items[1], shared);
    return {static_cast<float>(x / width), static_cast<float>(y / height), static_cast<float>(w / width),
            static_cast<float>(h / height)};
}

std::optional<std::array<double, 4>> PaintingBoundsRatios(const std::vector<std::string>& items, double width,
                                                          double height, const BasicShared& shared,
                                                          const std::string& name)
{
    if (items.empty())
        return std::nullopt;
    if (items.size() != 4)
        Throw("Extended painting bounds must explicit l, t, r & b offsets for component " + name);
    const double l = Evaluate(items[0], shared);
    const double t = Evaluate(items[1], shared);
    const double r = Evaluate(items[2], shared);
    const double b = Evaluate(items[3], shared);
    return std::array<double, 4>{-l / width, -t / height, 1 + (l + r) / width, 1 + (t + b) / height};
}

std::pair<std::int32_t, std::int32_t> ParsePopupPosition(std::string_view text, const std::string& name)
{
    const std::vector<std::string> items = SplitAtComma(text);
    if (items.size() != 2)
        Throw("Poupup position must be defined as a string \"x,y\" for component " + name);
    std::array<std::int32_t, 2> values{};
    for (std::size_t i = 0; i < 2; ++i)
    {
        const std::string& item = items[i];
        const bool startsWell = !item.empty() && (item[0] == '-' || item[0] == '+' ||
                                                  std::isdigit(static_cast<unsigned char>(item[0])) != 0);
        std::size_t used = 0;
        bool whole = false;
        if (startsWell)
        {
            try
            {
                values[i] = std::stoi(item, &used, 10);
                whole = used == item.size();
            }
            catch (const std::exception&)
            {
                whole = false;
            }
        }
        if (!whole)
            Throw("x and y position for popup must be integers for component " + name);
    }
    return {values[0], values[1]};
}

std::array<int, 4> PaintingBoundsFromRatios(std::array<int, 4> bounds, const std::array<double, 4>& ratios)
{
    if (!(ratios[2] > 0 && ratios[3] > 0))
        return bounds;
    const double w = bounds[2], h = bounds[3];
    return {bounds[0] + static_cast<int>(std::trunc(w * ratios[0])), bounds[1] + static_cast<int>(std::trunc(h * ratios[1])),
            static_cast<int>(std::trunc(w * ratios[2])), static_cast<int>(std::trunc(h * ratios[3]))};
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::SmartRules
