#include "engine/dsp/CookbookBiquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Quorvel::dsp
{
void CookbookBiquad::Design()
{
    if (!(sampleRate >= 1.0f))
        return;
    constexpr double kMinFrequency = 10.0;
    constexpr double kMinQ = 0.05;
    const double sr = sampleRate;
    const double f = std::clamp(std::isnan(frequency) ? kMinFrequency : static_cast<double>(frequency), kMinFrequency,
                                0.49 * sr);
    const double qq = std::max(std::isnan(q) ? kMinQ : static_cast<double>(q), kMinQ);
    const double w0 = 2.0 * std::numbers::pi * f / sr;
    const double c = std::cos(w0);
    const double s = std::sin(w0);
    const double alpha = s / (2.0 * qq);
    double nb0, nb1, nb2, na0, na1, na2;
    switch (type)
    {
    case kPeaking:
    {
        const double a = std::exp2(static_cast<double>(gainDb) * 0.0830482); // 10^(gain / 40)
        nb0 = 1.0 + alpha * a;
        nb1 = -2.0 * c;
        nb2 = 1.0 - alpha * a;
        na0 = 1.0 + alpha / a;
        na1 = -2.0 * c;
        na2 = 1.0 - alpha / a;
        break;
    }
    case kHighPass:
        nb0 = (1.0 + c) / 2.0;
        nb1 = -(1.0 + c);
        nb2 = nb0;
        na0 = 1.0 + alpha;
        na1 = -2.0 * c;
        na2 = 1.0 - alpha;
        break;
    default:
        nb0 = (1.0 - c) / 2.0;
        nb1 = 1.0 - c;
        nb2 = nb0;
        na0 = 1.0 + alpha;
        na1 = -2.0 * c;
        na2 = 1.0 - alpha;
        break;
    }
    b0 = static_cast<float>(nb0 / na0);
    b1 = static_cast<float>(nb1 / na0);
    b2 = static_cast<float>(nb2 / na0);
    a1 = static_cast<float>(na1 / na0);
    a2 = static_cast<float>(na2 / na0);
}

void CookbookBiquad::Process(const float* input, float* output, unsigned n)
{
    float sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2;
    for (unsigned i = 0; i < n; ++i)
    {
        const float x = input[i];
        const float y = b0 * x + b1 * sx1 + b2 * sx2 - a1 * sy1 - a2 * sy2;
        sx2 = sx1;
        sx1 = x;
        sy2 = sy1;
        sy1 = y;
        output[i] = y;
    }
    x1 = sx1;
    x2 = sx2;
    y1 = sy1;
    y2 = sy2;
}
} // namespace Quorvel::dsp
