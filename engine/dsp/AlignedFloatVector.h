#pragma once

#include "engine/dsp/AlignedAllocator.h"

namespace Quorvel::dsp
{
// A float vector whose data is 16-byte aligned (four-float lanes); growing fills with zeros.
// The engine's scratch, work and history buffers use it.
using AlignedFloatVector = simd::aligned_vector<float>;
} // namespace Quorvel::dsp
