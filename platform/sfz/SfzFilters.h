#pragma once

#include "platform/sfz/SfzDescription.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::sfz {

// Voice filter: a trapezoidal state-variable filter, stable under fast cutoff modulation.
// The coefficients are shared by a voice's channels; each channel keeps its own state.
class SfzVoiceFilter
{
public:
    struct State
    {
        float s1 = 0.0f, s2 = 0.0f;
    };

    // Cutoff in Hz, resonance in dB (0 dB: Butterworth damping).
    void Configure(FilterType type, float cutoff, float resonanceDb, float sampleRate)
    {
        mType = type == FilterType::None ? FilterType::Lowpass2 : type;
        const float fc = std::clamp(cutoff, 10.0f, 0.45f * sampleRate);
        mG = std::tan(float(M_PI) * fc / sampleRate);
        const float q = 0.70710678f * std::pow(10.0f, std::clamp(resonanceDb, 0.0f, 40.0f) * 0.05f);
        mK = 1.0f / q;
        mA1 = 1.0f / (1.0f + mG * (mG + mK));
        mA2 = mG * mA1;
        mA3 = mG * mA2;
        mOnePole = mG / (1.0f + mG);
        // Every two-pole response is a mix of input, band-pass and low-pass outputs.
        switch (mType)
        {
        case FilterType::Highpass2: mMix[0] = 1.0f, mMix[1] = -mK, mMix[2] = -1.0f; break;
        case FilterType::Bandpass2: mMix[0] = 0.0f, mMix[1] = 1.0f, mMix[2] = 0.0f; break;
        case FilterType::Bandreject2: mMix[0] = 1.0f, mMix[1] = -mK, mMix[2] = 0.0f; break;
        default: mMix[0] = 0.0f, mMix[1] = 0.0f, mMix[2] = 1.0f; break;
        }
    }

    bool IsTwoPole() const { return mType != FilterType::Lowpass1 && mType != FilterType::Highpass1; }

    // Settings at which the filter changes nothing audible, so that a voice may leave it out: a
    // low-pass open to the top of hearing, a high-pass at its 20 Hz floor, neither resonant. A
    // two-pole low-pass at 19.5 kHz takes less than 0.2 dB off anything below 15 kHz.
    static bool IsNeutral(FilterType type, float cutoff, float resonanceDb, float sampleRate)
    {
        if (resonanceDb > 0.0f)
            return false;
        switch (type)
        {
        case FilterType::Lowpass1:
            return cutoff >= 0.45f * sampleRate;
        case FilterType::None:
        case FilterType::Lowpass2:
            return cutoff >= std::min(0.45f * sampleRate, 19500.0f);
        case FilterType::Highpass1:
        case FilterType::Highpass2:
            return cutoff <= 20.0f;
        default:
            return false;
        }
    }

    // State of a filter that has been passing `input` unchanged for a while: a low-pass resumes
    // without a step, the other types from a state their output fades in from.
    void WarmStart(State& state, float input) const
    {
        state.s1 = IsTwoPole() ? 0.0f : input;
        state.s2 = IsTwoPole() ? input : 0.0f;
    }

    // Two two-pole filters in series over both channels in one pass: four independent
    // recursions share the loop, so none waits on its own previous result.
    static void SeriesStereo(const SfzVoiceFilter& a, State& al, State& ar, const SfzVoiceFilter& b, State& bl,
                             State& br, float* l, float* r, int frames)
    {
        float als1 = al.s1, als2 = al.s2, ars1 = ar.s1, ars2 = ar.s2;
        float bls1 = bl.s1, bls2 = bl.s2, brs1 = br.s1, brs2 = br.s2;
        for (int i = 0; i < frames; ++i)
        {
            const float inL = l[i], inR = r[i];
            const float midL = a.Step(inL, als1, als2), midR = a.Step(inR, ars1, ars2);
            l[i] = b.Step(midL, bls1, bls2);
            r[i] = b.Step(midR, brs1, brs2);
        }
        al = {als1, als2}, ar = {ars1, ars2}, bl = {bls1, bls2}, br = {brs1, brs2};
    }

