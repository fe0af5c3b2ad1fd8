#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/dsp/UnitModule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel::dsp {

// Equalizer of N bands in series, each a trapezoidal state-variable filter (low-pass, band-pass,
// high-pass, low shelf, bell, high shelf) with its own switch, gain, cutoff and Q. Filters the
// stereo pair, or only channel 0 ("Stereo" off, output 1 then left untouched).
//
// Coefficients are designed once per block and ramped linearly across the block, so a moving
// parameter never steps; "SmoothOn" additionally glides gain, cutoff and Q from block to block.
// The ramps span the prepared maximum block size: the owner must run every block at that size.
//
// Inputs: 0 and 1 audio; 2 modulates "Scale"; 3 .. N + 2 cutoff K, N + 3 .. 2N + 2 gain K,
// 2N + 3 .. 3N + 2 Q K. Outputs: 0 and 1.
template <unsigned N>
class ParamEq : public UnitModule
{
    static_assert(N >= 1, "an equalizer needs at least one band");

public:
    static constexpr unsigned NumParams = 5 * N + 3;
    static constexpr unsigned NumInputs = 3 + 3 * N;

    static constexpr unsigned kStereo = 0;
    static constexpr unsigned kScale = 1;
    static constexpr unsigned kSmoothOn = 2;
    // Band b counts from 0 here; the parameter names count from 1.
    static constexpr unsigned OnIndex(unsigned b) { return 3 + b; }
    static constexpr unsigned ModeIndex(unsigned b) { return N + 3 + b; }
    static constexpr unsigned GainIndex(unsigned b) { return 2 * N + 3 + b; }
    static constexpr unsigned CutoffIndex(unsigned b) { return 3 * N + 3 + b; }
    static constexpr unsigned QIndex(unsigned b) { return 4 * N + 3 + b; }
    static constexpr unsigned kScaleInput = 2;
    static constexpr unsigned CutoffInput(unsigned b) { return 3 + b; }
    static constexpr unsigned GainInput(unsigned b) { return N + 3 + b; }
    static constexpr unsigned QInput(unsigned b) { return 2 * N + 3 + b; }

    enum BandMode : int
    {
        kLowPass = 0,
        kBandPass = 1,
        kHighPass = 2,
        kLowShelf = 3,
        kBell = 4,
        kHighShelf = 5,
    };

    explicit ParamEq(std::string name);

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

private:
    // The per-frame coefficient arrays of a band, in buffer order.
    enum Array : unsigned
    {
        kK,
        kG,
        kA1,
        kC0,
        kC1,
        kC2,
        kArrayCount
    };
    // The ramped values, in the order of their changed flags.
    enum Ramped : unsigned
    {
        kRampK,
        kRampG,
        kRampC0,
        kRampC1,
        kRampC2,
        kRampedCount
    };

    struct Band
    {
        bool mOn = false;
        int mModeNumber = 0;

        // Design inputs of the last update; invalid until the first design.
        int mMode = 0;
        float mA = 0.0f;
        float mE = 0.0f;
        float mC = 0.0f;
        bool mModeValid = false, mAValid = false, mEValid = false, mCValid = false;

        // Design values.
        float mM = 1.0f;
        float mTan = 0.0f;
        float mNew[kRampedCount] = {};
        float mPrevious[kRampedCount] = {};
        bool mChanged[kRampedCount] = {};
        bool mJump = true;

        float mS1[2] = {};
        float mS2[2] = {};

        unsigned mMaxBlock = 0;
        float mInvMaxBlock = 0.0f;
        AlignedFloatVector mBuffer;
        float* mArrays[kArrayCount] = {};

        SmootherLPF mGainSmoother;
        SmootherLPF mFrequencySmoother;
        SmootherLPF mDampingSmoother;

        void ClearState()
        {
            mS1[0] = mS1[1] = mS2[0] = mS2[1] = 0.0f;
            mJump = true;
        }
        void Design(int mode, float a, float e, float c);
        void FillArrays();
    };

    static float GainFactor(float scale, float gainDb) { return std::exp2(scale * 0.0830482f * gainDb); }
    void RunBand(Band& band, const float* in0, float* out0, const float* in1, float* out1, unsigned frames);

    Band mBands[N];
    float mScale = 0.0f;
    float mInvSampleRate = 1.0f;
    bool mStereo = false;
    bool mSmoothing = false;
};

