#include "engine/modules/effects/DattorroCore.h"

#include "engine/modules/effects/PolySinCos.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace Quorvel::dsp {

namespace {
// Mapping type ids of parameter records (not the holder's alternative numbers).
constexpr unsigned kLinearMapping = 1;
constexpr unsigned kExponentialMapping = 4;

constexpr float kTwoPi = 6.2831855f;
constexpr float kMaxSize = 1.9f;

// Lengths at 29761 Hz, in the order of DattorroCore::Element.
constexpr float kReferenceLengths[] = {142, 407, 379, 277, 908, 4217, 2656, 3163, 672, 4453, 1800, 3720};
constexpr bool kIsAllpass[] = {true, true, true, true, true, false, true, false, true, false, true, false};

struct Tap
{
    unsigned element;
    float length;
};
// Left: the first three add, the other four subtract; the same for the right.
constexpr unsigned kElementA1 = 5, kElementApA2 = 6, kElementA2 = 7;
constexpr unsigned kElementB1 = 9, kElementApB2 = 10, kElementB2 = 11;
constexpr Tap kTaps[14] = {
    {kElementA1, 266},   {kElementA1, 2974}, {kElementA2, 1996}, {kElementApA2, 1913},
    {kElementB1, 1990},  {kElementApB2, 187}, {kElementB2, 1066},
    {kElementB1, 3627},  {kElementB1, 353},  {kElementB2, 2673}, {kElementApB2, 1228},
    {kElementA1, 2111},  {kElementApA2, 335}, {kElementA2, 121},
};

ModuleParam Mapped(const char* name, unsigned kind, float low, float high, float order = 1.0f)
{
    return ModuleParam::WithMapping(name, kind, false, low, high, order, 0.5f);
}

} // namespace

uint32_t DattorroCore::Line::SizeFor(uint32_t minimumSize)
{
    return std::bit_ceil(std::max(minimumSize, 4u));
}

void DattorroCore::Line::Place(float* data, uint32_t size)
{
    mData = data;
    mMask = size - 1;
    mWrite = 0;
}

void DattorroCore::Line::Clear()
{
    if (mData != nullptr)
        std::fill(mData, mData + mMask + 1, 0.0f);
    mWrite = 0;
}