    static void SeriesMono(const SfzVoiceFilter& a, State& as, const SfzVoiceFilter& b, State& bs, float* x, int frames)
    {
        float as1 = as.s1, as2 = as.s2, bs1 = bs.s1, bs2 = bs.s2;
        for (int i = 0; i < frames; ++i)
            x[i] = b.Step(a.Step(x[i], as1, as2), bs1, bs2);
        as = {as1, as2}, bs = {bs1, bs2};
    }

    // Filters `frames` values in place.
    void Process(State& state, float* x, int frames) const
    {
        switch (mType)
        {
        case FilterType::Lowpass1:
            return OnePole<true>(state, x, frames);
        case FilterType::Highpass1:
            return OnePole<false>(state, x, frames);
        case FilterType::Lowpass2:
            return TwoPole<FilterType::Lowpass2>(state, x, frames);
        case FilterType::Highpass2:
            return TwoPole<FilterType::Highpass2>(state, x, frames);
        case FilterType::Bandpass2:
            return TwoPole<FilterType::Bandpass2>(state, x, frames);
        case FilterType::Bandreject2:
            return TwoPole<FilterType::Bandreject2>(state, x, frames);
        case FilterType::None:
            return;
        }
    }

    // Both channels in one pass: the two recursions interleave instead of waiting on each other.
    void Process(State& left, State& right, float* l, float* r, int frames) const
    {
        switch (mType)
        {
        case FilterType::Lowpass2:
            return TwoPoleStereo<FilterType::Lowpass2>(left, right, l, r, frames);
        case FilterType::Highpass2:
            return TwoPoleStereo<FilterType::Highpass2>(left, right, l, r, frames);
        case FilterType::Bandpass2:
            return TwoPoleStereo<FilterType::Bandpass2>(left, right, l, r, frames);
        case FilterType::Bandreject2:
            return TwoPoleStereo<FilterType::Bandreject2>(left, right, l, r, frames);
        default:
            Process(left, l, frames);
            Process(right, r, frames);
        }
    }

    // One frame of a two-pole filter; the response's output. V is float, or a vector of floats
    // (GCC vector extension) holding several channels' frames and states, each lane computed
    // exactly as a float would be.
    template <typename V>
    V Step(V in, V& s1, V& s2) const
    {
        const V v3 = in - s2;
        const V v1 = mA1 * s1 + mA2 * v3;
        const V v2 = s2 + mA2 * s1 + mA3 * v3;
        s1 = 2.0f * v1 - s1;
        s2 = 2.0f * v2 - s2;
        return mMix[0] * in + mMix[1] * v1 + mMix[2] * v2;
    }

private:

    template <FilterType type>
    float Output(float in, float v1, float v2) const
    {
        if constexpr (type == FilterType::Lowpass2)
            return v2;
        else if constexpr (type == FilterType::Highpass2)
            return in - mK * v1 - v2;
        else if constexpr (type == FilterType::Bandpass2)
            return v1;
        else
            return in - mK * v1;
    }

    template <FilterType type>
    void TwoPoleStereo(State& left, State& right, float* l, float* r, int frames) const
    {
        float ls1 = left.s1, ls2 = left.s2, rs1 = right.s1, rs2 = right.s2;
        for (int i = 0; i < frames; ++i)
        {
            const float inL = l[i], inR = r[i];
            const float lv3 = inL - ls2, rv3 = inR - rs2;
            const float lv1 = mA1 * ls1 + mA2 * lv3, rv1 = mA1 * rs1 + mA2 * rv3;
            const float lv2 = ls2 + mA2 * ls1 + mA3 * lv3, rv2 = rs2 + mA2 * rs1 + mA3 * rv3;
            ls1 = 2.0f * lv1 - ls1, rs1 = 2.0f * rv1 - rs1;
            ls2 = 2.0f * lv2 - ls2, rs2 = 2.0f * rv2 - rs2;
            l[i] = Output<type>(inL, lv1, lv2);
            r[i] = Output<type>(inR, rv1, rv2);
        }
        left.s1 = ls1, left.s2 = ls2, right.s1 = rs1, right.s2 = rs2;
    }

