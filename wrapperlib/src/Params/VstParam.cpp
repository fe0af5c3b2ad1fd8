#include "wrapperlib/src/Params/VstParam.h"

#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace Quorvel::WrapperLib {

namespace {

using Steinberg::Vst::String128;
using Steinberg::Vst::TChar;
using NormalizedValue = Steinberg::Vst::ParamValue;

constexpr std::size_t kString128Length = 128;

std::string HostUnits(const std::string& units)
{
    // Time parameters switch between seconds and milliseconds in the editor; the host gets
    // the first unit only.
    if (units.compare(0, 4, "s-ms") == 0)
        return "s";
    if (units.compare(0, 4, "ms-s") == 0)
        return "ms";
    return units;
}

std::string ToUtf8(const TChar* text, std::size_t limit)
{
    std::u16string wide;
    for (std::size_t i = 0; i < limit && text[i] != 0; ++i)
        wide.push_back(static_cast<char16_t>(text[i]));
    std::string narrow;
    utf8::unchecked::utf16to8(wide.begin(), wide.end(), std::back_inserter(narrow));
    return narrow;
}

bool EqualsItem(const TChar* text, const std::string& item)
{
    std::u16string wide;
    try {
        utf8::utf8to16(item.begin(), item.end(), std::back_inserter(wide));
    } catch (const utf8::exception&) {
        return false;
    }
    std::size_t i = 0;
    for (; i < wide.size(); ++i)
        if (text[i] != static_cast<TChar>(wide[i]))
            return false;
    return text[i] == 0;
}

} // namespace

void CopyUtf8ToString128(const std::string& text, TChar* destination, std::size_t capacity)
{
    if (destination == nullptr || capacity == 0)
        return;
    std::u16string wide;
    try {
        utf8::utf8to16(text.begin(), text.end(), std::back_inserter(wide));
    } catch (const utf8::exception&) {
        // Names come from description files: a bad byte must not take the host down.
        wide.clear();
        std::string valid;
        utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
        utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(wide));
    }
    const std::size_t count = std::min(wide.size(), capacity - 1);
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = static_cast<TChar>(wide[i]);
    destination[count] = 0;
}

VstParam::VstParam(std::uint32_t id, bool isList, const std::string& name, const std::string& units,
                   std::int32_t hostFlags, float defaultValue, const ParamItemList* items, std::int32_t unitId,
                   const MappingTools::AnyPotardMapping& mapping, ParamListenerRegistry* registry)
    : Parameter(), BaseParameter(id, name, isList, items, units, defaultValue, registry), mMapping(mapping)
{
    std::memset(&info, 0, sizeof(info));
    info.id = id;
    CopyUtf8ToString128(name, info.title, kString128Length);
    CopyUtf8ToString128(name, info.shortTitle, kString128Length);
    CopyUtf8ToString128(HostUnits(units), info.units, kString128Length);
    const int itemCount = GetItemCount();
    info.stepCount = itemCount >= 2 ? itemCount - 1 : 0;
    info.defaultNormalizedValue = defaultValue;
    info.unitId = unitId;
    info.flags = hostFlags;
    precision = 4;
    valueNormalized = 0.0;
    setNormalized(defaultValue);
    mValue.SetFloat(static_cast<float>(valueNormalized));
}

VstParam::VstParam(const VstParam& other)
    : Parameter(other), BaseParameter(other), mMapping(other.mMapping)
{
}

VstParam::~VstParam() = default;

bool VstParam::setNormalized(NormalizedValue v)
{
    if (!(v >= 0.0)) // negative and not a number
        v = 0.0;
    else if (v > 1.0)
        v = 1.0;
    if (v == valueNormalized)
        return false;
    valueNormalized = v;
    changed();
    return true;
}

