#include "jucequorvellib/src/actions/core/DiscreteSteps.h"

#include "jucequorvellib/src/actions/core/PlainNumbers.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

int StepIndexOf(float value, int count)
{
    if (count < 1)
        return 0;
    const float product = value * static_cast<float>(count);
    if (!(product > 0.0F)) // also NaN
        return 0;
    if (product >= static_cast<float>(count))
        return count - 1;
    return std::min(static_cast<int>(product), count - 1);
}

std::optional<float> StepValueOf(int index, int count)
{
    if (index < 0 || index >= count)
        return std::nullopt;
    return count == 1 ? 0.0F : static_cast<float>(index) / static_cast<float>(count - 1);
}

namespace {

constexpr std::array<std::string_view, kConverterTypeCount> kTypeWords = {
    "string", "color", "int", "double", "string_int", "int_int", "int_int_int", "double_double", "gradient"};
constexpr std::array<std::string_view, kConverterTypeCount> kSignalNames = {
    "StringChanged", "ColorChanged",        "IntChanged",          "DoubleChanged",  "StringIntChanged",
    "IntIntChanged", "IntIntIntChanged", "DoubleDoubleChanged", "GradientChanged"};

} // namespace

std::optional<ConverterType> ParseConverterType(std::string_view word)
{
    for (std::size_t i = 0; i < kTypeWords.size(); ++i)
        if (kTypeWords[i] == word)
            return static_cast<ConverterType>(i);
    return std::nullopt;
}

std::string_view ConverterSignalName(ConverterType type)
{
    const auto index = static_cast<std::size_t>(type);
    return index < kSignalNames.size() ? kSignalNames[index] : std::string_view{};
}

bool FindConverterSignal(std::string_view name, ConverterType& type)
{
    for (std::size_t i = 0; i < kSignalNames.size(); ++i)
        if (kSignalNames[i] == name) {
            type = static_cast<ConverterType>(i);
            return true;
        }
    return false;
}

ConvertOutcome DecideConvert(ConverterType type, const std::vector<ConverterEntry>& entries, int index, bool enabled)
{
    if (entries.empty())
        return type == ConverterType::String ? ConvertOutcome::IndexAsText : ConvertOutcome::Nothing;
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        return ConvertOutcome::Nothing;
    if (entries[static_cast<std::size_t>(index)].ignored || !enabled)
        return ConvertOutcome::Nothing;
    return ConvertOutcome::Entry;
}

std::set<int> ParseNonExclusiveValues(std::string_view text)
{
    std::set<int> values;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            if (start < text.size())
                values.insert(ReadIntegerPrefix(text.substr(start)));
            return values;
        }
        values.insert(ReadIntegerPrefix(text.substr(start, comma - start)));
        start = comma + 1;
    }
}

void MarkExclusiveChange(std::vector<bool>& disabledFlags, int previous, int index, bool shared)
{
    const auto size = static_cast<int>(disabledFlags.size());
    if (previous >= 0 && previous < size)
        disabledFlags[static_cast<std::size_t>(previous)] = false;
    if (index >= 0 && index < size)
        disabledFlags[static_cast<std::size_t>(index)] = !shared;
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
