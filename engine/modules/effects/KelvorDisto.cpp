#include "engine/modules/effects/KelvorDisto.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Quorvel::dsp {

namespace {
constexpr float kDbToLog2 = 0.1660964f;  // log2(10) / 20
constexpr float kDbToLn = 0.115129255f;  // ln(10) / 20
constexpr float kExpLimit = 88.3762589f; // largest float exponent argument
constexpr float kOdMakeUp = 17.782795f;  // +25 dB
constexpr float kOdInputLimit = 1404.0f; // beyond it the saturator output no longer changes
constexpr float kOdCorner = 19850.0f;
constexpr float kMeterFloorDb = -60.0f;

float DbToGain(float db)
{
    return std::exp2(db * kDbToLog2);
}

float DbToGainClamped(float db)
{
    return std::exp(std::clamp(db * kDbToLn, -kExpLimit, kExpLimit));
}

struct TypeData
{
    float a, b, c, d, e, f, trim, meterTop, meterScale;
};

constexpr std::array<TypeData, KelvorDisto::kTypeCount> kTypes = {{
    {0.170572922f, 10.677083f, 0.0572916679f, 0.0442708321f, 13.0859375f, 0.00260416674f, 1.00053f, -2.5f,
     0.0173913036f},
    {0.08203125f, 12.239583f, 0.0390625f, 0.106770836f, 12.4348955f, 0.0533854179f, 0.999919951f, -6.0f,
     0.0185185187f},
    {0.0325520821f, 20.182291f, 0.01f, 0.0377604179f, 20.8984375f, 0.01953125f, 1.00009f, -10.0f, 0.02f},
}};

// Cubic through (x0, y0) and (x1, y1) with slopes m0 and m1, as coefficients of (x - x0).
void HermiteCubic(double x0, double y0, double m0, double x1, double y1, double m1, float* out)
{
    const double h = x1 - x0;
    const double secant = (y1 - y0) / h;
    out[0] = static_cast<float>(y0);
    out[1] = static_cast<float>(m0);
    out[2] = static_cast<float>((3.0 * secant - 2.0 * m0 - m1) / h);
    out[3] = static_cast<float>((m0 + m1 - 2.0 * secant) / (h * h));
}

float Horner(const float* c, float t)
{
    return ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
}

void Fill(float* buffer, unsigned count, float value)
{
    std::fill(buffer, buffer + count, value);
}

void ConfigureRamp(SmootherSRL& ramp, float sampleRate, float time)
{
    ramp.mTime = time;
    ramp.mRange = 1.0f;
    ramp.mSamplesPerTick = 1;
    ramp.mSampleRate = sampleRate;
    ramp.UpdateCoefficients();
}

void SetUpMeter(EnvFollower& meter)
{
    meter.SetParameterNormalized(EnvFollower::kAttack, 0.0f);
    meter.SetParameterNormalized(EnvFollower::kRelease, 0.15f);
    meter.SetParameterNormalized(EnvFollower::kStereoInput, 1.0f);
    meter.SetParameterValue(EnvFollower::kRMSWindowDurationMs, 0.0f);
    meter.SetParameterValue(EnvFollower::kFixedLinearGain, 1.0f);
}
} // namespace

// --- curves ---

float KelvorDisto::RationalTanh(float x)
{
    return std::clamp(x * (27.0f + x * x) / (27.0f + 9.0f * x * x), -1.0f, 1.0f);
}

KelvorDisto::HarmonicCurve::HarmonicCurve(float a, float bDb, float c, float d, float eDb, float f)
{
    const auto T = [](float x) { return RationalTanh(x); };
    mA = a;
    mD = d;
    mG = DbToGain(bDb);
    mH = DbToGain(eDb);
    mR = (T(a * a) - 1.0f) / mG;
    mP = T(a) + mR * T(a * mG - a);
    mV = (T(d * d) - 1.0f) / mH;
    mQ = mV * T(d - mH * d) - T(d);
    mKneeUp0 = a - c;
    mKneeUp1 = a + c;
    mKneeDown0 = -(d + f);
    mKneeDown1 = f - d;

    const float up0 = T(mKneeUp0);
    const float bUp = T(mG * mKneeUp1 - a);
    HermiteCubic(mKneeUp0, up0, 1.0f - up0 * up0, mKneeUp1, mP - mR * bUp, mR * mG * (bUp * bUp - 1.0f), mUp);
    const float down1 = T(mKneeDown1);
    const float bDown = T(d - mH * (d + f));
    HermiteCubic(mKneeDown0, mQ - mV * bDown, mV * mH * (bDown * bDown - 1.0f), mKneeDown1, down1,
                 1.0f - down1 * down1, mDown);
}

