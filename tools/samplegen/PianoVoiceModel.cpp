#include "tools/samplegen/PianoVoiceModel.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace Quorvel::tools {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A small deterministic generator (xorshift32): std distributions differ between libraries.
class Noise
{
public:
    explicit Noise(uint32_t seed) : mState(seed ? seed : 0x9E3779B9u) {}
    double Uniform() // in [-1, 1)
    {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return (mState / 2147483648.0) - 1.0;
    }

private:
    uint32_t mState;
};

double NoteFrequency(int midiNote)
{
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// Time for the slow part of the string's decay to fall by 1/e: long in the bass, short at the top.
double StringDecay(int midiNote)
{
    return 9.0 * std::pow(2.0, -(midiNote - 21) / 19.0) + 0.25;
}

// Soundboard colouring heard by the microphones: a few broad body resonances.
double BodyResponse(double f)
{
    static constexpr double kPeaks[][3] = {{110, 0.45, 0.5}, {260, 0.6, 0.4}, {520, 0.35, 0.5}, {1400, 0.25, 0.6}, {3100, 0.2, 0.7}};
    double gain = 0.7;
    for (const auto& p : kPeaks) {
        const double d = std::log2(f / p[0]) / p[2];
        gain += p[1] * std::exp(-d * d);
    }
    return gain;
}

// One-pole low-pass, used to shape noise.
struct OnePole
{
    double a = 0, z = 0;
    OnePole(double cutoff, int sr) : a(1.0 - std::exp(-2.0 * kPi * cutoff / sr)) {}
    double operator()(double x) { return z += a * (x - z); }
};

} // namespace

PianoVoiceModel::PianoVoiceModel(int sampleRate) : mSampleRate(sampleRate) {}

double PianoVoiceModel::NoteDuration(int midiNote)
{
    return std::clamp(10.0 - 0.1 * (midiNote - 21), 2.0, 10.0);
}

void PianoVoiceModel::AddStrings(std::vector<float>& out, int stride, int channel, int midiNote, float velocity,
                                 Pickup pickup, uint32_t seed) const
{
    const size_t frames = out.size() / stride;
    const double f0 = NoteFrequency(midiNote);
    const double sr = mSampleRate;
    const double nyquistGuard = std::min(17000.0, 0.45 * sr);
    // Stiffer, shorter strings are more inharmonic.
    const double inharmonicity = 0.00012 * std::pow(2.0, (midiNote - 21) / 14.0);
    const double tau = StringDecay(midiNote);
    // A harder, faster hammer excites higher partials.
    const double hammerCutoff = f0 * (1.5 + 20.0 * velocity * velocity) + 200.0 * velocity;
    const double strikePoint = 1.0 / 8.3;
    Noise rnd(seed);

    for (int k = 1; k <= 80; ++k) {
        const double fk = k * f0 * std::sqrt(1.0 + inharmonicity * k * k);
        if (fk > nyquistGuard)
            break;
        double amp = std::abs(std::sin(kPi * k * strikePoint)) / k;
        amp /= 1.0 + std::pow(fk / hammerCutoff, 4.0);
        switch (pickup) {
        case Pickup::Direct:
            // The pick-up bar hears the string's motion near the bridge: low partials dominate,
            // with a presence lift around 1-2 kHz that gives the sound its bite.
            amp *= 1.0 / (1.0 + 0.08 * k) * (1.0 + 0.8 * std::exp(-std::pow(std::log2(fk / 1500.0), 2.0)));
            break;
        case Pickup::MicLeft:
        case Pickup::MicRight:
            amp *= BodyResponse(fk) * (1.0 + 0.35 * rnd.Uniform());
            break;
        }
        // High partials lose energy faster (air and string losses rise with frequency).
        const double tauK = tau / (1.0 + std::pow(fk / 1800.0, 1.3) * 2.0 + 0.02 * k);
        const double prompt = tauK * 0.3;
        // Two strings of the unison, a fraction of a cent apart: the slow beating of a real note.
        const double detune = std::pow(2.0, (0.4 + 0.5 * std::abs(rnd.Uniform())) / 1200.0);
        const double phase1 = kPi * rnd.Uniform();
        const double phase2 = kPi * rnd.Uniform();
        const std::complex<double> rot1 = std::polar(1.0, 2.0 * kPi * fk / sr);
        const std::complex<double> rot2 = std::polar(1.0, 2.0 * kPi * fk * detune / sr);
        std::complex<double> osc1 = std::polar(1.0, phase1), osc2 = std::polar(1.0, phase2);
        const double promptStep = std::exp(-1.0 / (prompt * sr));
        const double slowStep = std::exp(-1.0 / (tauK * sr));
        double promptEnv = 0.65 * amp, slowEnv = 0.35 * amp;
        for (size_t i = 0; i < frames; ++i) {
            out[i * stride + channel] += static_cast<float>((promptEnv + slowEnv) * 0.5 * (osc1.imag() + osc2.imag()));
            osc1 *= rot1;
            osc2 *= rot2;
            promptEnv *= promptStep;
            slowEnv *= slowStep;
            if ((i & 1023) == 1023) { // keep the oscillators on the unit circle
                osc1 /= std::abs(osc1);
                osc2 /= std::abs(osc2);
            }
            if (promptEnv + slowEnv < 1e-7)
                break;
        }
    }
}

