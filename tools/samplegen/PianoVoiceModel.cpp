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

// The A-weighting curve as a cascade of first-order sections (bilinear transform), scaled to
// unity at 1 kHz: the level of every attack sample is set on this scale, the one loudness is
// judged by, so keys and layers agree as heard whatever their pitch or brightness.
class AWeighting
{
public:
    explicit AWeighting(double sampleRate) : mK(2.0 * sampleRate)
    {
        constexpr double kHz[] = {20.6, 20.6, 107.7, 737.9, 12194.0, 12194.0};
        for (int i = 0; i < 6; ++i) {
            const double w = 2.0 * kPi * kHz[i];
            Section& s = mSections[i];
            s.highPass = i < 4;
            s.b0 = (s.highPass ? mK : w) / (mK + w);
            s.b1 = (s.highPass ? -mK : w) / (mK + w);
            s.a1 = (w - mK) / (mK + w);
        }
        const std::complex<double> z = std::polar(1.0, -2.0 * kPi * 1000.0 / sampleRate);
        std::complex<double> h = 1.0;
        for (const Section& s : mSections)
            h *= (s.b0 + s.b1 * z) / (1.0 + s.a1 * z);
        mGain = 1.0 / std::abs(h);
    }

    double operator()(double x)
    {
        for (Section& s : mSections) {
            const double y = s.b0 * x + s.b1 * s.x1 - s.a1 * s.y1;
            s.x1 = x;
            s.y1 = y;
            x = y;
        }
        return x * mGain;
    }

private:
    struct Section
    {
        bool highPass = true;
        double b0 = 1, b1 = 0, a1 = 0, x1 = 0, y1 = 0;
    };
    double mK;
    double mGain = 1.0;
    Section mSections[6];
};

// A short raised-cosine fade-in: a noise that starts at full level would click.
double FadeIn(size_t i, size_t frames)
{
    return i >= frames ? 1.0 : 0.5 - 0.5 * std::cos(kPi * double(i) / double(frames));
}

} // namespace

PianoVoiceModel::PianoVoiceModel(int sampleRate) : mSampleRate(sampleRate) {}

namespace {

// A held note's attack plays before its loop for a quarter of its 60 dB fall (the prompt sound
// of the struck string is over by then), between 0.8 and 2 seconds.
double LoopStartSeconds(int midiNote)
{
    return std::clamp(0.25 * PianoVoiceModel::SustainTime(midiNote), 0.8, 2.0);
}

// About a second of loop: long enough that its repetition is not heard as a pulse, and fine
// enough a frequency grid (1 Hz) that the partials' tuning barely moves.
constexpr double kLoopSeconds = 1.0;

} // namespace

double PianoVoiceModel::SustainTime(int midiNote)
{
    return std::clamp(26.0 * std::pow(2.0, -(midiNote - 21) / 28.0), 3.0, 26.0);
}

double PianoVoiceModel::EnvelopeDecay(int midiNote)
{
    return SustainTime(midiNote) * 80.0 / 60.0;
}

long PianoVoiceModel::LoopStartFrame(int midiNote, int sampleRate)
{
    return std::lround(LoopStartSeconds(midiNote) * sampleRate);
}

long PianoVoiceModel::LoopFrames(int midiNote, int sampleRate)
{
    // A whole number of the fundamental's periods, so that the fundamental keeps its pitch.
    const double f0 = NoteFrequency(midiNote);
    const double periods = std::max(1.0, std::round(kLoopSeconds * f0));
    return std::lround(periods * sampleRate / f0);
}

double PianoVoiceModel::NoteDuration(int midiNote)
{
    return LoopStartSeconds(midiNote) + kLoopSeconds;
}

double PianoVoiceModel::DampingTime(int midiNote)
{
    return std::clamp(0.6 - 0.45 * (midiNote - 21) / 87.0, 0.15, 0.6);
}

double PianoVoiceModel::LevelDb(float velocity)
{
    return -31.0 * std::pow(1.0 - std::clamp(double(velocity), 0.0, 1.0), 1.15);
}

double PianoVoiceModel::KeyLevelDb(int midiNote)
{
    // A-weighting would ask the low bass for more level than its peaks allow, and the short
    // treble notes peak high above their mean: both ends sit a little lower, smoothly.
    const double bass = std::clamp((45.0 - midiNote) / 24.0, 0.0, 1.0);
    const double treble = std::clamp((midiNote - 96.0) / 12.0, 0.0, 1.0);
    return -6.0 * bass - 6.0 * treble;
}

