#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// The step a normalized value stands for among `count` items: value x count in single
// precision, truncated, kept within 0..count-1; 0 without items.
int StepIndexOf(float value, int count);

// The normalized value of step `index` among `count` items (index / (count - 1); 0 for a single
// item); nothing for an index outside the items.
std::optional<float> StepValueOf(int index, int count);

// The kinds of value a discrete converter emits, in the order of their type words.
enum class ConverterType : int
{
    String,
    Color,
    Int,
    Double,
    StringInt,
    IntInt,
    IntIntInt,
    DoubleDouble,
    Gradient,
};
inline constexpr std::size_t kConverterTypeCount = 9;

// "string", "color", "int", "double", "string_int", "int_int", "int_int_int", "double_double",
// "gradient"; anything else: nothing.
std::optional<ConverterType> ParseConverterType(std::string_view word);
// The converter's output signal of a type ("StringChanged", ..., "GradientChanged").
std::string_view ConverterSignalName(ConverterType type);
// Whether `name` is one of the nine output signal names; sets `type` to the one it names.
bool FindConverterSignal(std::string_view name, ConverterType& type);

// One entry of a converter's list; the fields its type does not use stay empty or zero.
struct ConverterEntry
{
    std::string stringValue;
    std::string colorValue;
    int intValue1 = 0;
    int intValue2 = 0;
    int intValue3 = 0;
    double doubleValue1 = 0.0;
    double doubleValue2 = 0.0;
    bool ignored = false;
};

// What Convert emits for an index.
enum class ConvertOutcome
{
    Nothing,
    IndexAsText, // a string converter without entries writes the index itself
    Entry,       // the entry at the index
};
ConvertOutcome DecideConvert(ConverterType type, const std::vector<ConverterEntry>& entries, int index, bool enabled);

// The comma-separated item indices that several combo boxes may share: each piece read as a
// decimal prefix (an empty piece reads 0); an empty text after the last comma adds nothing.
std::set<int> ParseNonExclusiveValues(std::string_view text);

// The disabled flags of one combo box after a parameter moved from item `previous` (-1: none
// yet) to item `index`: the previous item becomes selectable again, the new one is disabled
// unless it is shared.
void MarkExclusiveChange(std::vector<bool>& disabledFlags, int previous, int index, bool shared);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
