#include "basictools/math/mapping/TablePotardMapping.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Quorvel::MappingTools {

TablePotardMapping::TablePotardMapping(std::vector<float>&& points)
    : mPoints(std::move(points))
{
    if (mPoints.empty())
        throw std::invalid_argument("TablePotardMapping: empty table.");
    for (std::size_t i = 1; i < mPoints.size(); ++i)
        if (!(mPoints[i] > mPoints[i - 1]))
            throw std::invalid_argument("TablePotardMapping: table is not striclty increasing.");
    // Checked after the order: the order test already refuses a non-number anywhere but first.
    if (!std::isfinite(mPoints.front()) || !std::isfinite(mPoints.back()))
        throw std::invalid_argument("TablePotardMapping: table holds a value that is not a finite number.");
    mPoints.push_back(mPoints.back());
}

inline float TablePotardMapping::Interpolate(float x) const
{
    const unsigned last = unsigned(mPoints.size() - 2); // index of the last given point
    if (!(x > 0.0f))                                    // a non-number too
        return mPoints[0];
    if (x > 1.0f)
        x = 1.0f;
    const float a = float(last) * x;
    const unsigned i = std::min(unsigned(a), last);
    return mPoints[i] + (mPoints[i + 1] - mPoints[i]) * (a - float(i));
}

float TablePotardMapping::NormalizedToValue(float x) const
{
    return Interpolate(x);
}

float TablePotardMapping::ValueToNormalized(float y) const
{
    const std::size_t n = mPoints.size() - 1;
    const auto begin = mPoints.begin();
    const auto found = std::lower_bound(begin, begin + std::ptrdiff_t(n), y);
    if (found == begin) // at or below the first point, or a non-number
        return 0.0f;
    // Above the last point the search would land on the appended copy, a segment of zero width.
    if (found == begin + std::ptrdiff_t(n))
        return 1.0f;
    const std::size_t k = std::size_t(found - begin);
    const float c = mPoints[k - 1];
    const float d = mPoints[k];
    return (y - c + float(k - 1) * (d - c)) / ((d - c) * float(n - 1));
}

void TablePotardMapping::NormalizedToValueBlock(float* values, unsigned count) const
{
    // Lookups cannot share a vector load; a plain loop without virtual calls is as fast.
    for (unsigned i = 0; i < count; ++i)
        values[i] = Interpolate(values[i]);
}

} // namespace Quorvel::MappingTools
