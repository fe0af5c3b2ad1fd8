#pragma once

#include <cstddef>

namespace Quorvel::VozarOduEngine {

// The built-in impulse samples, embedded in the library's read-only data at build time and laid
// out as ImpulseBankFigures describes (impulse after impulse, left channel then right).
const float* ImpulseSamples();
std::size_t ImpulseSampleCount();

} // namespace Quorvel::VozarOduEngine
