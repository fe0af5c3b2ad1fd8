#include "engine/modules/amp/SpeakerCabinet.h"

#include "engine/modules/amp/TwinLanes.h"

#include <emmintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Quorvel::dsp
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// Bilinear pre-warp arguments are kept below pi/2: past it the tangent changes sign and the
// section's poles leave the unit circle (only at sample rates far below the usual ones).
double SafeTan(double angle)
{
    return std::tan(std::min(angle, 0.49 * kPi));
}

// Piston kernels: cut-off frequency of the half-ellipse response (Hz) per kernel.
constexpr double kKernelFrequency[3] = {5381.9033, 3095.7983, 3402.793};

struct SectionValues
{
    double f0, bandwidth, gain;
};
constexpr SectionValues kCabinetSections[4] = {
    {609.3476, 4642.183, 2.7863677},
    {3289.2021, 5738.482, 3.2004392},
    {11603.877, 549.50165, 0.13531488},
    {16600.78, 2909.095, 3.0096743},
};
// Angle sections, interpolated in the microphone-angle table for the three paths seen at an
// angle: speaker 2 on axis (61.8 degrees), speaker 1 off axis (26.3), speaker 2 off axis (51.3).
constexpr SectionValues kOn2a = {1283.3142, 10103.953, 0.76137583};
constexpr SectionValues kOn2b = {3530.6532, 3796.3546, 0.74423268};
constexpr SectionValues kOff1a = {154.516, 1833.4715, 0.99522059};
constexpr SectionValues kOff1b = {2060.4414, 2548.8534, 0.92844144};
constexpr SectionValues kOff2a = {745.42703, 3413.6985, 0.8656401};
constexpr SectionValues kOff2b = {3249.7318, 3697.8077, 0.72806359};

void DesignSection(SpeakerCabinet::Peaking& p, const SectionValues& v, float sampleRate)
{
    p.Design(static_cast<float>(v.f0), static_cast<float>(v.bandwidth), static_cast<float>(v.gain), sampleRate);
}
} // namespace

void SpeakerCabinet::Peaking::Design(float f0, float bandwidth, float gain, float sampleRate)
{
    const double fs = sampleRate;
    const double k = SafeTan(kPi * bandwidth / fs);
    const double n = 1.0 / (1.0 + k);
    b0 = static_cast<float>((1.0 + gain * k) * n);
    c1 = static_cast<float>(-2.0 * std::cos(2.0 * kPi * f0 / fs) * n);
    b2 = static_cast<float>((1.0 - gain * k) * n);
    a2 = static_cast<float>((1.0 - k) * n);
}