float KelvorDisto::HarmonicCurve::operator()(float x) const
{
    if (x >= mKneeUp1)
        return mP - mR * RationalTanh(mG * x - mA);
    if (x > mKneeUp0)
        return Horner(mUp, x - mKneeUp0);
    if (x >= mKneeDown1)
        return RationalTanh(x);
    if (x > mKneeDown0)
        return Horner(mDown, x - mKneeDown0);
    return mQ - mV * RationalTanh(mH * x + mD);
}

const KelvorDisto::HarmonicCurve& KelvorDisto::Curve(int type)
{
    static const std::array<HarmonicCurve, kTypeCount> curves = [] {
        std::array<HarmonicCurve, kTypeCount> built;
        for (int t = 0; t < kTypeCount; ++t)
        {
            const TypeData& d = kTypes[static_cast<std::size_t>(t)];
            built[static_cast<std::size_t>(t)] = HarmonicCurve(d.a, d.b, d.c, d.d, d.e, d.f);
        }
        return built;
    }();
    return curves[static_cast<std::size_t>(std::clamp(type, 0, kTypeCount - 1))];
}

float KelvorDisto::OverdriveCurve(float u)
{
    u = std::clamp(u, -kOdInputLimit, kOdInputLimit);
    const float s = u > 0.0f ? 21.4535904f : 17.0020008f;
    const float a = u > 0.0f ? 0.0469894111f : 0.105560146f;
    return a * std::log(u + std::sqrt(u * u + 1.0f)) + RationalTanh(s * u) / s;
}

float KelvorDisto::HarmonicCompensationDb(int type, float g)
{
    if (type >= 2)
        return (-0.48302975f * g + 3.770503f) / ((0.00037487823f * g + 0.02401796f) * g + 1.0f);
    return (-0.8298245f * g + 0.95002043f) / ((0.00017267543f * g + 0.009603872f) * g + 1.0f);
}

void KelvorDisto::OverdriveLowpass::Design(float sampleRate)
{
    // The bilinear pre-warp needs the corner below Nyquist; the design rate is 39.7 kHz and up.
    const float corner = std::min(kOdCorner, 0.49f * sampleRate);
    const float w = std::tan(3.14159265f * corner / sampleRate);
    const float g = 1.0f / (1.0f / w + 1.0f);
    b0 = b1 = 0.9874f * g;
    a1 = (1.0f - 1.0f / w) * g;
}

// --- module ---

