#include "basictools/math/mapping/TimeTableMappings.h"

namespace Quorvel::MappingTools {

namespace {

constexpr float kEnvelopeTimes[21] = {
    0.0f,        0.00027507564f, 0.0010502888f, 0.0021755984f, 0.0035509765f, 0.005501513f,
    0.008077221f, 0.01192828f,   0.017554827f,  0.025682062f,  0.037835404f,  0.049538624f,
    0.07797144f,  0.09225037f,   0.1501913f,    0.19727924f,   0.29808196f,   0.37982947f,
    0.5333717f,   0.6857886f,    1.0f};

constexpr float kMixerTimes[10] = {0.0f,        0.0014065391f, 0.0041949414f, 0.008587291f, 0.019222703f,
                                   0.03842073f, 0.09179519f,   0.28584823f,   0.55262184f,  1.0f};

template <unsigned N>
float Interpolate(const float (&table)[N], float x)
{
    const float t = float(N - 1) * x;
    unsigned i = unsigned(t);
    if (i > N - 2) // rounding just below x = 1 must not read past the table
        i = N - 2;
    return table[i] + (table[i + 1] - table[i]) * (t - float(i));
}

// For y in (0, 1): the segment i with table[i] < y <= table[i + 1].
template <unsigned N>
unsigned SegmentOf(const float (&table)[N], float y)
{
    unsigned i = 0;
    while (i + 2 < N && y > table[i + 1])
        ++i;
    return i;
}

} // namespace

float EnveloppeTimeMapping::NormalizedToValue(float x) const
{
    if (x >= 1.0f)
        return 1.0f;
    if (!(x > 0.0f)) // a non-number too
        return 0.0f;
    return Interpolate(kEnvelopeTimes, x);
}

float EnveloppeTimeMapping::ValueToNormalized(float y) const
{
    if (y >= 1.0f)
        return 1.0f;
    if (!(y > 0.0f))
        return 0.0f;
    const unsigned i = SegmentOf(kEnvelopeTimes, y);
    return ((y - kEnvelopeTimes[i]) / (kEnvelopeTimes[i + 1] - kEnvelopeTimes[i]) + float(i)) * 0.05f;
}

float MixerTimeMapping::NormalizedToValue(float x) const
{
    if (x >= 1.0f)
        return 1.0f;
    if (!(x >= 0.0f)) // a non-number too: it has no segment to read
        return 0.0f;
    return Interpolate(kMixerTimes, x);
}

float MixerTimeMapping::ValueToNormalized(float y) const
{
    if (y >= 1.0f)
        return 1.0f;
    if (!(y >= 0.0f))
        return 0.0f;
    const unsigned i = SegmentOf(kMixerTimes, y);
    return ((y - kMixerTimes[i]) / (kMixerTimes[i + 1] - kMixerTimes[i]) + float(i)) * 0.11111111f;
}

} // namespace Quorvel::MappingTools
