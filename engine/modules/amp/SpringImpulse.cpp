#include "engine/modules/amp/SpringImpulse.h"

#include "engine/convolution/ConvolutionReverb.h"
#include "engine/dsp/Resampler.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace Quorvel::dsp
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
// Energy (square root of the sum of squares) of the stored impulse.
constexpr double kTankGain = 100.0;

// A chain of identical stretched first-order all-passes (a + z^-K) / (1 + a z^-K): its group
// delay falls with frequency below fs / (2 K), so a click comes out as a descending chirp, the
// sound of a wave travelling along a helical spring.
class DispersionChain
{
public:
    DispersionChain(int sections, int stretch, double coefficient)
        : mSections(sections), mStretch(stretch), mA(coefficient),
          mX(static_cast<std::size_t>(sections * stretch), 0.0), mY(static_cast<std::size_t>(sections * stretch), 0.0)
    {
    }
    double Tick(double x)
    {
        // Each section keeps K past inputs and outputs; `mPos` is the slot of the one K ago.
        for (int s = 0; s < mSections; ++s)
        {
            const std::size_t i = static_cast<std::size_t>(s * mStretch + mPos);
            const double y = mA * x + mX[i] - mA * mY[i];
            mX[i] = x;
            mY[i] = y;
            x = y;
        }
        mPos = mPos + 1 == mStretch ? 0 : mPos + 1;
        return x;
    }

private:
    int mSections, mStretch;
    double mA;
    int mPos = 0;
    std::vector<double> mX, mY;
};

struct OnePole
{
    double b = 1.0, a = 0.0, s = 0.0;
    static OnePole LowPass(double frequency, double rate)
    {
        const double p = std::exp(-2.0 * kPi * frequency / rate);
        return {1.0 - p, p, 0.0};
    }
    double Tick(double x)
    {
        s = b * x + a * s;
        return s;
    }
};

// Second-order band-pass (constant peak gain), the transducers' response.
struct BandPass
{
    double b0 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    BandPass(double f0, double q, double rate)
    {
        const double w = 2.0 * kPi * f0 / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos(w) / a0;
        a2 = (1.0 - alpha) / a0;
    }
    double Tick(double x)
    {
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// One spring: the wave runs the length of the spring (a delay), disperses, loses its highs and
// part of its energy at the far transducer, and comes back inverted. The output is what reaches
// the pick-up transducer on every pass.
void RenderSpring(std::vector<double>& out, double roundTripSeconds, int sections, double coefficient,
                  double feedback, double dampingHz, double weight, std::uint32_t seed)
{
    const double rate = kSpringImpulseRate;
    const std::size_t delay = static_cast<std::size_t>(roundTripSeconds * rate);
    std::vector<double> line(delay, 0.0);
    std::size_t pos = 0;
    DispersionChain chain(sections, 5, coefficient);
    OnePole damping = OnePole::LowPass(dampingHz, rate);
    // A faint, fixed irregularity of the coil (a tiny deterministic noise in the loop) keeps
    // the late echoes from sounding like a perfect comb.
    std::uint32_t state = seed;
    for (std::size_t n = 0; n < out.size(); ++n)
    {
        const double travelled = damping.Tick(chain.Tick(line[pos]));
        state = state * 1664525u + 1013904223u;
        const double grain = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 2e-4;
        const double excitation = n == 0 ? 1.0 : 0.0;
        line[pos] = excitation - feedback * travelled + grain * travelled;
        pos = pos + 1 == delay ? 0 : pos + 1;
        out[n] += weight * travelled;
    }
}
} // namespace

const std::vector<float>& SpringTankImpulse()
{
    static const std::vector<float> impulse = [] {
        std::vector<double> sum(kSpringImpulseLength, 0.0);
        // Two springs of slightly different length and stiffness, as in a two-spring tank.
        RenderSpring(sum, 0.0347, 80, 0.62, 0.86, 4300.0, 1.0, 0x2545F491u);
        RenderSpring(sum, 0.0411, 70, 0.58, 0.85, 3900.0, 0.8, 0x9E3779B9u);

        // Transducers: nothing below about 120 Hz or much above 5 kHz comes back.
        BandPass tank(900.0, 0.35, kSpringImpulseRate);
        OnePole top = OnePole::LowPass(5200.0, kSpringImpulseRate);
        double energy = 0.0;
        for (double& v : sum)
        {
            v = top.Tick(tank.Tick(v));
            energy += v * v;
        }
        // The tank's recovery amplifier: the return is scaled to a fixed energy so that the
        // send (about 1/500 of the driving stage) comes back at circuit level.
        const double scale = kTankGain / std::sqrt(energy);
        std::vector<float> result(kSpringImpulseLength);
        for (std::size_t n = 0; n < result.size(); ++n)
            result[n] = static_cast<float>(sum[n] * scale);
        return result;
    }();
    return impulse;
}

const AlignedFloatVector& SpringTankImpulseAt(double ratio)
{
    static std::mutex mutex;
    static std::map<double, std::unique_ptr<const AlignedFloatVector>> converted;
    std::lock_guard<std::mutex> lock(mutex);
    auto& entry = converted[ratio];
    if (!entry)
    {
        const std::vector<float>& impulse = SpringTankImpulse();
        Resampler resampler;
        AlignedFloatVector samples =
            ConvolutionReverb::ResampleChannel(resampler, AlignedFloatVector(impulse.begin(), impulse.end()), ratio);
        // The build's gain at 0 dB: the conversion's gain of `ratio` taken out again.
        const float gain = 1.0f / static_cast<float>(ratio);
        for (float& x : samples)
            x *= gain;
        entry = std::make_unique<const AlignedFloatVector>(std::move(samples));
    }
    return *entry;
}
} // namespace Quorvel::dsp
