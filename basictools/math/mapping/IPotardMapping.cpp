#include "basictools/math/mapping/IPotardMapping.h"

namespace Quorvel::MappingTools {

void IPotardMapping::NormalizedToValueBlock(float* values, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i)
        values[i] = NormalizedToValue(values[i]);
}

} // namespace Quorvel::MappingTools