KelvorDisto::KelvorDisto(std::string name)
    : UnitModule(std::move(name), 4, 4, std::size_t{NumParams}), mMeter1("EnvFollower"), mMeter2("EnvFollower")
{
    AddParameter(ModuleParam::WithMapping("HarmDistGain", 1, false, -25.0f, 5.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::WithMapping("OverdriveGain", 1, false, -25.0f, 25.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::WithMapping("OutputGain", 1, false, -30.0f, 12.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::Stepped("HarmDistType", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam("HarmDistTHDLevel"));
    AddParameter(ModuleParam("OverdriveTHDLevel"));
    AddParameter(ModuleParam::Stepped("AutoComp", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam("ConfFeedbackOn"));
    AddParameter(ModuleParam::Stepped("ConfAutoCompAlt", 2, 0.0f, 1.0f));
    SetParameterValue(kHarmDistGain, -25.0f);
    SetParameterValue(kOverdriveGain, -25.0f);
    SetParameterValue(kOutputGain, 0.0f);
    SetParameterValue(kHarmDistType, 0.0f);
    SetParameterValue(kAutoComp, 0.0f);
    SetParameterNormalized(kConfFeedbackOn, 0.0f);
    SetParameterNormalized(kConfAutoCompAlt, 0.0f);

    SetUpMeter(mMeter1);
    SetUpMeter(mMeter2);
    for (SmootherLPF* smoother : {&mOutputGain, &mHdGain, &mOdGainDb})
    {
        smoother->mTime = 0.005;
        smoother->mSamplesPerTick = 1;
    }
    Curve(0); // builds the curves outside the audio thread
    SelectType(0);
}

void KelvorDisto::SelectType(int type)
{
    mType = std::clamp(type, 0, kTypeCount - 1);
    const TypeData& d = kTypes[static_cast<std::size_t>(mType)];
    mSelection = {d.meterTop, d.meterScale, d.trim};
}

int KelvorDisto::TypeFromParameter()
{
    // The stepped record stays inside 0..2; the clamp guards the curve table all the same.
    return std::clamp(static_cast<int>(GetParameterValue(kHarmDistType)), 0, kTypeCount - 1);
}

void KelvorDisto::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mSampleRate = sampleRate;
    mMaxBlock = maxBlockSize;
    const std::size_t n4 = (static_cast<std::size_t>(maxBlockSize) + 3u) & ~std::size_t(3);
    mWork.assign(18 * n4, 0.0f);
    mWork.shrink_to_fit();
    float* p = mWork.data();
    auto take = [&]() {
        float* b = p;
        p += n4;
        return b;
    };
    for (int c = 0; c < 2; ++c)
        mInputCopy[c] = take();
    for (int c = 0; c < 2; ++c)
        mHdOut[c] = take();
    for (int c = 0; c < 2; ++c)
        mOdOut[c] = take();
    for (int c = 0; c < 2; ++c)
        mCurveOut[c] = take();
    mSaturated = take();
    mOutputGainBuffer = take();
    mHdGainBuffer = take();
    mOdGainBuffer = take();
    mOdGainDbBuffer = take();
    mOdCompBuffer = take();
    mHdCompBuffer = take();
    mHdEnableBuffer = take();
    mOdEnableBuffer = take();
    mTypeFadeBuffer = take();

    for (SmootherLPF* smoother : {&mOutputGain, &mHdGain, &mOdGainDb})
    {
        smoother->mSampleRate = sampleRate;
        smoother->UpdateCoefficients();
    }
    ConfigureRamp(mHdEnable, sampleRate, 0.1f);
    ConfigureRamp(mOdEnable, sampleRate, 0.1f);
    ConfigureRamp(mTypeFade, sampleRate, 0.01f);

    mHdMinimum = DbToGain(GetParam(kHarmDistGain).GetLow());
    mOdMinimumDb = GetParam(kOverdriveGain).GetLow();

    // The meters see every frame: the followers run at the module's rate.
    mMeter1.Init(maxBlockSize, sampleRate);
    mMeter2.Init(maxBlockSize, sampleRate);
    const std::size_t m = n4 + 4; // a header in front of every feed holds its activity marker
    mMeterWork.assign(5 * m, 0.0f);
    mMeterWork.shrink_to_fit();
    float* q = mMeterWork.data();
    for (int i = 0; i < 5; ++i)
    {
        q[3] = 1.0f;
        float* buffer = q + 4;
        if (i < 2)
            mHdFeed[i] = buffer;
        else if (i < 4)
            mOdFeed[i - 2] = buffer;
        else
            mLevel = buffer;
        q += m;
    }

    mLowpass.Design(sampleRate);
    mLowpassState[0] = mLowpassState[1] = 0.0f;
    if (maxBlockSize > 0)
        Fill(mOdCompBuffer, maxBlockSize, 1.0f);
}

void KelvorDisto::Reset(bool hard)
{
    mLowpassState[0] = mLowpassState[1] = 0.0f;
    const float outDb = GetParameterValue(kOutputGain);
    const float hdDb = GetParameterValue(kHarmDistGain);
    const float odDb = GetParameterValue(kOverdriveGain);
    mOutputGain.JumpTo(DbToGain(outDb));
    mHdGain.JumpTo(DbToGain(hdDb));
    mOdGainDb.JumpTo(odDb);
    mHdEnable.JumpTo(DbToGain(hdDb) == mHdMinimum ? 0.0f : 1.0f);
    mOdEnable.JumpTo(odDb == mOdMinimumDb ? 0.0f : 1.0f);

    mTypeFade.JumpTo(1.0f);
    mTypeChangePending = false;
    SelectType(TypeFromParameter());
    if (mTypeFadeBuffer != nullptr)
        mTypeFade.ProcessBlock(mTypeFadeBuffer, mMaxBlock);

    mMeter1.ResetModule(hard);
    mMeter2.ResetModule(hard);
}

void KelvorDisto::FillSmoother(SmootherLPF& smoother, float* output, unsigned count)
{
    if (count == 0)
        return;
    const double target = smoother.mTarget;
    if (smoother.mCurrent == target)
    {
        Fill(output, count, static_cast<float>(target));
        return;
    }
    double deviation = smoother.mCurrent - target;
    for (unsigned k = 0; k < count; ++k)
    {
        deviation *= smoother.mA;
        if (std::fabs(deviation) < smoother.mEpsilon)
            deviation = 0.0;
        output[k] = static_cast<float>(target + deviation);
    }
    smoother.mCurrent = target + deviation;
}

bool KelvorDisto::UpdateParameters(const ModuleProcessContext& context)
{
    const unsigned n = std::min(context.mFrameCount, mMaxBlock);
    const bool firstBlock = IsFirstBlock();

    // 1. Type change: fade the harmonic stage out, switch the curve at silence, fade it in.
    if (IsParamChanged(kHarmDistType) && !firstBlock)
    {
        mTypeFade.mTarget = 0.0f;
        mTypeChangePending = true;
    }
    if (mTypeFade.mCurrent == mTypeFade.mTarget && mTypeChangePending)
    {
        mTypeChangePending = false;
        SelectType(TypeFromParameter());
        mTypeFade.mTarget = 1.0f;
    }
    mTypeFade.ProcessBlock(mTypeFadeBuffer, n);

    // 2. Output gain.
    if (IsParamChanged(kOutputGain))
        mOutputGain.SetTarget(DbToGain(GetParameterValue(kOutputGain)));
    FillSmoother(mOutputGain, mOutputGainBuffer, n);

    // 3. Harmonic stage drive and its enable ramp.
    if (IsParamChanged(kHarmDistGain))
        mHdGain.SetTarget(DbToGain(GetParameterValue(kHarmDistGain)));
    if (mHdGain.mCurrent == mHdGain.mTarget && static_cast<float>(mHdGain.mCurrent) == mHdMinimum)
    {
        if (!firstBlock && !mHdAtMinimum)
            mHdEnable.mTarget = 0.0f;
        mHdAtMinimum = true;
    }
    else
    {
        mHdAtMinimum = false;
        mHdEnable.mTarget = 1.0f;
    }
    FillSmoother(mHdGain, mHdGainBuffer, n);
    mHdSettled = mHdEnable.mCurrent == mHdEnable.mTarget;
    if (!mHdSettled)
        mHdEnable.ProcessBlock(mHdEnableBuffer, n);

    // 4.-5. Overdrive stage drive, its compensation switch and enable ramp.
    if (IsParamChanged(kOverdriveGain) || IsParamChanged(kAutoComp))
    {
        mOdGainDb.SetTarget(GetParameterValue(kOverdriveGain));
        mOdCompensation = GetParameterValue(kAutoComp) > 0.5f;
        if (IsParamChanged(kAutoComp) && !mOdCompensation)
            Fill(mOdCompBuffer, n, 1.0f);
    }
    if (mOdGainDb.mCurrent == mOdGainDb.mTarget && static_cast<float>(mOdGainDb.mCurrent) == mOdMinimumDb)
    {
        if (!firstBlock && !mOdAtMinimum)
            mOdEnable.mTarget = 0.0f;
        mOdAtMinimum = true;
    }
    else
    {
        mOdAtMinimum = false;
        mOdEnable.mTarget = 1.0f;
    }
    FillSmoother(mOdGainDb, mOdGainDbBuffer, n);

    // 6.-7. Linear drive and automatic compensation, per frame.
    for (unsigned k = 0; k < n; ++k)
        mOdGainBuffer[k] = DbToGainClamped(mOdGainDbBuffer[k]);
    if (mOdCompensation)
        for (unsigned k = 0; k < n; ++k)
        {
            const float g = mOdGainDbBuffer[k];
            mOdCompBuffer[k] = DbToGainClamped((0.0039f * g - 0.4464f) * g - 14.609f);
        }

    // 8.
    mOdSettled = mOdEnable.mCurrent == mOdEnable.mTarget;
    if (!mOdSettled)
        mOdEnable.ProcessBlock(mOdEnableBuffer, n);
    else if (mOdAtMinimum)
        mLowpassState[0] = mLowpassState[1] = 0.0f;

    // 9.
    if (IsParamChanged(kConfFeedbackOn))
        mFeedback = GetParameterNormalized(kConfFeedbackOn) > 0.5f;
    if (IsParamChanged(kConfAutoCompAlt))
        mAltCompensation = GetParameterValue(kConfAutoCompAlt) > 0.5f;

    // 10.
    if (firstBlock)
    {
        const float hdDb = GetParameterValue(kHarmDistGain);
        mLastHdCompensation = mAltCompensation ? DbToGain(hdDb) : DbToGain(HarmonicCompensationDb(mType, hdDb));
    }
    return true;
}

float KelvorDisto::RunMeter(EnvFollower& follower, unsigned channels, float* const* feeds, unsigned frames,
                            const ModuleProcessContext& context)
{
    follower.SetParameterValue(EnvFollower::kStereoInput, channels == 2 ? 1.0f : 0.0f);
    const float* inputs[2] = {feeds[0], feeds[1]};
    float* outputs[1] = {mLevel};
    ModuleProcessContext meter = context;
    meter.mInputs = inputs;
    meter.mInputCount = channels;
    meter.mOutputs = outputs;
    meter.mOutputCount = 1;
    meter.mSideChainInputs = nullptr;
    meter.mSideChainInputCount = 0;
    meter.mAdditionalOutputs = nullptr;
    meter.mAdditionalOutputCount = 0;
    meter.mFrameCount = frames;
    RunModuleBlock(follower, meter);
    return mLevel[0];
}

bool KelvorDisto::Process(const ModuleProcessContext& context)
{
    const unsigned n = std::min(context.mFrameCount, mMaxBlock);
    auto input = [&](unsigned i) -> const float* {
        return (context.mInputs != nullptr && i < context.mInputCount) ? context.mInputs[i] : nullptr;
    };
    auto output = [&](unsigned i) -> float* {
        return (context.mOutputs != nullptr && i < context.mOutputCount) ? context.mOutputs[i] : nullptr;
    };
    if (n == 0 || input(0) == nullptr || output(0) == nullptr)
        return true;
    // Stereo needs the right input (channel 1; channel 2 is the return) and its output.
    const unsigned channels = (input(1) != nullptr && output(1) != nullptr) ? 2u : 1u;

    const bool skipHd = mHdSettled && mHdAtMinimum;
    const bool skipOd = mOdSettled && mOdAtMinimum;
    const HarmonicCurve& curve = Curve(mType);
    const float trim = mSelection.trim;

    // Harmonic stage compensation, shared by the channels.
    if (mAltCompensation)
        for (unsigned k = 0; k < n; ++k)
            mHdCompBuffer[k] = 1.0f / mHdGainBuffer[k];
    else
    {
        const float g0 = 20.0f * std::log10(mHdGainBuffer[0]);
        const float target = DbToGain(HarmonicCompensationDb(mType, g0));
        const float step = (target - mLastHdCompensation) / static_cast<float>(n);
        for (unsigned k = 0; k < n; ++k)
            mHdCompBuffer[k] = mLastHdCompensation + static_cast<float>(k + 1) * step;
    }
    mLastHdCompensation = mHdCompBuffer[n - 1];

    for (unsigned c = 0; c < channels; ++c)
    {
        const float* in = input(c);
        float* out = output(c);
        // The loop channels are used only while the feedback is on and the context has them.
        const float* ret = mFeedback ? input(2 + c) : nullptr;
        float* send = mFeedback ? output(2 + c) : nullptr;
        float* w = mInputCopy[c];
        float* h = mHdOut[c];
        float* s = mCurveOut[c];
        float* o = mOdOut[c];
        std::copy(in, in + n, w);
        for (unsigned k = 0; k < n; ++k)
            mHdFeed[c][k] = mHdGainBuffer[k] * w[k];

        // Harmonic stage.
        if (skipHd)
            std::copy(w, w + n, h);
        else
        {
            for (unsigned k = 0; k < n; ++k)
                s[k] = curve(w[k] * mHdGainBuffer[k] + (ret != nullptr ? ret[k] : 0.0f));
            if (ret != nullptr)
                for (unsigned k = 0; k < n; ++k)
                    w[k] += ret[k];
            if (mHdSettled)
                for (unsigned k = 0; k < n; ++k)
                    h[k] = mHdCompBuffer[k] * s[k] * trim;
            else
                for (unsigned k = 0; k < n; ++k)
                    h[k] = (mHdCompBuffer[k] * s[k] * trim - w[k]) * mHdEnableBuffer[k] + w[k];
            if (send != nullptr)
                std::copy(s, s + n, send);
            // A curve switch fades only what the stage adds to its input, never the signal.
            for (unsigned k = 0; k < n; ++k)
                h[k] = w[k] + (h[k] - w[k]) * mTypeFadeBuffer[k];
        }
        for (unsigned k = 0; k < n; ++k)
            mOdFeed[c][k] = mOdGainBuffer[k] * h[k];

        // Overdrive stage.
        if (skipOd)
            std::copy(h, h + n, o);
        else
        {
            if (ret != nullptr)
                for (unsigned k = 0; k < n; ++k)
                    h[k] += ret[k];
            float state = mLowpassState[c];
            for (unsigned k = 0; k < n; ++k)
            {
                mSaturated[k] = OverdriveCurve(h[k] * mOdGainBuffer[k]);
                o[k] = mLowpass.Tick(mSaturated[k], state);
            }
            mLowpassState[c] = state;
            if (send != nullptr)
                std::copy(o, o + n, send);
            if (mOdSettled)
                for (unsigned k = 0; k < n; ++k)
                    o[k] *= mOdCompBuffer[k] * kOdMakeUp;
            else
                for (unsigned k = 0; k < n; ++k)
                    o[k] = (mOdCompBuffer[k] * kOdMakeUp * o[k] - h[k]) * mOdEnableBuffer[k] + h[k];
        }
        if (mFeedback && mHdAtMinimum && mOdAtMinimum && ret != nullptr)
        {
            for (unsigned k = 0; k < n; ++k)
                o[k] += ret[k];
            if (send != nullptr)
                std::copy(o, o + n, send);
        }
        for (unsigned k = 0; k < n; ++k)
            out[k] = mOutputGainBuffer[k] * o[k];
    }
    // A mono block feeds both outputs, so that a stereo follower never hears a stale right
    // channel.
    if (channels == 1 && output(1) != nullptr)
        std::copy(output(0), output(0) + n, output(1));

    auto level = [](float l) { return std::max(l > 0.0f ? 20.0f * std::log10(l) : kMeterFloorDb, kMeterFloorDb); };
    if (mHdAtMinimum)
        SetParameterNormalized(kHarmDistTHDLevel, 0.0f);
    else
    {
        const float db = level(RunMeter(mMeter1, channels, mHdFeed, n, context));
        SetParameterNormalized(kHarmDistTHDLevel, (std::min(db, mSelection.meterTop) + 60.0f) * mSelection.meterScale);
    }
    if (mOdAtMinimum)
        SetParameterNormalized(kOverdriveTHDLevel, 0.0f);
    else
    {
        const float db = level(RunMeter(mMeter2, channels, mOdFeed, n, context));
        // -60 dB reads 0, -26 dB and above read 1.
        SetParameterNormalized(kOverdriveTHDLevel, std::min(db, -26.0f) * 0.029411765f + 1.7647059f);
    }
    return true;
}

} // namespace Quorvel::dsp
