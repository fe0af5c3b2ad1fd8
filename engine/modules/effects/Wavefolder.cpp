#include "engine/modules/effects/Wavefolder.h"

#include "basictools/math/mapping/AnyPotardMapping.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Quorvel::dsp {

namespace {
constexpr float kAntiAliasThreshold = 0.0001f;
constexpr float kDbToLog2 = 0.1660964f;
constexpr float kSmoothTime = 0.005f;
constexpr int kTableSize = 42;

constexpr std::array<float, kTableSize> kMakeUpSine = {
    53.75399f,  51.71443f,  49.24967f,  46.88026f,  44.0501f,   41.05556f,  38.05557f,  35.05557f,  32.05558f,
    29.06112f,  26.07219f,  23.07234f,  20.07269f,  17.07353f,  14.07553f,  11.08025f,  8.096968f,  5.123456f,
    2.191466f,  -0.651196f, -3.298322f, -5.524099f, -7.005865f, -8.069799f, -8.726571f, -8.899051f, -8.893007f,
    -8.682241f, -8.287504f, -7.784388f, -7.237547f, -6.624962f, -5.970093f, -5.274723f, -4.608511f, -3.942327f,
    -3.273043f, -2.589215f, -1.880698f, -1.149163f, -0.408865f, -0.408865f};
constexpr std::array<float, kTableSize> kMakeUpTriangle = {
    54.09378f,  54.09378f,  52.44221f,  50.02157f,  47.68749f,  44.96165f,  41.9725f,   38.97796f,  35.97796f,
    32.97796f,  29.98347f,  26.98898f,  23.99448f,  20.99448f,  17.99448f,  14.99448f,  11.99448f,  9.0f,
    6.0f,       3.0f,       0.0f,       -2.907606f, -4.768297f, -6.044392f, -6.917093f, -7.156478f, -7.167767f,
    -6.937239f, -6.561754f, -6.057872f, -5.479785f, -4.869221f, -4.224886f, -3.524777f, -2.841913f, -2.182495f,
    -1.511259f, -0.829122f, -0.119285f, 0.611195f,  1.351924f,  1.351924f};

// Integration constants of the triangle's antiderivative, one per fold index, so that F stays
// continuous across folds: 2k^2 (even k), 1 - 2k^2 (odd k).
double TriangleConstant(long k)
{
    const double k2 = 2.0 * static_cast<double>(k) * static_cast<double>(k);
    return (k % 2 == 0) ? k2 : 1.0 - k2;
}

double TriangleAntiderivative(double x)
{
    const double k = std::floor(x / 2.0 + 0.5);
    const long index = std::labs(static_cast<long>(k));
    if (index % 2 != 0)
        return TriangleConstant(index) + (2.0 * k - x / 2.0) * x;
    return TriangleConstant(index) + (x / 2.0 - 2.0 * k) * x;
}

void Configure(SmootherLPF& smoother, float sampleRate)
{
    smoother.mTime = kSmoothTime;
    smoother.mSampleRate = sampleRate;
    smoother.mSamplesPerTick = 1;
    smoother.UpdateCoefficients();
}
} // namespace

Wavefolder::Wavefolder() : UnitModule("Wavefolder", 6, 4, std::size_t{kParamCount})
{
    for (const char* name : {"Type", "Wet", "Drive", "OutputGain", "Overload"})
        AddParameter(ModuleParam(name));
    AddParameter(ModuleParam::Stepped("Stereo", 2, 0.0f, 1.0f));
    for (const char* name : {"Upsmp", "AntiAl", "AutoComp", "ConfFeedbackOn"})
        AddParameter(ModuleParam(name));
    AddParameter(ModuleParam::WithMapping("ConfGainStagingIn", MappingTools::PotardMappingAlternative::kLinear, false, -60.0f,
                                          60.0f, 1.0f, 0.0f));
    AddParameter(ModuleParam::WithMapping("ConfGainStagingOut", MappingTools::PotardMappingAlternative::kLinear, false, -60.0f,
                                          60.0f, 1.0f, 0.0f));
    SetParameterNormalized(kUpsmp, 1.0f);
    SetParameterNormalized(kAntiAl, 1.0f);
    SetParameterValue(kConfGainStagingIn, 0.0f);
    SetParameterValue(kConfGainStagingOut, 0.0f);
}

