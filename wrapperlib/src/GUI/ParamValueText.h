#pragma once

#include <functional>
#include <string>

namespace Quorvel::WrapperLib {

struct ParamDescriptor;

// The item a normalized value selects in a list of `itemCount` items: min(n - 1, int(value * n)),
// at least 0; 0 for an empty list or a value that is not finite.
int GetItemIndex(int itemCount, float normalizedValue);

// The real value of a normalized one: the item index for a stepped (list) parameter, else the
// descriptor's mapping over its range.
float GetPlainValue(const ParamDescriptor& descriptor, float normalizedValue);

// The display text of a value: the item (and unit) of a list parameter; otherwise the plain-value
// text with the unit, where the units "s-ms", "ms-s" and "Hz-kHz" (optionally followed by
// "-prec-<d>-<d>") switch between their two scales. Without items and without `plainText`, empty.
std::string FormatValueText(const ParamDescriptor& descriptor, float normalizedValue,
                            const std::function<std::string()>& plainText);

} // namespace Quorvel::WrapperLib