DattorroCore::DattorroCore(std::string name) : UnitModule(std::move(name), 6, 2, std::size_t{kParamCount})
{
    AddParameter(Mapped("Predelay", kExponentialMapping, 0.0f, kMaxPredelaySeconds, 3.0f));
    AddParameter(ModuleParam("E_Id1"));
    AddParameter(ModuleParam("E_Id2"));
    AddParameter(Mapped("Decay", kLinearMapping, 0.0f, 0.925f));
    AddParameter(ModuleParam("E_Dd1"));
    AddParameter(ModuleParam("E_Dd2"));
    AddParameter(Mapped("Damping", kLinearMapping, 0.0f, 1.0f));
    AddParameter(ModuleParam("E_Excursion"));
    AddParameter(ModuleParam("E_MKFosc"));
    AddParameter(ModuleParam("E_MDFosc"));
    AddParameter(Mapped("E_Size", kLinearMapping, 0.1f, kMaxSize));
    AddParameter(ModuleParam("SmoothTimeDelay"));
    AddParameter(ModuleParam::Stepped("Freeze", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::Stepped("InterpType", 5, 0.0f, 1.0f));

    SetParameterValue(kId1, 0.75f);
    SetParameterValue(kId2, 0.625f);
    SetParameterValue(kDd1, 0.7f);
    SetParameterValue(kDd2, 0.5f);
    SetParameterValue(kExcursion, 0.8f);
    SetParameterValue(kModRate, 1.0f);
    SetParameterValue(kModDetune, 0.02f);
    SetParameterValue(kSmoothTimeDelay, 0.5f);
    SetParameterValue(kSize, 1.0f);
    SetParameterNormalized(kPredelay, 0.0001f);
    SetParameterNormalized(kDecay, 0.5f);
    SetParameterNormalized(kDamping, 0.0005f);

    mPredelaySmoother.mTime = 0.5;
    mSizeSmoother.mTime = 0.5;
    mDecaySmoother.mTime = 0.05;
    mDepthSmoother.mTime = 0.05;
}

float DattorroCore::ClampedPlain(unsigned index, float value)
{
    // Plain values written by an owner, and the records without a mapping, reach here
    // unclamped; several of them size reads into the lines or set a loop gain.
    const ModuleParam& p = GetParam(index);
    if (!(value == value))
        return p.GetLow();
    return std::clamp(value, p.GetLow(), p.GetHigh());
}

void DattorroCore::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    // Too low a rate would shrink the shortest lines below the modulation depth.
    if (!(sampleRate > 10000.0f))
        sampleRate = kReferenceRate;
    mSampleRate = sampleRate;
    // A division, not a product with 1/29761: at the reference rate the ratio must be exactly 1
    // for the lengths to be the whole numbers they are given as.
    mRatio = sampleRate / kReferenceRate;
    mBlockSize = maxBlockSize == 0 ? 0 : ((maxBlockSize - 1) & ~3u) + 4;

    mSizeMin = GetParam(kSize).GetLow();
    mSizeMax = GetParam(kSize).GetHigh();
    mMaxExcursion = GetParam(kExcursion).GetHigh();

    const float maxDepth = mMaxExcursion * 0.001f * sampleRate;
    std::array<uint32_t, kElementCount> sizes{};
    std::size_t total = 0;
    for (unsigned e = 0; e < kElementCount; ++e)
    {
        float longest = kReferenceLengths[e] * mRatio * mSizeMax;
        if (e == kModulatedA || e == kModulatedB)
            longest += 2.0f * maxDepth;
        // One more for the older neighbour of a fractional read.
        sizes[e] = Line::SizeFor(static_cast<uint32_t>(longest) + 6);
        total += sizes[e];
    }
    const uint32_t predelaySize = Line::SizeFor(static_cast<uint32_t>(kMaxPredelaySeconds * sampleRate) + 6);
    total += predelaySize;
    mTankStorage.reset();
    mTankStorage = std::make_unique_for_overwrite<float[]>(total);
    float* next = mTankStorage.get();
    for (unsigned e = 0; e < kElementCount; ++e)
    {
        mLines[e].Place(next, sizes[e]);
        next += sizes[e];
    }
    mPredelayLine.Place(next, predelaySize);
    mLinesStale = true;
    for (unsigned e = 0; e < kElementCount; ++e)
        mGains[e] = 0.0f;
    mGains[kDiffuser1] = mGains[kDiffuser2] = ClampedPlain(kId1, GetParameterValue(kId1));
    mGains[kDiffuser3] = mGains[kDiffuser4] = ClampedPlain(kId2, GetParameterValue(kId2));
    mGains[kModulatedA] = mGains[kModulatedB] = -ClampedPlain(kDd1, GetParameterValue(kDd1));
    mGains[kAllpassA2] = mGains[kAllpassB2] = ClampedPlain(kDd2, GetParameterValue(kDd2));

    for (SmootherLPF* s : {&mPredelaySmoother, &mDecaySmoother, static_cast<SmootherLPF*>(&mSizeSmoother),
                           static_cast<SmootherLPF*>(&mDepthSmoother)})
    {
        s->mSampleRate = sampleRate;
        s->mSamplesPerTick = 1;
    }
    mSizeSmoother.mRampLength = std::max(mBlockSize, 1u);
    mDepthSmoother.mRampLength = std::max(mBlockSize, 1u);
    for (SmootherLPF* s : {&mPredelaySmoother, &mDecaySmoother, static_cast<SmootherLPF*>(&mSizeSmoother),
                           static_cast<SmootherLPF*>(&mDepthSmoother)})
        s->UpdateCoefficients();

    mScratch.assign(9 * static_cast<std::size_t>(mBlockSize), 0.0f);
    mScratch.shrink_to_fit();
    float* base = mScratch.data();
    for (float** b : {&mOffset1, &mOffset2, &mPhases1, &mPhases2, &mDecayBlock, &mZeroBlock, &mPredelayed,
                      &mPredelayBlock, &mDepthBlock})
    {
        *b = base;
        base += mBlockSize;
    }
}