void SpeakerCabinet::SetUp(float sampleRate)
{
    mSampleRate = sampleRate;
    const double fs = std::min(sampleRate, kMaxSampleRate);
    mG1On = static_cast<float>(1.5073482 * fs);
    mG1Off = static_cast<float>(2.5850809 * fs);
    mG2On = static_cast<float>(1.3482132 * fs);
    mG2Off = static_cast<float>(1.7522566 * fs);

    for (unsigned k = 0; k < 3; ++k)
    {
        const double h = kKernelFrequency[k] / fs;
        const unsigned order = static_cast<unsigned>(std::max(std::ceil(1.0 / h) - 1.0, 1.0));
        mOrder[k] = std::min(order, kMaxTaps - 1);
        mKernel[k].fill(0.0f);
        for (unsigned n = 0; n <= mOrder[k]; ++n)
        {
            const double r = 1.0 - (n * h) * (n * h);
            mKernel[k][n] = r < FLT_MIN ? 0.0f : static_cast<float>(h / kPi * std::sqrt(r));
        }
    }

    // The FIR delays are compensated: on axis speaker 2 arrives 0.4464005 ms after speaker 1,
    // off axis 0.20017388 ms after it.
    mDelayOn = static_cast<float>(0.0004464005 * fs - (std::ceil(fs / kKernelFrequency[1]) - 1.0));
    mDelayOff = static_cast<float>(std::ceil(fs / kKernelFrequency[0]) - std::ceil(fs / kKernelFrequency[2])
                                   + 0.00020017388 * fs);
    const float longest = std::max({mDelayOn, mDelayOff, 1.0f});
    mLineLength = std::min(static_cast<unsigned>(std::ceil(longest)), kMaxDelayLine);

    for (unsigned i = 0; i < 4; ++i)
        DesignSection(mCabinet[i], kCabinetSections[i], sampleRate);
    DesignSection(mOn2a, kOn2a, sampleRate);
    DesignSection(mOn2b, kOn2b, sampleRate);
    DesignSection(mOff1a, kOff1a, sampleRate);
    DesignSection(mOff1b, kOff1b, sampleRate);
    DesignSection(mOff2a, kOff2a, sampleRate);
    DesignSection(mOff2b, kOff2b, sampleRate);

    const double rate = sampleRate;
    {
        // 1.0158778 / (1 + s / 872.69586): the low shelf of the output network.
        const double k = std::tan(-872.69586 / (2.0 * rate));
        const double n = 1.0 / (k - 1.0);
        mFirstB = static_cast<float>(1.0158778 * k * n);
        mFirstA = static_cast<float>(k * n + n);
    }
    {
        const double c = SafeTan(85527.34 / (2.0 * rate));
        const double c2 = c * c;
        const double n = 1.0 / (7.314927e9 * (c2 + 1.0) + 1955645568.0 * c);
        mResA.b0 = static_cast<float>(n * (157255600.0 * c + 2.2700946e9 * c2));
        mResA.b1 = static_cast<float>(n * 4.540189e9 * c2);
        mResA.b2 = static_cast<float>(n * (2.2700946e9 * c2 - 157255600.0 * c));
        mResA.a1 = static_cast<float>(n * (1.4629854e10 * c2 - 1.4629854e10));
        mResA.a2 = static_cast<float>(n * (7.314927e9 * (c2 + 1.0) - 1955645568.0 * c));
    }
    {
        const double c = SafeTan(41647.02 / (2.0 * rate));
        const double c2 = c * c;
        const double n = 1.0 / (1.7344744e9 * (c2 + 1.0) + 1115713024.0 * c);
        mResB.b0 = static_cast<float>(n * (-113496920.0 * c - 2.3002862e9 * c2));
        mResB.b1 = static_cast<float>(-n * 4.6005724e9 * c2);
        mResB.b2 = static_cast<float>(n * (113496920.0 * c - 2.3002862e9 * c2));
        mResB.a1 = static_cast<float>(n * (3.4689487e9 * c2 - 3.4689487e9));
        mResB.a2 = static_cast<float>(n * (1.7344744e9 * (c2 + 1.0) - 1115713024.0 * c));
    }
    Clear();
    UpdateCrossfade(mX);
}

void SpeakerCabinet::Clear()
{
    for (Channel& ch : mChannel)
        ch = Channel{};
    UpdateCrossfade(mX);
}

void SpeakerCabinet::UpdateCrossfade(float onAxis)
{
    const float x = std::clamp(onAxis, 0.0f, 1.0f);
    mX = x;
    mG1 = x * mG1On + (1.0f - x) * mG1Off;
    mG2 = x * mG2On + (1.0f - x) * mG2Off;
    // The read pair (delay ceil(D), ceil(D) - 1) must not reach the slot written this sample,
    // hence at least one sample of delay.
    const float d = std::clamp(x * mDelayOn + (1.0f - x) * mDelayOff, 1.0f, static_cast<float>(mLineLength));
    const float whole = std::ceil(d);
    mReadOffset = static_cast<unsigned>(whole);
    mFraction = whole - d;
    for (Channel& ch : mChannel)
    {
        ch.read0 = (ch.write + mLineLength - mReadOffset) % mLineLength;
        ch.read1 = ch.read0 + 1 == mLineLength ? 0 : ch.read0 + 1;
        // A path that is not running starts again from silence when it comes back.
        // (Once per block: a line already clear is not cleared again.)
        const auto clear = [](Fir& fir) {
            if (fir.used)
                fir = Fir{};
        };
        if (x == 0.0f)
        {
            clear(ch.fir[1]);
            ch.on2a = ch.on2b = PeakingState{};
        }
        else if (x == 1.0f)
        {
            clear(ch.fir[0]);
            clear(ch.fir[2]);
            ch.off1a = ch.off1b = ch.off2a = ch.off2b = PeakingState{};
        }
    }
}

