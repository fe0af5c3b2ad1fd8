#include "engine/modules/DynamicsTools.h"

#include <cmath>

namespace Quorvel::dsp {

float DynamicsTools::SmootherAR::Coefficient(float timeMs, float sampleRate)
{
    if (!(timeMs > 0.0f))
        return 1.0f;
    // 1 - e^(-1 / samples): the state covers 1 - 1/e of a step within the given time.
    return 1.0f - std::exp(-1.0f / (timeMs * 0.001f * sampleRate));
}

} // namespace Quorvel::dsp