template <unsigned N>
ParamEq<N>::ParamEq(std::string name) : UnitModule(std::move(name), NumInputs, 2, std::size_t{NumParams})
{
    AddParameter(ModuleParam::Stepped("Stereo", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam("Scale"));
    AddParameter(ModuleParam("SmoothOn"));
    for (unsigned b = 0; b < N; ++b)
        AddParameter(ModuleParam::Stepped("On" + std::to_string(b + 1), 2, 0.0f, 1.0f));
    for (unsigned b = 0; b < N; ++b)
        AddParameter(ModuleParam::Stepped("Mode" + std::to_string(b + 1), 6, 0.0f, 1.0f));
    for (unsigned b = 0; b < N; ++b)
        AddParameter(ModuleParam::WithMapping("Gain" + std::to_string(b + 1), 1, false, -20.0f, 20.0f, 1.0f, 0.5f));
    for (unsigned b = 0; b < N; ++b)
        AddParameter(
            ModuleParam::WithMapping("Cutoff" + std::to_string(b + 1), 1, false, 20.0f, 20000.0f, 1.0f, 0.5f));
    for (unsigned b = 0; b < N; ++b)
        AddParameter(ModuleParam::WithMapping("Q" + std::to_string(b + 1), 1, false, 0.1f, 20.0f, 1.0f, 0.5f));

    for (Band& band : mBands)
    {
        band.mGainSmoother.mTime = static_cast<double>(0.02f);
        band.mFrequencySmoother.mTime = static_cast<double>(0.02f);
        band.mDampingSmoother.mTime = static_cast<double>(0.05f);
        for (SmootherLPF* s : {&band.mGainSmoother, &band.mFrequencySmoother, &band.mDampingSmoother})
            s->mEpsilon = 1e-12;
    }
    SetParameterNormalized(kStereo, 1.0f);
}

template <unsigned N>
void ParamEq<N>::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mInvSampleRate = 1.0f / sampleRate;
    // Rounded up to whole four-frame lanes; 0 frames gives empty arrays.
    const uint64_t lanes = maxBlockSize == 0 ? 0 : ((static_cast<uint64_t>(maxBlockSize) - 1) & ~uint64_t{3}) + 4;
    for (Band& band : mBands)
    {
        band.mMaxBlock = maxBlockSize;
        band.mInvMaxBlock = 1.0f / static_cast<float>(maxBlockSize);
        const std::size_t size = static_cast<std::size_t>(lanes) * kArrayCount;
        const bool shrink = band.mBuffer.size() > size;
        band.mBuffer.resize(size);
        if (shrink)
            band.mBuffer.shrink_to_fit();
        for (unsigned a = 0; a < kArrayCount; ++a)
            band.mArrays[a] = band.mBuffer.data() + a * lanes;
        for (SmootherLPF* s : {&band.mGainSmoother, &band.mFrequencySmoother, &band.mDampingSmoother})
        {
            s->mSampleRate = sampleRate;
            s->mSamplesPerTick = maxBlockSize;
            s->UpdateCoefficients();
        }
        // The arrays were re-laid out: the next update must rewrite them whatever moved.
        band.mJump = true;
    }
}

template <unsigned N>
void ParamEq<N>::Reset(bool)
{
    for (Band& band : mBands)
        band.ClearState();
}

template <unsigned N>
void ParamEq<N>::Band::Design(int mode, float a, float e, float c)
{
    const bool modeChanged = !mModeValid || mode != mMode;
    const bool aChanged = !mAValid || a != mA;
    const bool eChanged = !mEValid || e != mE;
    const bool cChanged = !mCValid || c != mC;
    mMode = mode;
    mA = a;
    mE = e;
    mC = c;
    mModeValid = mAValid = mEValid = mCValid = true;
    if (!(modeChanged || aChanged || eChanged || cChanged) && !mJump)
        return;
    if (modeChanged)
        ClearState();

    // Output weights of the low-pass, band-pass and high-pass taps, and the frequency factor
    // that places a shelf's midpoint at the cutoff.
    float m = 1.0f, c0 = 0.0f, c1 = 0.0f, c2 = 0.0f, k = 0.5f * c;
    switch (mode)
    {
    case kLowPass:
        c0 = 1.0f;
        break;
    case kBandPass:
        c1 = 1.0f;
        break;
    case kHighPass:
        c2 = 1.0f;
        break;
    case kLowShelf:
        m = 1.0f / std::sqrt(a);
        c0 = a * a;
        c1 = c * a;
        c2 = 1.0f;
        break;
    case kBell:
        c0 = 1.0f;
        c1 = c * a;
        c2 = 1.0f;
        k = c / (2.0f * a);
        break;
    case kHighShelf:
        m = std::sqrt(a);
        c0 = 1.0f;
        c1 = c * a;
        c2 = a * a;
        break;
    default: // outside the mode list: pass the signal through the low and high taps
        c0 = 1.0f;
        c2 = 1.0f;
        break;
    }
    if (eChanged || modeChanged)
        mTan = std::tan(3.14159274f * e);
    mM = m;
    mNew[kRampK] = k;
    mNew[kRampG] = mTan * m;
    mNew[kRampC0] = c0;
    mNew[kRampC1] = c1;
    mNew[kRampC2] = c2;

    if (mJump)
    {
        for (unsigned v = 0; v < kRampedCount; ++v)
        {
            mPrevious[v] = mNew[v];
            mChanged[v] = true;
        }
        mJump = false;
    }
}