NormalizedValue VstParam::toPlain(NormalizedValue v) const
{
    if (mIsList) {
        const int n = GetItemCount();
        if (n < 1)
            return 0.0;
        const float plain = std::trunc(static_cast<float>(n) * static_cast<float>(v));
        if (!(plain >= 1.0f))
            return 0.0;
        return std::min(plain, static_cast<float>(n - 1));
    }
    float x = static_cast<float>(mMapping.IsReversed() ? 1.0 - v : v);
    x = x > 0.0f ? std::min(x, 1.0f) : 0.0f;
    float y = mMapping.GetMapping().NormalizedToValue(x);
    if (!mMapping.IsAbsolute())
        y = mMapping.GetMinimum() + (mMapping.GetMaximum() - mMapping.GetMinimum()) * y;
    return y;
}

NormalizedValue VstParam::toNormalized(NormalizedValue p) const
{
    if (mIsList) {
        const int n = GetItemCount();
        if (n < 2) // one item has no steps; no item would divide by -1
            return 0.0;
        return std::trunc(p) / static_cast<double>(n - 1);
    }
    float u = 0.0f;
    if (mMapping.IsAbsolute()) {
        u = static_cast<float>(p);
    } else {
        const float minimum = mMapping.GetMinimum();
        const float maximum = mMapping.GetMaximum();
        const float clamped = std::clamp(static_cast<float>(p), std::min(minimum, maximum), std::max(minimum, maximum));
        u = minimum == maximum ? 0.0f : (clamped - minimum) / (maximum - minimum);
    }
    float r = mMapping.GetMapping().ValueToNormalized(u);
    if (mMapping.IsReversed())
        r = 1.0f - r;
    return r > 0.0f ? std::min(r, 1.0f) : 0.0f;
}

void VstParam::toString(NormalizedValue v, String128 string) const
{
    if (string == nullptr)
        return;
    std::memset(string, 0, sizeof(TChar) * kString128Length);
    const double plain = toPlain(v);
    if (mIsList) {
        const auto index = static_cast<std::size_t>(plain);
        if (mItems != nullptr && index < mItems->mItems.size())
            CopyUtf8ToString128(mItems->mItems[index], string, kString128Length);
        return;
    }
    const double magnitude = std::fabs(plain);
    const int decimals = magnitude >= 100.0 ? 0 : magnitude >= 10.0 ? 1 : magnitude >= 1.0 ? 2 : 3;
    char text[kString128Length + 32];
    std::snprintf(text, sizeof(text), "%.*f", decimals, plain);
    CopyUtf8ToString128(text, string, kString128Length);
}

bool VstParam::fromString(const TChar* string, NormalizedValue& out) const
{
    if (string == nullptr)
        return false;
    if (!mIsList) {
        const std::string text = ToUtf8(string, kString128Length);
        for (std::size_t start = 0; start < text.size(); ++start) {
            const char* begin = text.c_str() + start;
            char* end = nullptr;
            const double number = std::strtod(begin, &end);
            if (end != begin) {
                out = toNormalized(number);
                return true;
            }
        }
        return false;
    }
    if (string[0] == 0)
        return false;
    const int stepCount = info.stepCount;
    const int itemCount = GetItemCount();
    for (int i = 0; i <= stepCount && i < itemCount; ++i)
        if (EqualsItem(string, mItems->mItems[static_cast<std::size_t>(i)])) {
            out = toNormalized(i);
            return true;
        }
    const long number = std::strtol(ToUtf8(string, kString128Length).c_str(), nullptr, 10);
    if (number > stepCount)
        return false;
    out = toNormalized(static_cast<double>(std::max(number, 0L)));
    return true;
}

void VstParam::SetName(const std::string& name)
{
    const std::string& shown = name.empty() ? std::string("Undefined") : name;
    BaseParameter::SetName(shown);
    CopyUtf8ToString128(shown, info.title, kString128Length);
    CopyUtf8ToString128(shown, info.shortTitle, kString128Length);
}

void VstParam::ApplyValue(const ParamValue& value, int source)
{
    const float normalized = value.GetFloat();
    if (source > 1)
        setNormalized(normalized);
    else
        valueNormalized = normalized; // the host already has it: no change message
}

void VstParam::SetNormalizedFromHost(double value)
{
    setNormalized(value);
    mValue.SetFloat(static_cast<float>(valueNormalized));
}

} // namespace Quorvel::WrapperLib
