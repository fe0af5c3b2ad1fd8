#pragma once

#include "engine/convolution/ConvoReverbWrapper.h"

#include <vector>

namespace Quorvel::VozarOduEngine {

// The reverb slot's two built-in banks: 13 impulses at 48 kHz with decay data for "Reverb",
// 12 without for "LegacyReverb". The records point into the library's read-only sample data;
// copying a list copies records, never samples.
const std::vector<engine::StaticImpulse>& ReverbImpulseBank();
const std::vector<engine::StaticImpulse>& LegacyReverbImpulseBank();

} // namespace Quorvel::VozarOduEngine