float SpeakerCabinet::RunFir(unsigned kernel, Fir& fir, float x) const
{
    // Linear phase, delay N: the newest input pairs with the oldest (tap N), the centre tap is
    // alone; w holds the last 2 N inputs, oldest first.
    const unsigned n = mOrder[kernel];
    const unsigned length = 2 * n;
    const float* k = mKernel[kernel].data();
    const unsigned pos = fir.pos;
    const float* w = fir.line.data() + pos;
    float sum = k[n] * (x + w[0]);
    for (unsigned m = 1; m < n; ++m)
        sum += k[m] * (w[n + m] + w[n - m]);
    sum += k[0] * w[n];
    fir.line[pos] = x;
    fir.line[pos + length] = x;
    fir.pos = pos + 1 == length ? 0 : pos + 1;
    fir.used = true;
    return sum;
}

float SpeakerCabinet::CabinetTick(unsigned c, float y)
{
    Channel& ch = mChannel[c];
    for (unsigned i = 0; i < 4; ++i)
        y = ch.cabinet[i].Tick(mCabinet[i], y);

    const float first = mFirstB * y + ch.first;
    ch.first = mFirstB * y - mFirstA * first;
    const float a = mResA.b0 * y + ch.resA1;
    ch.resA1 = mResA.b1 * y + ch.resA2 - mResA.a1 * a;
    ch.resA2 = mResA.b2 * y - mResA.a2 * a;
    const float b = mResB.b0 * y + ch.resB1;
    ch.resB1 = mResB.b1 * y + ch.resB2 - mResB.a1 * b;
    ch.resB2 = mResB.b2 * y - mResB.a2 * b;
    return first + a + b;
}

float SpeakerCabinet::Tick(unsigned c, float p)
{
    Channel& ch = mChannel[c];
    const float x = mX;
    // The pistons radiate the derivative of the cone excursion.
    const float delta = p - ch.previous;
    ch.previous = p;
    const float p1 = mG1 * delta;
    const float p2 = mG2 * delta;

    float a2 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    if (x != 0.0f)
        a2 = RunFir(1, ch.fir[1], p2);
    if (x != 1.0f)
    {
        b1 = RunFir(0, ch.fir[0], p1);
        b2 = RunFir(2, ch.fir[2], p2);
    }
    return AfterPistons(ch, c, p1, a2, b1, b2);
}

float SpeakerCabinet::AfterPistons(Channel& ch, unsigned c, float p1, float a2, float b1, float b2)
{
    const float x = mX;
    const float ix = 1.0f - x;
    // On axis speaker 1's piston response is the differentiated signal itself.
    const float d1 = b1 * ix + p1 * x;

    const float r0 = ch.line[ch.read0];
    const float d2 = r0 + (ch.line[ch.read1] - r0) * mFraction;
    ch.line[ch.write] = b2 * ix + a2 * x;
    const unsigned length = mLineLength;
    ch.write = ch.write + 1 == length ? 0 : ch.write + 1;
    ch.read0 = ch.read0 + 1 == length ? 0 : ch.read0 + 1;
    ch.read1 = ch.read1 + 1 == length ? 0 : ch.read1 + 1;

    float on = 0.0f, off = 0.0f;
    if (x != 0.0f)
        on = ch.on2b.Tick(mOn2b, ch.on2a.Tick(mOn2a, d2)) + d1;
    if (x != 1.0f)
        off = ch.off1b.Tick(mOff1b, ch.off1a.Tick(mOff1a, d1)) + ch.off2b.Tick(mOff2b, ch.off2a.Tick(mOff2a, d2));
    return CabinetTick(c, off * ix + on * x);
}