void PianoVoiceModel::AddStrings(std::vector<float>& out, int stride, int channel, int midiNote, float velocity,
                                 Pickup pickup) const
{
    const size_t frames = out.size() / stride;
    const double f0 = NoteFrequency(midiNote);
    const double sr = mSampleRate;
    const double nyquistGuard = std::min(17000.0, 0.45 * sr);
    // Stiffer, shorter strings are more inharmonic.
    const double inharmonicity = 0.00012 * std::pow(2.0, (midiNote - 21) / 14.0);
    // The aftersound of the fundamental falls 60 dB in the note's sustain time, as the player's
    // envelope goes on falling over the loop.
    const double envelopeTau = SustainTime(midiNote) / std::log(1000.0);
    const double tau = envelopeTau * (1.0 + std::pow(f0 / 1800.0, 1.3) * 2.0 + 0.02);
    // From the loop's start every partial runs on a grid of whole cycles per loop and falls at
    // the envelope's rate (the stored sample is divided by it: a steady, seamless loop).
    const size_t loopStart = std::min(frames, size_t(LoopStartFrame(midiNote, mSampleRate)));
    const double loopFrames = double(LoopFrames(midiNote, mSampleRate));
    const double envelopeStep = std::exp(-1.0 / (envelopeTau * sr));
    auto onGrid = [&](double f) { return std::round(f * loopFrames / sr) * sr / loopFrames; };
    // A harder, faster hammer excites higher partials.
    // Even a soft blow leaves a few partials in the bass.
    const double hammerCutoff = f0 * (2.0 + 20.0 * velocity * velocity) + 250.0 + 200.0 * velocity;
    const double strikePoint = 1.0 / 8.3;
    // The strings: one sequence per key, whatever the pick-up or velocity.
    Noise strings(1000u + uint32_t(midiNote) * 7u);
    // How each microphone colours and places the partials (the direct pick-up ignores it): the
    // same for every key, so that neighbouring keys sound alike.
    Noise colour(pickup == Pickup::MicRight ? 9000u : 5000u);

    for (int k = 1; k <= 80; ++k) {
        const double fk = k * f0 * std::sqrt(1.0 + inharmonicity * k * k);
        if (fk > nyquistGuard)
            break;
        // Two strings of the unison, a fraction of a cent apart: the slow beating of a real note.
        const double detune = std::pow(2.0, (0.4 + 0.5 * std::abs(strings.Uniform())) / 1200.0);
        // One hammer strikes both strings at once: they start in phase and drift apart slowly.
        double phase1 = kPi * strings.Uniform();
        double phase2 = phase1;
        const double tilt = colour.Uniform();
        const double spread = colour.Uniform();

        double amp = std::abs(std::sin(kPi * k * strikePoint)) / k;
        amp /= 1.0 + std::pow(fk / hammerCutoff, 4.0);
        switch (pickup) {
        case Pickup::Direct:
            // The pick-up bar hears the string's motion near the bridge: low partials dominate,
            // with a presence lift around 1-2 kHz that gives the sound its bite.
            amp *= 1.0 / (1.0 + 0.08 * k) * (1.0 + 0.8 * std::exp(-std::pow(std::log2(fk / 1500.0), 2.0)));
            break;
        case Pickup::MicLeft:
        case Pickup::MicRight: {
            amp *= BodyResponse(fk) * (1.0 + 0.25 * tilt);
            // The microphones sit apart: upper partials reach them a little earlier or later
            // (at most a quarter turn either way, so they never oppose the pick-up), the
            // fundamental in phase.
            const double offset = (pickup == Pickup::MicLeft ? 1.0 : -1.0) * 0.25 * kPi * spread * std::min(1.0, (k - 1) / 3.0);
            phase1 += offset;
            phase2 += offset;
            break;
        }
        }
        // High partials lose energy faster (air and string losses rise with frequency).
        const double tauK = tau / (1.0 + std::pow(fk / 1800.0, 1.3) * 2.0 + 0.02 * k);
        const double prompt = tauK * 0.3;
        const std::complex<double> rot1 = std::polar(1.0, 2.0 * kPi * fk / sr);
        const std::complex<double> rot2 = std::polar(1.0, 2.0 * kPi * fk * detune / sr);
        std::complex<double> osc1 = std::polar(1.0, phase1), osc2 = std::polar(1.0, phase2);
        const std::complex<double> loopRot1 = std::polar(1.0, 2.0 * kPi * onGrid(fk) / sr);
        const std::complex<double> loopRot2 = std::polar(1.0, 2.0 * kPi * onGrid(fk * detune) / sr);
        const double promptStep = std::exp(-1.0 / (prompt * sr));
        const double slowStep = std::exp(-1.0 / (tauK * sr));
        double promptEnv = 0.65 * amp, slowEnv = 0.35 * amp;
        for (size_t i = 0; i < frames; ++i) {
            if (i == loopStart) {
                slowEnv += promptEnv;
                promptEnv = 0.0;
            }
            out[i * stride + channel] += static_cast<float>((promptEnv + slowEnv) * 0.5 * (osc1.imag() + osc2.imag()));
            const bool looping = i >= loopStart;
            osc1 *= looping ? loopRot1 : rot1;
            osc2 *= looping ? loopRot2 : rot2;
            promptEnv *= promptStep;
            slowEnv *= looping ? envelopeStep : slowStep;
            if ((i & 1023) == 1023) { // keep the oscillators on the unit circle
                osc1 /= std::abs(osc1);
                osc2 /= std::abs(osc2);
            }
            // A partial gone before the loop stays out of it; one in it runs to the end.
            if (!looping && promptEnv + slowEnv < 1e-7)
                break;
        }
    }
}