void DattorroCore::Reset(bool)
{
    mLinesStale = true;
    mDampA = mDampB = 0.0f;
    mPredelaySmoother.JumpTo(ClampedPlain(kPredelay, GetParameterValue(kPredelay)) * mSampleRate);
    mDecaySmoother.JumpTo(ClampedPlain(kDecay, GetParameterValue(kDecay)));
    mSizeSmoother.JumpTo(ClampedPlain(kSize, GetParameterValue(kSize)));
    mDepth = ClampedPlain(kExcursion, GetParameterValue(kExcursion)) * 0.001f * mSampleRate;
    mDepthSmoother.JumpTo(mDepth);
    mDepthSettled = true;
    mPhase1 = 0.0f;
    mPhase2 = 1.0f;
    mSize = mSizeSmoother.Tick();
    RecomputeLengths();
    if (mOffset1 != nullptr)
    {
        std::fill(mOffset1, mOffset1 + mBlockSize, 0.0f);
        std::fill(mOffset2, mOffset2 + mBlockSize, 0.0f);
    }
    mLastOffset1 = mLastOffset2 = 0.0f;
}

void DattorroCore::RecomputeLengths()
{
    const double scale = static_cast<double>(mRatio) * static_cast<double>(mSize);
    auto set = [](Length& l, double length) {
        l.whole = static_cast<int32_t>(length);
        l.fraction = static_cast<float>(length - static_cast<double>(l.whole));
    };
    for (unsigned e = 0; e < kElementCount; ++e)
    {
        const double length = kReferenceLengths[e] * scale;
        set(mLengths[e], kIsAllpass[e] ? std::max(1.0, length) : length);
    }
    for (unsigned t = 0; t < kTapCount; ++t)
        set(mTaps[t], kTaps[t].length * scale);
}

bool DattorroCore::UpdateParameters(const ModuleProcessContext& context)
{
    if (IsParamChanged(kFreeze))
        mFreeze = GetParameterNormalized(kFreeze) > 0.5f;

    const bool excursionChanged = IsParamChanged(kExcursion);
    if (excursionChanged)
    {
        const float depth = ClampedPlain(kExcursion, GetParameterValue(kExcursion)) * 0.001f * mSampleRate;
        if (static_cast<double>(depth) != mDepthSmoother.mTarget)
            mDepthSmoother.SetTarget(depth);
        mDepth = depth;
        mDepthSettled = false;
    }
    if (excursionChanged || !mDepthSettled)
    {
        if (mDepthSmoother.mTarget != mDepthSmoother.mCurrent)
            mDepthSmoother.ProcessBlock(mDepthBlock, std::min(context.mFrameCount, mBlockSize));
        else
        {
            mDepthSettled = true;
            mDepth = mDepthSmoother.Tick();
        }
    }

    if (IsParamChanged(kModRate) || IsParamChanged(kModDetune))
    {
        mIncrement1 = ClampedPlain(kModRate, GetParameterValue(kModRate)) * kTwoPi / mSampleRate;
        mIncrement2 = (1.0f - ClampedPlain(kModDetune, GetParameterValue(kModDetune))) * mIncrement1;
    }
    if (IsParamChanged(kId1))
        mGains[kDiffuser1] = mGains[kDiffuser2] = ClampedPlain(kId1, GetParameterValue(kId1));
    if (IsParamChanged(kId2))
        mGains[kDiffuser3] = mGains[kDiffuser4] = ClampedPlain(kId2, GetParameterValue(kId2));
    if (IsParamChanged(kDd1))
        mGains[kModulatedA] = mGains[kModulatedB] = -ClampedPlain(kDd1, GetParameterValue(kDd1));
    if (IsParamChanged(kDd2))
        mGains[kAllpassA2] = mGains[kAllpassB2] = ClampedPlain(kDd2, GetParameterValue(kDd2));
    if (IsParamChanged(kSmoothTimeDelay))
    {
        const float seconds = ClampedPlain(kSmoothTimeDelay, GetParameterValue(kSmoothTimeDelay));
        const double time = std::max(static_cast<double>(seconds), 1e-12);
        mPredelaySmoother.mTime = time;
        mSizeSmoother.mTime = time;
        mPredelaySmoother.UpdateCoefficients();
        mSizeSmoother.UpdateCoefficients();
    }
    return true;
}