template <unsigned N>
void ParamEq<N>::Band::FillArrays()
{
    const unsigned frames = mMaxBlock == 0 ? 0 : ((mMaxBlock - 1) & ~3u) + 4;
    static constexpr Array kTarget[kRampedCount] = {kK, kG, kC0, kC1, kC2};
    bool rampedKG = false;
    bool filledKG = false;
    for (unsigned v = 0; v < kRampedCount; ++v)
    {
        const bool wasChanged = mChanged[v];
        const bool changed = mNew[v] != mPrevious[v];
        mChanged[v] = changed;
        float* array = mArrays[kTarget[v]];
        if (changed)
        {
            // Starts at the previous value and would reach the new one at the first frame of
            // the next block.
            const float start = mPrevious[v];
            const float step = (mNew[v] - start) * mInvMaxBlock;
            for (unsigned n = 0; n < frames; ++n)
                array[n] = start + step * static_cast<float>(n);
            mPrevious[v] = mNew[v];
            if (v == kRampK || v == kRampG)
                rampedKG = true;
        }
        else if (wasChanged)
        {
            std::fill(array, array + frames, mNew[v]);
            if (v == kRampK || v == kRampG)
                filledKG = true;
        }
    }
    float* a1 = mArrays[kA1];
    if (rampedKG)
    {
        const float* k = mArrays[kK];
        const float* g = mArrays[kG];
        for (unsigned n = 0; n < frames; ++n)
            a1[n] = 1.0f / (1.0f + (2.0f * k[n] + g[n]) * g[n]);
    }
    else if (filledKG)
    {
        const float k = mNew[kRampK];
        const float g = mNew[kRampG];
        std::fill(a1, a1 + frames, 1.0f / (1.0f + (2.0f * k + g) * g));
    }
}

template <unsigned N>
bool ParamEq<N>::UpdateParameters(const ModuleProcessContext& context)
{
    if (IsParamChanged(kStereo))
    {
        mStereo = GetParameterNormalized(kStereo) > 0.5f;
        for (Band& band : mBands)
            band.ClearState();
    }
    mScale = GetParam(kScale).GetModulatedValue(context, kScaleInput);
    if (IsParamChanged(kSmoothOn))
        mSmoothing = GetParameterValue(kSmoothOn) > 0.5f;

    if (IsFirstBlock())
    {
        for (unsigned b = 0; b < N; ++b)
        {
            Band& band = mBands[b];
            const float gain = GetParam(GainIndex(b)).GetModulatedValue(context, GainInput(b));
            const float cutoff = GetParam(CutoffIndex(b)).GetModulatedValue(context, CutoffInput(b));
            const float q = GetParam(QIndex(b)).GetModulatedValue(context, QInput(b));
            band.mGainSmoother.JumpTo(GainFactor(mScale, gain));
            band.mFrequencySmoother.JumpTo(cutoff * mInvSampleRate);
            band.mDampingSmoother.JumpTo(1.0f / q);
        }
    }

    for (unsigned b = 0; b < N; ++b)
    {
        Band& band = mBands[b];
        if (IsParamChanged(OnIndex(b)))
        {
            band.mOn = GetParameterNormalized(OnIndex(b)) > 0.5f;
            band.ClearState();
        }
        const bool modeChanged = IsParamChanged(ModeIndex(b));
        if (modeChanged)
            band.mModeNumber = static_cast<int>(GetParameterValue(ModeIndex(b)));
        const int mode = band.mModeNumber;

        float a = 0.0f;
        if (mode >= kLowShelf)
            a = GainFactor(mScale, GetParam(GainIndex(b)).GetModulatedValue(context, GainInput(b)));
        float e = GetParam(CutoffIndex(b)).GetModulatedValue(context, CutoffInput(b)) * mInvSampleRate;
        float c = 1.0f / GetParam(QIndex(b)).GetModulatedValue(context, QInput(b));
        if (mSmoothing)
        {
            if (modeChanged)
                band.mGainSmoother.JumpTo(a);
            else
            {
                band.mGainSmoother.SetTarget(a);
                a = band.mGainSmoother.Tick();
            }
            band.mFrequencySmoother.SetTarget(e);
            e = band.mFrequencySmoother.Tick();
            band.mDampingSmoother.SetTarget(c);
            c = band.mDampingSmoother.Tick();
        }
        band.Design(mode, a, e, c);
        band.FillArrays();
    }
    return true;
}