void PianoVoiceModel::Level(RenderedSample& s, double rms) const
{
    // A-weighted RMS of the channels' mean over the first 300 ms.
    const size_t frames = std::min(s.frames.size() / size_t(s.channels), size_t(0.3 * mSampleRate));
    AWeighting weighting(mSampleRate);
    double sum = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        double mean = 0.0;
        for (int c = 0; c < s.channels; ++c)
            mean += s.frames[i * size_t(s.channels) + size_t(c)];
        const double y = weighting(mean / s.channels);
        sum += y * y;
    }
    const double measured = std::sqrt(sum / double(std::max<size_t>(frames, 1)));
    if (measured <= 0.0)
        return;
    const float gain = static_cast<float>(rms / measured);
    for (float& v : s.frames)
        v *= gain;
}

void PianoVoiceModel::LimitPeak(RenderedSample& s)
{
    float peak = 0.0f;
    for (float v : s.frames)
        peak = std::max(peak, std::abs(v));
    // A rare crest that would clip gives way: the file can't hold it.
    if (peak > 0.9f)
        for (float& v : s.frames)
            v *= 0.9f / peak;
}

void PianoVoiceModel::FadeTail(RenderedSample& s, double from) const
{
    // From `from` (a fraction of the length) the sound falls a further 60 dB at an even rate in
    // dB, as a damped string would, and a short raised cosine takes the last, inaudible part to
    // exact silence.
    const size_t frames = s.frames.size() / size_t(s.channels);
    const size_t start = static_cast<size_t>(from * double(frames));
    const size_t taper = std::min(static_cast<size_t>(0.05 * mSampleRate), (frames - start) / 4);
    const size_t taperStart = frames - taper;
    const double step = std::exp(std::log(1e-3) / double(std::max<size_t>(taperStart - start, 1)));
    double gain = 1.0;
    for (size_t i = start; i < frames; ++i) {
        gain *= step;
        double g = gain;
        if (i >= taperStart)
            g *= 0.5 + 0.5 * std::cos(kPi * double(i - taperStart + 1) / double(taper));
        for (int c = 0; c < s.channels; ++c)
            s.frames[i * size_t(s.channels) + size_t(c)] *= static_cast<float>(g);
    }
}

void PianoVoiceModel::MakeLoop(RenderedSample& s, int midiNote) const
{
    const size_t frames = s.frames.size() / size_t(s.channels);
    s.loopStart = std::min(LoopStartFrame(midiNote, mSampleRate), long(frames) - 1);
    s.loopEnd = long(frames) - 1;
    // Divided by the envelope the player will apply (exp(-t / tau), frame by frame).
    const double rise = std::exp(std::log(1000.0) / (SustainTime(midiNote) * mSampleRate));
    double gain = 1.0;
    for (size_t i = 0; i < frames; ++i, gain *= rise)
        for (int c = 0; c < s.channels; ++c)
            s.frames[i * size_t(s.channels) + size_t(c)] *= static_cast<float>(gain);
}

RenderedSample PianoVoiceModel::RenderDirect(int midiNote, float velocity) const
{
    RenderedSample s;
    s.channels = 1;
    const size_t frames = size_t(LoopStartFrame(midiNote, mSampleRate) + LoopFrames(midiNote, mSampleRate));
    s.frames.assign(frames, 0.0f);
    AddStrings(s.frames, 1, 0, midiNote, velocity, Pickup::Direct);

    // The hammer's knock reaches the pick-up as a short, band-limited click (the same knock the
    // microphones hear, filtered by the bar).
    Noise rnd(77u + uint32_t(midiNote));
    OnePole lp(1200.0 + 5000.0 * velocity, mSampleRate);
    const size_t knock = static_cast<size_t>(0.012 * mSampleRate);
    for (size_t i = 0; i < std::min(knock, frames); ++i)
        s.frames[i] += static_cast<float>(0.02 * velocity * lp(rnd.Uniform()) * std::exp(-double(i) / (0.003 * mSampleRate)));

    Level(s, 0.16 * std::pow(10.0, (LevelDb(velocity) + KeyLevelDb(midiNote)) / 20.0));
    // Hit hard, the pick-up amplifier barks: a soft saturation of unit small-signal gain. By the
    // loop the note is quiet enough to pass straight through (the loop must repeat exactly), so
    // the saturation hands over to the plain signal in the 100 ms before it.
    const float drive = 0.3f + 1.2f * velocity * velocity;
    const double loopStart = double(LoopStartFrame(midiNote, mSampleRate));
    const double handOver = 0.1 * mSampleRate;
    for (size_t i = 0; i < s.frames.size(); ++i) {
        const double w = std::clamp((loopStart - double(i)) / handOver, 0.0, 1.0);
        const float v = s.frames[i];
        s.frames[i] = static_cast<float>(w * std::tanh(drive * v) / drive + (1.0 - w) * v);
    }
    LimitPeak(s);
    MakeLoop(s, midiNote);
    return s;
}