void DattorroCore::RenderModulation(unsigned n)
{
    if (mFreeze)
    {
        // The tank holds still: the read positions stop at a whole sample.
        const float o1 = std::round(mLastOffset1), o2 = std::round(mLastOffset2);
        std::fill(mOffset1, mOffset1 + n, o1);
        std::fill(mOffset2, mOffset2 + n, o2);
        mLastOffset1 = o1;
        mLastOffset2 = o2;
        return;
    }
    float p1 = mPhase1, p2 = mPhase2;
    for (unsigned i = 0; i < n; ++i)
    {
        p1 += mIncrement1;
        p2 += mIncrement2;
        mPhases1[i] = p1;
        mPhases2[i] = p2;
    }
    // Four frames at a time (PolySin4 is PolySin in every lane), the rest one by one.
    unsigned i = 0;
    if (mDepthSettled)
    {
        for (; i + 4 <= n; i += 4)
        {
            StoreLanes(mOffset1 + i, mDepth * PolySin4(LoadLanes(mPhases1 + i)));
            StoreLanes(mOffset2 + i, mDepth * PolySin4(LoadLanes(mPhases2 + i)));
        }
        for (; i < n; ++i)
        {
            mOffset1[i] = mDepth * PolySin(mPhases1[i]);
            mOffset2[i] = mDepth * PolySin(mPhases2[i]);
        }
    }
    else
    {
        for (; i + 4 <= n; i += 4)
        {
            const PolyLanes depth = LoadLanes(mDepthBlock + i);
            StoreLanes(mOffset1 + i, depth * PolySin4(LoadLanes(mPhases1 + i)));
            StoreLanes(mOffset2 + i, depth * PolySin4(LoadLanes(mPhases2 + i)));
        }
        for (; i < n; ++i)
        {
            mOffset1[i] = mDepthBlock[i] * PolySin(mPhases1[i]);
            mOffset2[i] = mDepthBlock[i] * PolySin(mPhases2[i]);
        }
    }
    mPhase1 = std::fmod(p1, kTwoPi);
    mPhase2 = std::fmod(p2, kTwoPi);
    mLastOffset1 = mOffset1[n - 1];
    mLastOffset2 = mOffset2[n - 1];
}

void DattorroCore::RenderPredelay(unsigned n, const float* input)
{
    const bool settled = mPredelaySmoother.IsAtRest();
    if (settled)
    {
        const int32_t delay = static_cast<int32_t>(mPredelaySmoother.mCurrent);
        if (delay < 1)
            for (unsigned i = 0; i < n; ++i)
            {
                mPredelayed[i] = input[i];
                mPredelayLine.Write(input[i]);
            }
        else
            for (unsigned i = 0; i < n; ++i)
            {
                mPredelayed[i] = mPredelayLine.Read(delay);
                mPredelayLine.Write(input[i]);
            }
        return;
    }
    mPredelaySmoother.TickBlock(mPredelayBlock, n);
    for (unsigned i = 0; i < n; ++i)
    {
        const float d = mPredelayBlock[i];
        if (d < 1.0f)
            mPredelayed[i] = input[i];
        else
        {
            const int32_t whole = static_cast<int32_t>(d);
            mPredelayed[i] = mPredelayLine.Read(whole, d - static_cast<float>(whole));
        }
        mPredelayLine.Write(input[i]);
    }
}

