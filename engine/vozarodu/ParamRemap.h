#pragma once

#include "engine/dsp/ModuleParam.h"

namespace Quorvel::VozarOduEngine {

// Gives a parameter record a new value mapping over [low, high] (mapping type id, curve), keeping
// its name. The record restarts at normalized 0, the low end of the new range; the owner marks
// it changed. Construction only: it allocates.
inline void RemapParameter(dsp::ModuleParam& record, unsigned typeId, float low, float high, float curve = 0.0f)
{
    record = dsp::ModuleParam::WithMapping(record.GetName(), typeId, false, low, high, curve, 0.5f);
}

} // namespace Quorvel::VozarOduEngine
