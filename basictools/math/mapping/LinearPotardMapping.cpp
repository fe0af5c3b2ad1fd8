#include "basictools/math/mapping/LinearPotardMapping.h"

#include "basictools/math/mapping/MappingLanes.h"

namespace Quorvel::MappingTools {

void LinearPotardMapping::NormalizedToValueBlock(float*, unsigned) const
{
}

void ReversePotardMapping::NormalizedToValueBlock(float* values, unsigned count) const
{
    Lanes::ForEachGroupOf4(values, count, [](Lanes::Float4 x) { return 1.0f - x; });
}

} // namespace Quorvel::MappingTools