namespace
{
// Eight outputs of the kernel side by side: two SSE registers on the SSE2 path, one AVX register
// on the wider ones. Unaligned, and free to alias the float buffers it is loaded from.
using Outputs8 = float __attribute__((vector_size(32), aligned(4), may_alias));
// Eight frames from p on (a macro: a function returning Outputs8 would change the ABI between paths).
#define HARLOWE_LOAD8(p) (*reinterpret_cast<const Outputs8*>(p))
} // namespace

__attribute__((always_inline)) inline void SpeakerCabinet::RunFirBlock(unsigned kernel, Fir& fir, const float* x,
                                                                      float* out, unsigned frames) const
{
    const unsigned n = mOrder[kernel];
    const unsigned length = 2 * n;
    const float* k = mKernel[kernel].data();
    // The last 2 N inputs (oldest first) and then the block's: output j sees the window that
    // starts at history + j, and its own input at history + 2 N + j, as RunFir does.
    float history[2 * kMaxFirLine + kBlockChunk];
    std::copy(fir.line.data() + fir.pos, fir.line.data() + fir.pos + length, history);
    std::copy(x, x + frames, history + length);

    unsigned j = 0;
    // Eight outputs per step; every lane adds its products in RunFir's order, so each output is
    // the same float as RunFir's (no fused multiply-add in any form).
    for (; j + 8 <= frames; j += 8)
    {
        const float* w = history + j;
        Outputs8 sum = k[n] * (HARLOWE_LOAD8(w + length) + HARLOWE_LOAD8(w));
        for (unsigned m = 1; m < n; ++m)
            sum = sum + k[m] * (HARLOWE_LOAD8(w + n + m) + HARLOWE_LOAD8(w + n - m));
        sum = sum + k[0] * HARLOWE_LOAD8(w + n);
        *reinterpret_cast<Outputs8*>(out + j) = sum;
    }
    for (; j < frames; ++j)
    {
        const float* w = history + j;
        float sum = k[n] * (w[length] + w[0]);
        for (unsigned m = 1; m < n; ++m)
            sum += k[m] * (w[n + m] + w[n - m]);
        sum += k[0] * w[n];
        out[j] = sum;
    }

    unsigned pos = fir.pos;
    for (unsigned i = 0; i < frames; ++i)
    {
        fir.line[pos] = x[i];
        fir.line[pos + length] = x[i];
        pos = pos + 1 == length ? 0 : pos + 1;
    }
    fir.pos = pos;
    if (frames > 0)
        fir.used = true;
}
#undef HARLOWE_LOAD8

__attribute__((always_inline)) inline void SpeakerCabinet::RunPistons(unsigned c, const float* samples, unsigned count,
                                                                     Pistons& out)
{
    Channel& ch = mChannel[c];
    const float x = mX;
    for (unsigned i = 0; i < count; ++i)
    {
        const float delta = samples[i] - ch.previous;
        ch.previous = samples[i];
        out.p1[i] = mG1 * delta;
        out.p2[i] = mG2 * delta;
    }
    std::fill(out.a2, out.a2 + count, 0.0f);
    std::fill(out.b1, out.b1 + count, 0.0f);
    std::fill(out.b2, out.b2 + count, 0.0f);
    if (x != 0.0f)
        RunFirBlock(1, ch.fir[1], out.p2, out.a2, count);
    if (x != 1.0f)
    {
        RunFirBlock(0, ch.fir[0], out.p1, out.b1, count);
        RunFirBlock(2, ch.fir[2], out.p2, out.b2, count);
    }
}