float Wavefolder::FoldSine(float v)
{
    return std::sin(v * 1.5707964f);
}

float Wavefolder::FoldTriangle(float v)
{
    const float k = std::floor(v * 0.5f + 0.5f);
    const bool odd = std::fmod(std::fabs(k), 2.0f) != 0.0f;
    return odd ? 2.0f * k - v : v - 2.0f * k;
}

float Wavefolder::FoldTriangleAntiAliased(float v, float p)
{
    // The limit keeps the fold index within the constants' range (|k| <= 499).
    v = std::clamp(v, -998.0f, 998.0f);
    p = std::clamp(p, -998.0f, 998.0f);
    if (std::fabs(v - p) <= kAntiAliasThreshold)
        return FoldTriangle((v + p) * 0.5f);
    const double dv = v, dp = p;
    return static_cast<float>((TriangleAntiderivative(dv) - TriangleAntiderivative(dp)) / (dv - dp));
}

float Wavefolder::MakeUpGain(bool sine, float driveDb)
{
    const auto& table = sine ? kMakeUpSine : kMakeUpTriangle;
    // Drive levels beyond the tables (or NaN) hold the end values instead of indexing outside.
    float p = driveDb / 3.0f + 20.0f;
    p = p == p ? std::clamp(p, 0.0f, static_cast<float>(kTableSize - 1)) : 20.0f;
    const int i = std::min(static_cast<int>(p), kTableSize - 2);
    const float value = table[i] + (p - static_cast<float>(i)) * (table[i + 1] - table[i]);
    return std::exp2(value * kDbToLog2);
}

float Wavefolder::Fold(float v, float previous) const
{
    if (mSine)
        return FoldSine(v);
    return mAntiAlias ? FoldTriangleAntiAliased(v, previous) : FoldTriangle(v);
}

void Wavefolder::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mBlockSize = (std::max(maxBlockSize, 1u) + 3u) & ~3u;
    for (auto* buffer : {&mDrive, &mRoot, &mInvRoot, &mOutGain, &mWet, &mMakeUpBuffer, &mDriven})
        buffer->assign(mBlockSize, 0.0f);
    for (auto* smoother : {&mDriveSmoother, &mWetSmoother})
    {
        smoother->mRampLength = mBlockSize;
        Configure(*smoother, sampleRate);
    }
    Configure(mOutGainSmoother, sampleRate);
    mOverloadWindow = static_cast<unsigned>(0.05f * sampleRate) / mBlockSize;
}

void Wavefolder::ClearChannels()
{
    for (auto& channel : mChannel)
        channel = Channel{};
}

void Wavefolder::Reset(bool)
{
    mOverload = false;
    mOverloadCounter = 0;
    ClearChannels();
    SetParameterNormalized(kOverload, 0.0f);
}

bool Wavefolder::UpdateParameters(const ModuleProcessContext& context)
{
    if (IsParamChanged(kType))
        mSine = GetParameterValue(kType) < 0.5f;
    if (IsParamChanged(kStereo))
    {
        mChannels = std::clamp(static_cast<unsigned>(std::max(GetParameterValue(kStereo), 0.0f)) + 1u, 1u, 2u);
        ClearChannels();
    }
    if (IsParamChanged(kUpsmp))
        mUpsample = GetParameterValue(kUpsmp) >= 0.5f;
    if (IsParamChanged(kAntiAl))
        mAntiAlias = GetParameterValue(kAntiAl) >= 0.5f;
    if (IsParamChanged(kAutoComp))
        mMakeUp = GetParameterNormalized(kAutoComp) > 0.5f;
    if (IsParamChanged(kConfFeedbackOn))
        mFeedback = GetParameterNormalized(kConfFeedbackOn) > 0.5f;
    if (IsParamChanged(kConfGainStagingIn))
        mStagingIn = GetParameterValue(kConfGainStagingIn);
    if (IsParamChanged(kConfGainStagingOut))
        mStagingOut = GetParameterValue(kConfGainStagingOut);

    const float driveDb = GetParam(kDrive).GetModulatedValue(context, 3) + mStagingIn;
    const float outGain = std::exp2((GetParameterValue(kOutputGain) + mStagingOut) * kDbToLog2);
    const float wet = GetParam(kWet).GetModulatedValue(context, 2);
    if (IsFirstBlock())
    {
        mDriveSmoother.JumpTo(driveDb);
        mWetSmoother.JumpTo(wet);
        mOutGainSmoother.JumpTo(outGain);
        mMakeUpGain = MakeUpGain(mSine, driveDb);
    }
    const unsigned frames = std::min(context.mFrameCount, mBlockSize);
    mDriveSmoother.SetTarget(driveDb);
    mDriveSmoother.ProcessBlock(mDrive.data(), frames);
    mOutGainSmoother.SetTarget(outGain);
    mOutGainSmoother.TickBlock(mOutGain.data(), frames);
    mWetSmoother.SetTarget(wet);
    mWetSmoother.ProcessBlock(mWet.data(), frames);
    return true;
}

