#pragma once

#include "basictools/math/mapping/IPotardMapping.h"

#include <vector>

namespace Quorvel::MappingTools {

// A curve given as points at equal steps of the normalized value, interpolated linearly; the
// points are real values (absolute). A table is created once, off the audio thread, and holders
// refer to it without owning it: its creator keeps it alive while any holder refers to it.
// Inputs outside [0, 1] are clamped; values outside the table map to 0 and 1.
class TablePotardMapping final : public IPotardMappingCustom
{
public:
    // Throws std::invalid_argument for an empty table, a non-finite value or values that are not
    // strictly increasing.
    explicit TablePotardMapping(std::vector<float>&& points);

    float NormalizedToValue(float x) const override;
    float ValueToNormalized(float y) const override;
    void NormalizedToValueBlock(float* values, unsigned count) const override;
    bool IsAbsolute() const override { return true; }
    float GetFirstValue() const override { return mPoints.front(); }
    float GetLastValue() const override { return mPoints[mPoints.size() - 2]; }

private:
    float Interpolate(float x) const;

    // The given points followed by a copy of the last one, so that x = 1 can read one entry
    // beyond the last point.
    std::vector<float> mPoints;
};

} // namespace Quorvel::MappingTools