    template <bool lowpass>
    void OnePole(State& state, float* x, int frames) const
    {
        float s = state.s1;
        for (int i = 0; i < frames; ++i)
        {
            const float v = (x[i] - s) * mOnePole;
            const float lp = v + s;
            s = lp + v;
            x[i] = lowpass ? lp : x[i] - lp;
        }
        state.s1 = s;
    }

    template <FilterType type>
    void TwoPole(State& state, float* x, int frames) const
    {
        float s1 = state.s1, s2 = state.s2;
        for (int i = 0; i < frames; ++i)
        {
            const float in = x[i];
            const float v3 = in - s2;
            const float v1 = mA1 * s1 + mA2 * v3;
            const float v2 = s2 + mA2 * s1 + mA3 * v3;
            s1 = 2.0f * v1 - s1;
            s2 = 2.0f * v2 - s2;
            x[i] = Output<type>(in, v1, v2);
        }
        state.s1 = s1, state.s2 = s2;
    }

    FilterType mType = FilterType::Lowpass2;
    float mMix[3] = {0.0f, 0.0f, 1.0f};
    float mG = 0, mK = 1, mA1 = 0, mA2 = 0, mA3 = 0, mOnePole = 0;
};

// Peaking EQ band (the usual biquad cookbook form), transposed direct form II. The coefficients
// are shared by a voice's channels.
class SfzEqBand
{
public:
    struct State
    {
        float z1 = 0.0f, z2 = 0.0f;
    };

    void Configure(float frequency, float bandwidthOctaves, float gainDb, float sampleRate)
    {
        const float f = std::clamp(frequency, 10.0f, 0.45f * sampleRate);
        const float a = std::pow(10.0f, std::clamp(gainDb, -96.0f, 24.0f) / 40.0f);
        const float w0 = 2.0f * float(M_PI) * f / sampleRate;
        const float s = std::sin(w0);
        const float bw = std::clamp(bandwidthOctaves, 0.01f, 4.0f);
        const float alpha = s * std::sinh(0.34657359f * bw * w0 / s);
        const float a0 = 1.0f + alpha / a;
        mB0 = (1.0f + alpha * a) / a0;
        mB1 = -2.0f * std::cos(w0) / a0;
        mB2 = (1.0f - alpha * a) / a0;
        mA1 = mB1;
        mA2 = (1.0f - alpha / a) / a0;
    }

    // One frame, as Process computes it; V as for SfzVoiceFilter::Step.
    template <typename V>
    V Step(V in, V& z1, V& z2) const
    {
        const V y = mB0 * in + z1;
        z1 = mB1 * in - mA1 * y + z2;
        z2 = mB2 * in - mA2 * y;
        return y;
    }

    void Process(State& state, float* x, int frames) const
    {
        float z1 = state.z1, z2 = state.z2;
        for (int i = 0; i < frames; ++i)
        {
            const float in = x[i];
            const float y = mB0 * in + z1;
            z1 = mB1 * in - mA1 * y + z2;
            z2 = mB2 * in - mA2 * y;
            x[i] = y;
        }
        state.z1 = z1, state.z2 = z2;
    }

    void Process(State& left, State& right, float* l, float* r, int frames) const
    {
        float lz1 = left.z1, lz2 = left.z2, rz1 = right.z1, rz2 = right.z2;
        for (int i = 0; i < frames; ++i)
        {
            const float inL = l[i], inR = r[i];
            const float yl = mB0 * inL + lz1, yr = mB0 * inR + rz1;
            lz1 = mB1 * inL - mA1 * yl + lz2, rz1 = mB1 * inR - mA1 * yr + rz2;
            lz2 = mB2 * inL - mA2 * yl, rz2 = mB2 * inR - mA2 * yr;
            l[i] = yl, r[i] = yr;
        }
        left.z1 = lz1, left.z2 = lz2, right.z1 = rz1, right.z2 = rz2;
    }

private:
    float mB0 = 1, mB1 = 0, mB2 = 0, mA1 = 0, mA2 = 0;
};

} // namespace Quorvel::sfz