bool Wavefolder::Process(const ModuleProcessContext& context)
{
    if (mOverloadCounter == mOverloadWindow)
    {
        mOverload = false;
        mOverloadCounter = 0;
    }
    else
        ++mOverloadCounter;

    const unsigned frames = std::min(context.mFrameCount, mBlockSize);
    if (frames == 0 || context.mInputs == nullptr || context.mOutputs == nullptr)
        return true;

    if (mMakeUp)
    {
        const float target = MakeUpGain(mSine, mDrive[frames - 1]);
        const float step = (target - mMakeUpGain) / static_cast<float>(frames);
        for (unsigned k = 0; k < frames; ++k)
            mMakeUpBuffer[k] = mMakeUpGain + step * static_cast<float>(k + 1);
        mMakeUpGain = target;
    }
    else
        std::fill(mMakeUpBuffer.begin(), mMakeUpBuffer.begin() + frames, 1.0f);

    for (unsigned k = 0; k < frames; ++k)
    {
        const float lnG = std::clamp(mDrive[k] * 0.115129255f, -88.37626f, 88.37626f);
        mDrive[k] = std::exp(lnG);
        mRoot[k] = std::exp(lnG * 0.25f);
        mInvRoot[k] = 1.0f / mRoot[k];
    }

    const unsigned channels = std::min({mChannels, context.mInputCount, context.mOutputCount});
    for (unsigned c = 0; c < channels; ++c)
    {
        const float* in = context.mInputs[c];
        float* out = context.mOutputs[c];
        if (in == nullptr || out == nullptr)
            continue;
        // The feedback routing needs its return input and its send output; a subset wrapper that
        // leaves them out gets the plain folder.
        const float* ret = (mFeedback && 4 + c < context.mInputCount) ? context.mInputs[4 + c] : nullptr;
        float* send = (mFeedback && 2 + c < context.mOutputCount) ? context.mOutputs[2 + c] : nullptr;
        Channel& ch = mChannel[c];
        for (unsigned k = 0; k < frames; ++k)
        {
            float x = mDrive[k] * mRoot[k] * in[k];
            if (ret != nullptr)
                x += ret[k];
            float y;
            if (mUpsample)
            {
                const float u1 = ch.mUp.Tick(x, ShaperHalfbandFilter::kUpGain);
                const float u2 = ch.mUp.Tick(0.0f, ShaperHalfbandFilter::kUpGain);
                const float f1 = Fold(u1, ch.mPrevious);
                const float f2 = Fold(u2, u1);
                ch.mPrevious = u2;
                y = ch.mDown.Tick(f1, ShaperHalfbandFilter::kDownGain);
                ch.mDown.Tick(f2, ShaperHalfbandFilter::kDownGain);
                if (std::fabs(u1) > 1.0f || std::fabs(u2) > 1.0f)
                    mOverload = true;
            }
            else
            {
                y = Fold(x, ch.mPrevious);
                ch.mPrevious = x;
                if (std::fabs(x) > 1.0f)
                    mOverload = true;
            }
            if (send != nullptr)
                send[k] = y;
            out[k] = mWet[k] * mOutGain[k] * mInvRoot[k] * mMakeUpBuffer[k] * y + (1.0f - mWet[k]) * in[k];
        }
    }
    if (channels == 1 && context.mOutputCount >= 2 && context.mOutputs[1] != nullptr && context.mOutputs[0] != nullptr)
        std::copy(context.mOutputs[0], context.mOutputs[0] + frames, context.mOutputs[1]);
    SetParameterNormalized(kOverload, mOverload ? 1.0f : 0.0f);
    return true;
}

} // namespace Quorvel::dsp
