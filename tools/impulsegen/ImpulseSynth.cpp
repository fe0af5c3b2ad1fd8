#include "tools/impulsegen/ImpulseSynth.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::tools {

namespace {

using VozarOduEngine::ImpulseBankFigures::Character;
using VozarOduEngine::ImpulseBankFigures::Impulse;

constexpr double kPi = 3.141592653589793;
constexpr double kDbToNeper = 0.11512925464970229; // ln(10) / 20

class Random
{
public:
    explicit Random(std::uint64_t seed) : mState(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    std::uint64_t Next()
    {
        // splitmix64
        std::uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    double Bipolar() { return 2.0 * Uniform() - 1.0; }
    // Roughly Gaussian (Irwin-Hall of four), unit variance.
    double Gauss() { return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * 1.7320508075688772; }

private:
    std::uint64_t mState;
};

struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    static Biquad Make(bool highPass, double hz, double q, double rate)
    {
        const double w = 2.0 * kPi * hz / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        Biquad f;
        f.b0 = f.b2 = (highPass ? (1.0 + c) : (1.0 - c)) / (2.0 * a0);
        f.b1 = (highPass ? -(1.0 + c) : (1.0 - c)) / a0;
        f.a1 = -2.0 * c / a0;
        f.a2 = (1.0 - alpha) / a0;
        return f;
    }
    double Tick(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

void Filter(std::vector<double>& s, Biquad f)
{
    for (double& x : s)
        x = f.Tick(x);
}

// Per band: amplitude weight and decay factor relative to the given rate. The weights tilt the
// white noise towards pink (lows, 300 Hz - 4 kHz, highs), darker for the larger spaces.
struct Bands
{
    double weight[3];
    double rateFactor[3];
};

Bands BandsOf(Character character)
{
    switch (character)
    {
    case Character::Room:
        return {{1.0, 0.5, 0.2}, {1.0, 1.0, 1.35}};
    case Character::Hall:
        return {{1.0, 0.45, 0.15}, {1.0, 1.0, 1.5}};
    case Character::Church:
        return {{1.0, 0.4, 0.1}, {1.0, 1.0, 1.7}};
    case Character::Plate:
        return {{0.5, 0.6, 0.45}, {1.0, 1.0, 1.1}};
    case Character::Spring:
        break;
    }
    return {{1.0, 1.0, 0.6}, {1.0, 1.0, 1.2}};
}

// Linkwitz-Riley crossover: two Butterworth sections per side, so the bands add up flat.
struct Crossover
{
    Biquad low[2], high[2];
    Crossover(double hz, double rate)
    {
        low[0] = low[1] = Biquad::Make(false, hz, 0.7071067811865476, rate);
        high[0] = high[1] = Biquad::Make(true, hz, 0.7071067811865476, rate);
    }
    void Split(double x, double& lowOut, double& highOut)
    {
        lowOut = low[1].Tick(low[0].Tick(x));
        highOut = high[1].Tick(high[0].Tick(x));
    }
};

// Noise split into three bands (below 300 Hz, up to 4 kHz, above), each shaped by its envelope:
// a build-up to the decay start, then an exponential fall at its own rate.
std::vector<double> DiffuseTail(const Impulse& f, Random& random, double fadeIn)
{
    const double rate = f.sampleRate;
    const Bands bands = BandsOf(f.character);
    const double start = f.decayStartSeconds * rate;
    Crossover lowSplit(300.0, rate), highSplit(4000.0, rate);
    double decay[3], envelope[3];
    for (int b = 0; b < 3; ++b)
    {
        decay[b] = std::exp(-f.decayDbPerSecond * bands.rateFactor[b] * kDbToNeper / rate);
        envelope[b] = bands.weight[b];
    }
    std::vector<double> out(f.frames);
    for (std::size_t n = 0; n < out.size(); ++n)
    {
        double low, rest, mid, high;
        lowSplit.Split(random.Gauss(), low, rest);
        highSplit.Split(rest, mid, high);
        const double t = static_cast<double>(n);
        double y;
        if (t < start)
        {
            // The diffuse field builds up while the early reflections arrive.
            const double g = (t / start) * (t / start);
            y = g * (bands.weight[0] * low + bands.weight[1] * mid + bands.weight[2] * high);
        }
        else
        {
            y = envelope[0] * low + envelope[1] * mid + envelope[2] * high;
            for (int b = 0; b < 3; ++b)
                envelope[b] *= decay[b];
        }
        if (t < fadeIn)
            y *= 0.5 - 0.5 * std::cos(kPi * t / fadeIn);
        out[n] = y;
    }
    return out;
}

// Slope (dB per second) of the stereo energy decay curve between -5 and -35 dB below its value at
// `start`, by least squares: the measure a listener's "decay time" follows.
double DecayRate(const std::vector<double>& left, const std::vector<double>& right, std::size_t start, double rate)
{
    const std::size_t n = left.size();
    std::vector<double> remaining(n + 1, 0.0);
    for (std::size_t i = n; i-- > 0;)
        remaining[i] = remaining[i + 1] + left[i] * left[i] + right[i] * right[i];
    const double reference = remaining[start];
    if (!(reference > 0.0))
        return 0.0;
    double st = 0, sy = 0, stt = 0, sty = 0, count = 0;
    for (std::size_t i = start; i < n; ++i)
    {
        const double db = 10.0 * std::log10(remaining[i] / reference + 1e-300);
        if (db > -5.0)
            continue;
        if (db < -35.0)
            break;
        const double t = static_cast<double>(i) / rate;
        st += t;
        sy += db;
        stt += t * t;
        sty += t * db;
        count += 1.0;
    }
    if (count < 2.0)
        return 0.0;
    return -(count * sty - st * sy) / (count * stt - st * st);
}

// The bands decay at different rates, which bends the broadband decay: a gentle exponential
// correction after the decay start puts the broadband slope on the given rate.
void MatchDecayRate(std::vector<double> (&channels)[2], const Impulse& f)
{
    const auto start = static_cast<std::size_t>(f.decayStartSeconds * f.sampleRate);
    for (int pass = 0; pass < 3; ++pass)
    {
        const double measured = DecayRate(channels[0], channels[1], start, f.sampleRate);
        if (!(measured > 0.0))
            return;
        const double step = std::exp(-(f.decayDbPerSecond - measured) * kDbToNeper / f.sampleRate);
        for (auto& s : channels)
        {
            double g = 1.0;
            for (std::size_t i = start; i < s.size(); ++i)
            {
                s[i] *= g;
                g *= step;
            }
        }
    }
}

// Discrete reflections between a fifth of the decay start and the start, each a little softened
// by absorbing walls, louder than the diffuse field around them.
void AddEarlyReflections(std::vector<double>& s, const Impulse& f, Random& random, int count, double level)
{
    const double rate = f.sampleRate;
    const double last = f.decayStartSeconds * rate;
    const double first = std::max(0.0015 * rate, 0.2 * last);
    if (last <= first + 2.0)
        return;
    for (int i = 0; i < count; ++i)
    {
        const double at = first + (last - first) * random.Uniform();
        const double distance = first / at; // later reflections travelled further
        const double amplitude = level * (0.5 + 0.5 * random.Uniform()) * std::sqrt(distance) *
                                 (random.Uniform() < 0.5 ? -1.0 : 1.0);
        const auto n = static_cast<std::size_t>(at);
        const double kernel[3] = {0.25, 0.5, 0.25};
        for (std::size_t k = 0; k < 3 && n + k < s.size(); ++k)
            s[n + k] += amplitude * kernel[k];
    }
}

// Springs: each end of the spring reflects the wave, which the spring disperses into a chirp;
// the repeats come at the round-trip time and fall at the given rate, over a faint diffuse bed.
std::vector<double> SpringTail(const Impulse& f, Random& random, double roundTripSeconds)
{
    const double rate = f.sampleRate;
    std::vector<double> s(f.frames, 0.0);
    const double decay = f.decayDbPerSecond * kDbToNeper;
    const double period = roundTripSeconds * rate;
    double sign = 1.0;
    for (double at = 0.5 * period; at < static_cast<double>(s.size()); at += period)
    {
        s[static_cast<std::size_t>(at)] += sign * 20.0 * std::exp(-decay * at / rate);
        sign = -sign;
    }
    // A cascade of first-order all-passes delays the highs more than the lows: each click
    // becomes a falling chirp a dozen milliseconds long.
    constexpr int kStages = 120;
    constexpr double a = 0.7;
    std::vector<double> state(kStages, 0.0);
    for (double& x : s)
    {
        double v = x;
        for (int k = 0; k < kStages; ++k)
        {
            // y = a x + s; s' = x - a y (transposed direct form II of (a + z^-1) / (1 + a z^-1))
            const double y = a * v + state[static_cast<std::size_t>(k)];
            state[static_cast<std::size_t>(k)] = v - a * y;
            v = y;
        }
        x = v;
    }
    Impulse bed = f;
    bed.decayStartSeconds = 0.0f;
    const std::vector<double> diffuse = DiffuseTail(bed, random, 0.001 * rate);
    for (std::size_t n = 0; n < s.size(); ++n)
        s[n] += 0.3 * diffuse[n];
    Filter(s, Biquad::Make(true, 120.0, 0.7071, rate));
    Filter(s, Biquad::Make(false, 4500.0, 0.7071, rate));
    Filter(s, Biquad::Make(false, 4500.0, 0.7071, rate));
    return s;
}

std::vector<double> Channel(const Impulse& f, Random& random, int channel)
{
    const double rate = f.sampleRate;
    switch (f.character)
    {
    case Character::Spring:
        return SpringTail(f, random, channel == 0 ? 0.0311 : 0.0374);
    case Character::Plate:
    {
        std::vector<double> s = DiffuseTail(f, random, 0.0005 * rate);
        Filter(s, Biquad::Make(true, 150.0, 0.7071, rate));
        return s;
    }
    case Character::Room:
    {
        std::vector<double> s = DiffuseTail(f, random, 0.0);
        AddEarlyReflections(s, f, random, 14, 3.0);
        return s;
    }
    case Character::Hall:
    {
        std::vector<double> s = DiffuseTail(f, random, 0.0);
        AddEarlyReflections(s, f, random, 10, 2.5);
        return s;
    }
    case Character::Church:
    {
        std::vector<double> s = DiffuseTail(f, random, 0.0);
        AddEarlyReflections(s, f, random, 8, 2.0);
        Filter(s, Biquad::Make(false, 7000.0, 0.7071, rate));
        return s;
    }
    }
    return std::vector<double>(f.frames, 0.0);
}

} // namespace

StereoImpulse SynthesiseImpulse(const Impulse& figures, std::uint64_t seed)
{
    Random random(seed);
    std::vector<double> channels[2] = {Channel(figures, random, 0), Channel(figures, random, 1)};
    MatchDecayRate(channels, figures);

    // A short fade at the very end: the stored length never ends in a click.
    const std::size_t fade = std::min<std::size_t>(figures.frames, static_cast<std::size_t>(0.01 * figures.sampleRate));
    for (auto& s : channels)
        for (std::size_t i = 0; i < fade; ++i)
            s[s.size() - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(fade));

    // Each channel carries an energy of 1/4 once its bank gain is applied (white noise comes out
    // 6 dB down); impulses with a negative bank gain are stored that much hotter, but never
    // peak above 0.62.
    const double target = 0.25 * std::pow(10.0, -figures.gainDb / 10.0);
    double energy = 0.0, peak = 0.0;
    for (const auto& s : channels)
        for (double x : s)
            energy += x * x;
    energy *= 0.5;
    double scale = energy > 0.0 ? std::sqrt(target / energy) : 0.0;
    for (const auto& s : channels)
        for (double x : s)
            peak = std::max(peak, std::fabs(x * scale));
    if (peak > 0.62)
        scale *= 0.62 / peak;

    StereoImpulse out;
    out.left.resize(figures.frames);
    out.right.resize(figures.frames);
    for (std::size_t i = 0; i < figures.frames; ++i)
    {
        out.left[i] = static_cast<float>(channels[0][i] * scale);
        out.right[i] = static_cast<float>(channels[1][i] * scale);
    }
    return out;
}

} // namespace Quorvel::tools