RenderedSample PianoVoiceModel::RenderAcoustic(int midiNote, float velocity) const
{
    RenderedSample s;
    s.channels = 2;
    const size_t frames = size_t(LoopStartFrame(midiNote, mSampleRate) + LoopFrames(midiNote, mSampleRate));
    s.frames.assign(frames * 2, 0.0f);
    AddStrings(s.frames, 2, 0, midiNote, velocity, Pickup::MicLeft);
    AddStrings(s.frames, 2, 1, midiNote, velocity, Pickup::MicRight);

    // Player's perspective: bass towards the left microphone, treble towards the right.
    const double position = (midiNote - 21) / 87.0;
    const double gainL = std::cos(position * kPi / 2.0) * 0.5 + 0.5;
    const double gainR = std::sin(position * kPi / 2.0) * 0.5 + 0.5;
    // The hammer's thump in the case, heard by both microphones.
    Noise rnd(77u + uint32_t(midiNote));
    OnePole lp(400.0 + 1500.0 * velocity, mSampleRate);
    const size_t thump = static_cast<size_t>(0.03 * mSampleRate);
    for (size_t i = 0; i < frames; ++i) {
        const double t = i < thump ? 0.03 * velocity * lp(rnd.Uniform()) * std::exp(-double(i) / (0.008 * mSampleRate)) : 0.0;
        s.frames[2 * i] = static_cast<float>((s.frames[2 * i] + t) * gainL);
        s.frames[2 * i + 1] = static_cast<float>((s.frames[2 * i + 1] + t) * gainR);
    }
    Level(s, 0.065 * std::pow(10.0, (LevelDb(velocity) + KeyLevelDb(midiNote)) / 20.0));
    LimitPeak(s);
    MakeLoop(s, midiNote);
    return s;
}

RenderedSample PianoVoiceModel::RenderRelease(int midiNote) const
{
    RenderedSample s;
    s.channels = 1;
    const size_t frames = static_cast<size_t>(0.5 * mSampleRate);
    s.frames.assign(frames, 0.0f);
    // The felt mutes the string within tens of milliseconds, leaving a soft, low thud; a heavy
    // bass string rings on a little longer under the felt.
    const double f0 = NoteFrequency(midiNote);
    const double ring = 0.025 + 0.09 * std::clamp((108 - midiNote) / 87.0, 0.0, 1.0);
    Noise rnd(4242u + uint32_t(midiNote));
    OnePole lp(250.0 + f0, mSampleRate);
    // The felt meets the string over a few milliseconds: a softer start, so that many keys let go
    // at once (a sustain pedal lifted off a full keyboard) thud rather than click.
    const size_t fadeIn = static_cast<size_t>(0.008 * mSampleRate);
    // Each key's string is caught at its own point of its swing.
    const double phase = kPi * rnd.Uniform();
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / mSampleRate;
        const double tone = std::sin(2.0 * kPi * f0 * t + phase) * std::exp(-t / ring) * 0.5;
        const double felt = lp(rnd.Uniform()) * std::exp(-t / 0.04) * 1.5;
        s.frames[i] = static_cast<float>(0.011 * (tone + felt) * FadeIn(i, fadeIn));
    }
    FadeTail(s, 0.75);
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
    const size_t fadeIn = static_cast<size_t>(0.002 * mSampleRate);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / mSampleRate;
        const double k = knock(rnd.Uniform()) * std::exp(-t / 0.025) * 3.0;
        const double r = rumble(rnd.Uniform()) * std::exp(-t / (down ? 0.25 : 0.12)) * 4.0;
        s.frames[i] = static_cast<float>(0.0075 * (k + r) * FadeIn(i, fadeIn));
    }
    FadeTail(s, 0.75);
    return s;
}

} // namespace Quorvel::tools