RenderedSample PianoVoiceModel::RenderDirect(int midiNote, float velocity) const
{
    RenderedSample s;
    s.channels = 1;
    const size_t frames = static_cast<size_t>(NoteDuration(midiNote) * mSampleRate);
    s.frames.assign(frames, 0.0f);
    AddStrings(s.frames, 1, 0, midiNote, velocity, Pickup::Direct, 1000u + midiNote * 7u);

    // The hammer's knock reaches the pick-up as a short, band-limited click.
    Noise rnd(77u + midiNote);
    OnePole lp(1200.0 + 5000.0 * velocity, mSampleRate);
    const size_t knock = static_cast<size_t>(0.012 * mSampleRate);
    for (size_t i = 0; i < std::min(knock, frames); ++i)
        s.frames[i] += static_cast<float>(0.06 * velocity * lp(rnd.Uniform()) * std::exp(-double(i) / (0.003 * mSampleRate)));

    const float level = 0.12f + 0.55f * std::pow(velocity, 1.4f);
    const float drive = 1.0f + 2.5f * velocity * velocity; // hit hard, the pick-up amplifier barks
    float peak = 1e-9f;
    for (float v : s.frames)
        peak = std::max(peak, std::abs(v));
    for (float& v : s.frames)
        v = level * std::tanh(drive * v / peak) / std::tanh(drive);
    return s;
}

RenderedSample PianoVoiceModel::RenderAcoustic(int midiNote, float velocity) const
{
    RenderedSample s;
    s.channels = 2;
    const size_t frames = static_cast<size_t>(NoteDuration(midiNote) * mSampleRate);
    s.frames.assign(frames * 2, 0.0f);
    AddStrings(s.frames, 2, 0, midiNote, velocity, Pickup::MicLeft, 5000u + midiNote * 13u);
    AddStrings(s.frames, 2, 1, midiNote, velocity, Pickup::MicRight, 9000u + midiNote * 17u);

    // Player's perspective: bass towards the left microphone, treble towards the right.
    const double position = (midiNote - 21) / 87.0;
    const double gainL = std::cos(position * kPi / 2.0) * 0.5 + 0.5;
    const double gainR = std::sin(position * kPi / 2.0) * 0.5 + 0.5;
    // The hammer's thump in the case, heard by both microphones.
    Noise rnd(31u + midiNote);
    OnePole lp(400.0 + 1500.0 * velocity, mSampleRate);
    const size_t thump = static_cast<size_t>(0.03 * mSampleRate);
    float peak = 1e-9f;
    for (size_t i = 0; i < frames; ++i) {
        const double t = i < thump ? 0.08 * velocity * lp(rnd.Uniform()) * std::exp(-double(i) / (0.008 * mSampleRate)) : 0.0;
        s.frames[2 * i] = static_cast<float>((s.frames[2 * i] + t) * gainL);
        s.frames[2 * i + 1] = static_cast<float>((s.frames[2 * i + 1] + t) * gainR);
        peak = std::max({peak, std::abs(s.frames[2 * i]), std::abs(s.frames[2 * i + 1])});
    }
    const float level = (0.1f + 0.5f * std::pow(velocity, 1.5f)) / peak;
    for (float& v : s.frames)
        v *= level;
    return s;
}

RenderedSample PianoVoiceModel::RenderRelease(int midiNote) const
{
    RenderedSample s;
    s.channels = 1;
    const size_t frames = static_cast<size_t>(0.45 * mSampleRate);
    s.frames.assign(frames, 0.0f);
    // The felt mutes the string within tens of milliseconds, leaving a soft, low thud.
    const double f0 = NoteFrequency(midiNote);
    Noise rnd(4242u + midiNote);
    OnePole lp(250.0 + f0, mSampleRate);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / mSampleRate;
        const double ring = std::sin(2.0 * kPi * f0 * t) * std::exp(-t / 0.06) * 0.5;
        const double felt = lp(rnd.Uniform()) * std::exp(-t / 0.04) * 1.5;
        s.frames[i] = static_cast<float>(0.12 * (ring + felt));
    }
    return s;
}

RenderedSample PianoVoiceModel::RenderPedal(bool down) const
{
    RenderedSample s;
    s.channels = 1;
    const size_t frames = static_cast<size_t>(0.6 * mSampleRate);
    s.frames.assign(frames, 0.0f);
    // Dampers lifting (or landing on) every string at once: a wooden knock and a short rumble.
    Noise rnd(down ? 64u : 63u);
    OnePole knock(down ? 180.0 : 320.0, mSampleRate);
    OnePole rumble(90.0, mSampleRate);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / mSampleRate;
        const double k = knock(rnd.Uniform()) * std::exp(-t / 0.025) * 3.0;
        const double r = rumble(rnd.Uniform()) * std::exp(-t / (down ? 0.25 : 0.12)) * 4.0;
        s.frames[i] = static_cast<float>(0.09 * (k + r));
    }
    return s;
}

} // namespace Quorvel::tools