template <bool Gliding>
void DattorroCore::RunNetwork(unsigned i, float* outLeft, float* outRight)
{
    auto read = [this](unsigned e) {
        const Length& l = mLengths[e];
        return Gliding ? mLines[e].Read(l.whole, l.fraction) : mLines[e].Read(l.whole);
    };
    auto allpass = [&](unsigned e, float x) {
        const float g = mGains[e];
        const float m = read(e);
        const float v = x - g * m;
        mLines[e].Write(v);
        return g * v + m;
    };
    auto modulated = [&](unsigned e, float x, float offset) {
        const Length& l = mLengths[e];
        float position = static_cast<float>(l.whole) + (Gliding ? l.fraction : 0.0f) + offset;
        position = std::max(position, 1.0f);
        const int32_t whole = static_cast<int32_t>(position);
        const float m = mLines[e].Read(whole, position - static_cast<float>(whole));
        const float g = mGains[e];
        const float v = x - g * m;
        mLines[e].Write(v);
        return g * v + m;
    };
    auto delay = [&](unsigned e, float x) {
        const float y = read(e);
        mLines[e].Write(x);
        return y;
    };

    const float decay = mDecayBlock[i];
    const float a = mDampCoefficient;
    float x = mPredelayed[i];
    x = allpass(kDiffuser1, x);
    x = allpass(kDiffuser2, x);
    x = allpass(kDiffuser3, x);
    x = allpass(kDiffuser4, x);

    const float feedbackA = read(kDelayB2);
    const float a1 = delay(kDelayA1, modulated(kModulatedA, decay * feedbackA + x, mOffset1[i]));
    mDampA = a * mDampA + (1.0f - a) * a1;
    mLines[kDelayA2].Write(allpass(kAllpassA2, mDampA));

    const float feedbackB = read(kDelayA2);
    const float b1 = delay(kDelayB1, modulated(kModulatedB, decay * feedbackB + x, mOffset2[i]));
    mDampB = a * mDampB + (1.0f - a) * b1;
    mLines[kDelayB2].Write(allpass(kAllpassB2, mDampB));

    auto tap = [&](unsigned t) {
        const Length& l = mTaps[t];
        const Line& line = mLines[kTaps[t].element];
        return Gliding ? line.Read(l.whole, l.fraction) : line.Read(l.whole);
    };
    const float left = tap(0) + tap(1) + tap(2) - tap(3) - tap(4) - tap(5) - tap(6);
    const float right = tap(7) + tap(8) + tap(9) - tap(10) - tap(11) - tap(12) - tap(13);
    if (outLeft != nullptr)
        outLeft[i] = left;
    if (outRight != nullptr)
        outRight[i] = right;
}

bool DattorroCore::Process(const ModuleProcessContext& context)
{
    const unsigned n = std::min(context.mFrameCount, mBlockSize);
    if (n == 0)
        return true;
    const float* input = (context.mInputCount > 0 && context.mInputs != nullptr && context.mInputs[0] != nullptr)
                             ? context.mInputs[0]
                             : mZeroBlock;
    float* outLeft = context.mOutputCount > 0 && context.mOutputs != nullptr ? context.mOutputs[0] : nullptr;
    float* outRight = context.mOutputCount > 1 && context.mOutputs != nullptr ? context.mOutputs[1] : nullptr;

    if (mLinesStale)
    {
        mPredelayLine.Clear();
        for (Line& line : mLines)
            line.Clear();
        mLinesStale = false;
    }
    RenderModulation(n);

    if (mFreeze)
    {
        input = mZeroBlock;
        mDecaySmoother.SetTarget(1.0f);
        mDampCoefficient = 0.0f;
    }
    else
    {
        mDecaySmoother.SetTarget(ClampedPlain(kDecay, GetParam(kDecay).GetModulatedValue(context, 1)));
        const float d = ClampedPlain(kDamping, GetParam(kDamping).GetModulatedValue(context, 4));
        // Equal to d at the reference rate; keeps the damping's corner frequency at other rates.
        mDampCoefficient = 1.0f - (1.0f - d) / ((1.0f - d) + d * mRatio);
    }
    mDecaySmoother.TickBlock(mDecayBlock, n);

    mPredelaySmoother.SetTarget(ClampedPlain(kPredelay, GetParam(kPredelay).GetModulatedValue(context, 3)) *
                                mSampleRate);

    float size = ClampedPlain(kSize, GetParam(kSize).GetModulatedValue(context, 2));
    if (IsInputActive(context, 5))
    {
        const float offset = 0.1f * context.mInputs[5][0];
        if (offset == offset)
            size = std::clamp(size + offset, mSizeMin, mSizeMax);
    }
    if (static_cast<double>(size) != mSizeSmoother.mTarget)
        mSizeSmoother.SetTarget(size);

    RenderPredelay(n, input);

    for (unsigned i = 0; i < n; ++i)
    {
        if (mSizeSmoother.mTarget != mSizeSmoother.mCurrent)
        {
            const float s = mSizeSmoother.Tick();
            if (s != mSize)
            {
                mSize = s;
                RecomputeLengths();
            }
            RunNetwork<true>(i, outLeft, outRight);
        }
        else
            RunNetwork<false>(i, outLeft, outRight);
    }
    return true;
}

} // namespace Quorvel::dsp