template <unsigned N>
void ParamEq<N>::RunBand(Band& band, const float* in0, float* out0, const float* in1, float* out1, unsigned frames)
{
    // The trapezoidal state-variable filter
    //     hp = (x - ((2k + g) s1 + s2)) a1,  bp = s1 + g hp,  lp = s2 + g bp,
    //     s1' = bp + g hp = 2 bp - s1,       s2' = lp + g bp = s2 + 2g bp,
    // with bp written as a sum of terms in x, s1 and s2 whose factors do not depend on the
    // state: the loop-carried chain shrinks to a few operations per frame.
    const float* __restrict kk = band.mArrays[kK];
    const float* __restrict gg = band.mArrays[kG];
    const float* __restrict aa = band.mArrays[kA1];
    const float* __restrict w0 = band.mArrays[kC0];
    const float* __restrict w1 = band.mArrays[kC1];
    const float* __restrict w2 = band.mArrays[kC2];
    const unsigned channels = in1 == nullptr ? 1 : 2;
    const float* in[2] = {in0, in1};
    float* out[2] = {out0, out1};
    if (channels == 1)
    {
        float s1 = band.mS1[0], s2 = band.mS2[0];
        for (unsigned n = 0; n < frames; ++n)
        {
            const float g = gg[n];
            const float d = 2.0f * kk[n] + g;
            const float a1 = aa[n];
            const float ga = g * a1;
            const float x = in0[n];
            const float hp = (x - (d * s1 + s2)) * a1;
            const float bp = (1.0f - ga * d) * s1 + ga * (x - s2);
            const float lp = s2 + g * bp;
            s1 = 2.0f * bp - s1;
            s2 = s2 + 2.0f * g * bp;
            out0[n] = w0[n] * lp + w1[n] * bp + w2[n] * hp;
        }
        band.mS1[0] = s1;
        band.mS2[0] = s2;
        return;
    }
    // Both channels in one pass: two independent recurrences keep the pipeline busy.
    float s1a = band.mS1[0], s2a = band.mS2[0];
    float s1b = band.mS1[1], s2b = band.mS2[1];
    for (unsigned n = 0; n < frames; ++n)
    {
        const float g = gg[n];
        const float d = 2.0f * kk[n] + g;
        const float a1 = aa[n];
        const float ga = g * a1;
        const float m = 1.0f - ga * d;
        const float g2 = 2.0f * g;
        const float xa = in[0][n];
        const float xb = in[1][n];
        const float hpa = (xa - (d * s1a + s2a)) * a1;
        const float hpb = (xb - (d * s1b + s2b)) * a1;
        const float bpa = m * s1a + ga * (xa - s2a);
        const float bpb = m * s1b + ga * (xb - s2b);
        const float lpa = s2a + g * bpa;
        const float lpb = s2b + g * bpb;
        s1a = 2.0f * bpa - s1a;
        s1b = 2.0f * bpb - s1b;
        s2a = s2a + g2 * bpa;
        s2b = s2b + g2 * bpb;
        out[0][n] = w0[n] * lpa + w1[n] * bpa + w2[n] * hpa;
        out[1][n] = w0[n] * lpb + w1[n] * bpb + w2[n] * hpb;
    }
    band.mS1[0] = s1a;
    band.mS2[0] = s2a;
    band.mS1[1] = s1b;
    band.mS2[1] = s2b;
}

template <unsigned N>
bool ParamEq<N>::Process(const ModuleProcessContext& context)
{
    // The coefficient arrays hold the prepared block size; never read past them.
    const unsigned frames = std::min(context.mFrameCount, mBands[0].mMaxBlock);
    if (frames == 0 || context.mInputs == nullptr || context.mOutputs == nullptr)
        return true;
    const unsigned channels = std::min({mStereo ? 2u : 1u, context.mInputCount, context.mOutputCount});
    if (channels == 0)
        return true;
    const float* in0 = context.mInputs[0];
    float* out0 = context.mOutputs[0];
    const float* in1 = channels > 1 ? context.mInputs[1] : nullptr;
    float* out1 = channels > 1 ? context.mOutputs[1] : nullptr;
    if (in0 == nullptr || out0 == nullptr)
        return true;
    if (in1 == nullptr || out1 == nullptr)
        in1 = out1 = nullptr;

    bool first = true;
    for (Band& band : mBands)
    {
        if (!band.mOn)
            continue;
        if (first)
            RunBand(band, in0, out0, in1, out1, frames);
        else
            RunBand(band, out0, out0, out1, out1, frames);
        first = false;
    }
    if (first)
    {
        if (in0 != out0)
            std::copy(in0, in0 + frames, out0);
        if (in1 != nullptr && in1 != out1)
            std::copy(in1, in1 + frames, out1);
    }
    return true;
}

extern template class ParamEq<3>;
extern template class ParamEq<8>;

} // namespace Quorvel::dsp