void SpeakerCabinet::ProcessBlock(unsigned c, float* samples, unsigned frames)
{
    Channel& ch = mChannel[c];
    Pistons pistons;
    for (unsigned start = 0; start < frames; start += kBlockChunk)
    {
        const unsigned count = std::min(kBlockChunk, frames - start);
        float* s = samples + start;
        RunPistons(c, s, count, pistons);
        for (unsigned i = 0; i < count; ++i)
            s[i] = AfterPistons(ch, c, pistons.p1[i], pistons.a2[i], pistons.b1[i], pistons.b2[i]);
    }
}

namespace
{
using twin::Lanes;
using twin::Pair;

struct PeakingLanes
{
    Lanes s1, s2;
    static PeakingLanes Load(const SpeakerCabinet::PeakingState& a, const SpeakerCabinet::PeakingState& b)
    {
        return {Pair(a.s1, b.s1), Pair(a.s2, b.s2)};
    }
    void Store(SpeakerCabinet::PeakingState& a, SpeakerCabinet::PeakingState& b) const
    {
        a = {s1[0], s2[0]};
        b = {s1[1], s2[1]};
    }
    // PeakingState::Tick in every lane.
    Lanes Tick(const SpeakerCabinet::Peaking& p, Lanes x)
    {
        const Lanes y = p.b0 * x + s1;
        s1 = (x - y) * p.c1 + s2;
        s2 = p.b2 * x - p.a2 * y;
        return y;
    }
};
} // namespace

__attribute__((always_inline)) inline void SpeakerCabinet::StereoFrames(float* left, float* right, unsigned frames)
{
    Channel& c0 = mChannel[0];
    Channel& c1 = mChannel[1];
    const float x = mX;
    const float ix = 1.0f - x;
    const unsigned length = mLineLength;

    PeakingLanes on2a = PeakingLanes::Load(c0.on2a, c1.on2a), on2b = PeakingLanes::Load(c0.on2b, c1.on2b);
    PeakingLanes off1a = PeakingLanes::Load(c0.off1a, c1.off1a), off1b = PeakingLanes::Load(c0.off1b, c1.off1b);
    PeakingLanes off2a = PeakingLanes::Load(c0.off2a, c1.off2a), off2b = PeakingLanes::Load(c0.off2b, c1.off2b);
    PeakingLanes cabinet[4];
    for (unsigned k = 0; k < 4; ++k)
        cabinet[k] = PeakingLanes::Load(c0.cabinet[k], c1.cabinet[k]);
    Lanes first = Pair(c0.first, c1.first);
    Lanes resA1 = Pair(c0.resA1, c1.resA1), resA2 = Pair(c0.resA2, c1.resA2);
    Lanes resB1 = Pair(c0.resB1, c1.resB1), resB2 = Pair(c0.resB2, c1.resB2);

    Pistons pistons[2];
    for (unsigned start = 0; start < frames; start += kBlockChunk)
    {
        const unsigned count = std::min(kBlockChunk, frames - start);
        float* l = left + start;
        float* r = right + start;
        RunPistons(0, l, count, pistons[0]);
        RunPistons(1, r, count, pistons[1]);
        const Pistons& q0 = pistons[0];
        const Pistons& q1 = pistons[1];
        for (unsigned i = 0; i < count; ++i)
        {
            // AfterPistons and CabinetTick, channel 0 in lane 0 and channel 1 in lane 1.
            const Lanes d1 = Pair(q0.b1[i], q1.b1[i]) * ix + Pair(q0.p1[i], q1.p1[i]) * x;

            // The inter-speaker lines keep their own positions (a mono block moves only one).
            float d2s[2];
            Channel* channels[2] = {&c0, &c1};
            const Pistons* q[2] = {&q0, &q1};
            for (unsigned c = 0; c < 2; ++c)
            {
                Channel& ch = *channels[c];
                const float r0 = ch.line[ch.read0];
                d2s[c] = r0 + (ch.line[ch.read1] - r0) * mFraction;
                ch.line[ch.write] = q[c]->b2[i] * ix + q[c]->a2[i] * x;
                ch.write = ch.write + 1 == length ? 0 : ch.write + 1;
                ch.read0 = ch.read0 + 1 == length ? 0 : ch.read0 + 1;
                ch.read1 = ch.read1 + 1 == length ? 0 : ch.read1 + 1;
            }
            const Lanes d2 = Pair(d2s[0], d2s[1]);

            Lanes on = Pair(0.0f, 0.0f), off = Pair(0.0f, 0.0f);
            if (x != 0.0f)
                on = on2b.Tick(mOn2b, on2a.Tick(mOn2a, d2)) + d1;
            if (x != 1.0f)
                off = off1b.Tick(mOff1b, off1a.Tick(mOff1a, d1)) + off2b.Tick(mOff2b, off2a.Tick(mOff2a, d2));
            Lanes y = off * ix + on * x;

            for (unsigned k = 0; k < 4; ++k)
                y = cabinet[k].Tick(mCabinet[k], y);
            const Lanes f = mFirstB * y + first;
            first = mFirstB * y - mFirstA * f;
            const Lanes a = mResA.b0 * y + resA1;
            resA1 = mResA.b1 * y + resA2 - mResA.a1 * a;
            resA2 = mResA.b2 * y - mResA.a2 * a;
            const Lanes b = mResB.b0 * y + resB1;
            resB1 = mResB.b1 * y + resB2 - mResB.a1 * b;
            resB2 = mResB.b2 * y - mResB.a2 * b;
            const Lanes out = f + a + b;
            l[i] = out[0];
            r[i] = out[1];
        }
    }

    on2a.Store(c0.on2a, c1.on2a);
    on2b.Store(c0.on2b, c1.on2b);
    off1a.Store(c0.off1a, c1.off1a);
    off1b.Store(c0.off1b, c1.off1b);
    off2a.Store(c0.off2a, c1.off2a);
    off2b.Store(c0.off2b, c1.off2b);
    for (unsigned k = 0; k < 4; ++k)
        cabinet[k].Store(c0.cabinet[k], c1.cabinet[k]);
    c0.first = first[0], c1.first = first[1];
    c0.resA1 = resA1[0], c1.resA1 = resA1[1];
    c0.resA2 = resA2[0], c1.resA2 = resA2[1];
    c0.resB1 = resB1[0], c1.resB1 = resB1[1];
    c0.resB2 = resB2[0], c1.resB2 = resB2[1];
}

void SpeakerCabinet::ProcessStereoBlock(float* left, float* right, unsigned frames)
{
    switch (mSimdPath)
    {
    case SimdPath::kAvx512: StereoFramesAvx512(left, right, frames); break;
    case SimdPath::kAvx2Fma: StereoFramesAvx2(left, right, frames); break;
    case SimdPath::kSse2: StereoFramesSse2(left, right, frames); break;
    }
}

// The wider paths change the encoding only (wider kernel steps, three-operand forms, more
// registers), never an operation: no fused multiply-add, so every path gives the same floats.
void SpeakerCabinet::StereoFramesSse2(float* left, float* right, unsigned frames)
{
    StereoFrames(left, right, frames);
}

__attribute__((target("avx2"), optimize("fp-contract=off"))) void
SpeakerCabinet::StereoFramesAvx2(float* left, float* right, unsigned frames)
{
    StereoFrames(left, right, frames);
}

__attribute__((target("avx512f,avx512vl"), optimize("fp-contract=off"))) void
SpeakerCabinet::StereoFramesAvx512(float* left, float* right, unsigned frames)
{
    StereoFrames(left, right, frames);
}
} // namespace Quorvel::dsp
