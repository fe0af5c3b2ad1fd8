#include "engine/modules/effects/LeslieSpeaker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Quorvel::dsp {

namespace {
// Mapping type ids of parameter records (not the holder's alternative numbers).
constexpr unsigned kLinearMapping = 1;
constexpr unsigned kExponentialMapping = 4;
using Core = RotarySpeakerCore;

constexpr const char* kNames[LeslieSpeaker::kParamCount] = {
    "SlowFast",          "ClickVolume",      "Brake",          "Model",          "HornSlowSpeed",
    "HornFastSpeed",     "HornAccel",        "DrumSlowSpeed",  "DrumFastSpeed",  "DrumAccel",
    "HornDrumBalance",   "StereoSpread",     "RotaryMix",      "DrumRotorMode",  "DryWet",
    "HornCrossOvHPFreq", "HornCrossOvHPQ",   "DrumCrossOvLPFreq", "DrumCrossOvLPQ", "TreblePeakFreq",
    "TreblePeakQ",       "TreblePeakGain",   "BassPeakFreq",   "BassPeakQ",      "BassPeakGain",
    "FinalLPFreq",       "FinalLPQ",         "TestModelUseComb", "CombTypeClosed", "LinearGainDrum",
    "LinearGainHorn",    "MainGaindB",
};

// Parameter index -> core parameter id. The horn and drum speeds cross: the core orders them
// slow horn, slow drum, fast horn, fast drum. "DryWet" and "MainGaindB" stay in the module.
constexpr std::pair<unsigned, unsigned> kCoreIds[] = {
    {LeslieSpeaker::kSlowFast, Core::kSpeedSwitch},
    {LeslieSpeaker::kClickVolume, Core::kClickAmount},
    {LeslieSpeaker::kBrake, Core::kBrake},
    {LeslieSpeaker::kModel, Core::kCabinetModel},
    {LeslieSpeaker::kHornSlowSpeed, Core::kHornSlowSpeed},
    {LeslieSpeaker::kHornFastSpeed, Core::kHornFastSpeed},
    {LeslieSpeaker::kHornAccel, Core::kHornAcceleration},
    {LeslieSpeaker::kDrumSlowSpeed, Core::kDrumSlowSpeed},
    {LeslieSpeaker::kDrumFastSpeed, Core::kDrumFastSpeed},
    {LeslieSpeaker::kDrumAccel, Core::kDrumAcceleration},
    {LeslieSpeaker::kHornDrumBalance, Core::kBalance},
    {LeslieSpeaker::kStereoSpread, Core::kStereoSpread},
    {LeslieSpeaker::kRotaryMix, Core::kEffectAmount},
    {LeslieSpeaker::kDrumRotorMode, Core::kDrumMode},
    {15, 15}, {16, 16}, {17, 17}, {18, 18}, {19, 19}, {20, 20}, {21, 21}, {22, 22},
    {23, 23}, {24, 24}, {25, 25}, {26, 26}, {27, 27}, {28, 28}, {29, 29}, {30, 30},
};

// The measured cabinets (models 3, 4, 5): the core's voicing values for parameters 15 .. 26,
// the two rotor gains and the make-up gain in dB.
struct MeasuredModel
{
    std::array<float, 12> voicing; // parameters 15 .. 26
    float drumGain, hornGain, mainGainDb;
    unsigned bandCount;
    struct Band
    {
        float cutoff, gainDb, q;
    };
    std::array<Band, 7> bands;
};

constexpr MeasuredModel kMeasured[3] = {
    {{812, 2.27f, 567, 2.73f, 1700, 2.45f, 11.7f, 180, 2.25f, 8, 2816, 2.05f},
     1.0f, 1.05f, -0.4f, 5,
     {{{300, 2.95f, 3.3f}, {1140, -4, 5}, {2430, -5, 12.5f}, {700, -3.5f, 3.9f}, {5600, -9.52f, 6.8f}, {}, {}}}},
    {{812, 2.2f, 600, 0.885f, 1700, 2.45f, 11.7f, 155, 2.25f, 6, 4037, 2},
     0.942f, 0.312f, 4.1f, 7,
     {{{230, 3, 2.7f}, {300, -3.1f, 4.3f}, {443, -3.1f, 3.5f}, {570, 3.57f, 5.8f}, {1680, 3.33f, 6.7f},
       {2200, 11.2f, 5.75f}, {4770, 10.5f, 8.8f}}}},
    {{888, 2.27f, 394, 2.01f, 1189, 1.69f, 0, 158, 2.75f, 5.58f, 2686, 1.86f},
     1.0f, 1.1f, 5.32f, 7,
     {{{260, -8, 2.78f}, {460, -12.5f, 10.6f}, {950, -7.38f, 9.5f}, {1040, -9.05f, 3.9f}, {1220, -6, 8.67f},
       {1450, 5.2f, 4.2f}, {2380, -15, 5.6f}}}},
};

ModuleParam Linear(unsigned index, float low, float high)
{
    return ModuleParam::WithMapping(kNames[index], kLinearMapping, false, low, high, 1.0f, 0.5f);
}

ModuleParam Stepped(unsigned index, unsigned count)
{
    return ModuleParam::Stepped(kNames[index], count, 0.0f, 1.0f);
}

ModuleParam Plain(unsigned index)
{
    return ModuleParam(kNames[index]);
}

float DbToGain(float db)
{
    return std::exp2(db * 0.1660964f);
}
} // namespace

int LeslieSpeaker::ModelIndex(float value)
{
    if (!(value == value))
        return 0;
    return static_cast<int>(std::clamp(value, 0.0f, static_cast<float>(kModelCount - 1)));
}

LeslieSpeaker::LeslieSpeaker(std::string name)
    : UnitModule(std::move(name), 2, 2, std::size_t{kParamCount}), mEq("ParamEq")
{
    AddParameter(Stepped(kSlowFast, 2));
    AddParameter(Linear(kClickVolume, 0.01f, 2.5f));
    AddParameter(Stepped(kBrake, 2));
    AddParameter(Stepped(kModel, kModelCount));
    AddParameter(Linear(kHornSlowSpeed, 0.1f, 2.0f));
    AddParameter(Linear(kHornFastSpeed, 2.0f, 8.0f));
    AddParameter(Plain(kHornAccel));
    AddParameter(Linear(kDrumSlowSpeed, 0.1f, 2.0f));
    AddParameter(Linear(kDrumFastSpeed, 2.0f, 8.0f));
    AddParameter(Plain(kDrumAccel));
    AddParameter(Plain(kHornDrumBalance));
    AddParameter(Plain(kStereoSpread));
    AddParameter(Plain(kRotaryMix));
    AddParameter(Stepped(kDrumRotorMode, 3));
    AddParameter(Plain(kDryWet));
    AddParameter(Linear(kHornCrossOvHPFreq, 20.0f, 10000.0f));
    AddParameter(Linear(kHornCrossOvHPQ, 0.0f, 40.0f));
    AddParameter(Linear(kDrumCrossOvLPFreq, 20.0f, 10000.0f));
    AddParameter(Linear(kDrumCrossOvLPQ, 0.0f, 40.0f));
    AddParameter(Linear(kTreblePeakFreq, 20.0f, 20000.0f));
    AddParameter(Linear(kTreblePeakQ, 0.0f, 40.0f));
    AddParameter(Linear(kTreblePeakGain, -40.0f, 40.0f));
    AddParameter(Linear(kBassPeakFreq, 20.0f, 20000.0f));
    AddParameter(Linear(kBassPeakQ, 0.0f, 40.0f));
    AddParameter(Linear(kBassPeakGain, -40.0f, 40.0f));
    AddParameter(Linear(kFinalLPFreq, 20.0f, 20000.0f));
    AddParameter(Linear(kFinalLPQ, 0.0f, 40.0f));
    AddParameter(Stepped(kTestModelUseComb, 2));
    AddParameter(Plain(kCombTypeClosed));
    AddParameter(Linear(kLinearGainDrum, 0.0f, 10.0f));
    AddParameter(Linear(kLinearGainHorn, 0.0f, 10.0f));
    AddParameter(Linear(kMainGaindB, -20.0f, 20.0f));

    mEq.SetParameterNormalized(ParamEq<8>::kStereo, 1.0f);
    for (unsigned b = 0; b < 8; ++b)
    {
        mEq.SetParameterValue(ParamEq<8>::ModeIndex(b), static_cast<float>(ParamEq<8>::kBell));
        const std::string band = std::to_string(b + 1);
        mEq.GetParam(ParamEq<8>::CutoffIndex(b)) =
            ModuleParam::WithMapping("Cutoff" + band, kLinearMapping, false, 20.0f, 10000.0f, 1.0f, 0.5f);
        mEq.GetParam(ParamEq<8>::GainIndex(b)) =
            ModuleParam::WithMapping("Gain" + band, kLinearMapping, false, -20.0f, 20.0f, 1.0f, 0.5f);
        mEq.GetParam(ParamEq<8>::QIndex(b)) =
            ModuleParam::WithMapping("Q" + band, kLinearMapping, false, 0.01f, 20.0f, 1.0f, 0.5f);
    }
    mEq.SetParamsChanged(true);

    mDryWetSmoother.mTime = 0.01;
    mBalanceSmoother.mTime = 0.25;
    mSpreadSmoother.mTime = 0.25f;
    mModelFade.mTime = 0.1f;
    mDryWetSmoother.UpdateCoefficients();
    mBalanceSmoother.UpdateCoefficients();
    mSpreadSmoother.UpdateCoefficients();
    mModelFade.UpdateCoefficients();
    mModelFade.JumpTo(0.0f);

    SetParamsChanged(true);
    SetParameterNormalized(kRotaryMix, 1.0f);
    SetParameterValue(kMainGaindB, 0.0f);
    SetParameterValue(kModel, 3.0f);
}

void LeslieSpeaker::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mBlockSize = maxBlockSize == 0 ? 0 : ((maxBlockSize - 1) & ~3u) + 4;
    const std::size_t size = 4 * static_cast<std::size_t>(mBlockSize);
    const bool shrink = mScratch.size() > size;
    mScratch.resize(size);
    if (shrink)
        mScratch.shrink_to_fit();
    std::fill(mScratch.begin(), mScratch.end(), 0.0f);
    mMono = mScratch.data();
    mWetLeft = mMono + mBlockSize;
    mWetRight = mWetLeft + mBlockSize;
    mRamp = mWetRight + mBlockSize;

    mCore.SetSampleRate(maxBlockSize, sampleRate);

    mBalanceSmoother.mSampleRate = sampleRate;
    mBalanceSmoother.mSamplesPerTick = std::max(maxBlockSize, 1u);
    mSpreadSmoother.mSampleRate = sampleRate;
    mSpreadSmoother.mSamplesPerTick = std::max(maxBlockSize, 1u);
    mDryWetSmoother.mSampleRate = sampleRate;
    mDryWetSmoother.mSamplesPerTick = 1;
    mModelFade.mSampleRate = sampleRate;
    mModelFade.mSamplesPerTick = 1;
    mBalanceSmoother.UpdateCoefficients();
    mSpreadSmoother.UpdateCoefficients();
    mDryWetSmoother.UpdateCoefficients();
    mModelFade.UpdateCoefficients();

    mEq.SetSampleRate(maxBlockSize, sampleRate);
    mEq.Reset(true);
    mEq.SetFirstBlock(true);
    mEq.SetParamsChanged(true);

    Reset(true);
    ApplyCoreParameters(true);
}

void LeslieSpeaker::Reset(bool)
{
    const float balance = GetParameterValue(kHornDrumBalance);
    mBalanceSmoother.JumpTo(balance);
    mCore.SetParameter(Core::kBalance, balance);
    const float spread = GetParameterValue(kStereoSpread);
    mSpreadSmoother.JumpTo(spread);
    mCore.SetParameter(Core::kStereoSpread, spread);
    mCore.ClearAudio();
    mEq.Reset(false);
    mEq.SetFirstBlock(true);
    mDryWetSmoother.JumpTo(GetParameterValue(kDryWet));
    mModelFade.JumpTo(1.0f);
}

void LeslieSpeaker::ApplyCoreParameters(bool all)
{
    for (const auto& [index, coreId] : kCoreIds)
    {
        if (!all && (index == kModel || !IsParamChanged(index)))
            continue;
        const float value = GetParameterValue(index);
        if (index == kHornDrumBalance)
            mBalanceSmoother.SetTarget(value);
        else if (index == kStereoSpread)
            mSpreadSmoother.SetTarget(value);
        else if (index == kModel)
            mCore.SetParameter(coreId, static_cast<float>(ModelIndex(value)));
        else
            mCore.SetParameter(coreId, value);
    }
    // Both glide at block rate and reach the core once per block.
    if (mBalanceSmoother.mCurrent != mBalanceSmoother.mTarget)
        mCore.SetParameter(Core::kBalance, mBalanceSmoother.Tick());
    if (mSpreadSmoother.mCurrent != mSpreadSmoother.mTarget)
        mCore.SetParameter(Core::kStereoSpread, mSpreadSmoother.Tick());
}

void LeslieSpeaker::ApplyModel(int model)
{
    if (model < kFirstMeasuredModel)
    {
        mEqEnabled = false;
        SetParameterValue(kMainGaindB, 0.0f);
        SetParameterValue(kLinearGainDrum, 1.0f);
        SetParameterValue(kLinearGainHorn, 1.0f);
        return;
    }
    const MeasuredModel& row = kMeasured[model - kFirstMeasuredModel];
    mEqEnabled = true;
    for (unsigned k = 0; k < row.voicing.size(); ++k)
        SetParameterValue(kHornCrossOvHPFreq + k, row.voicing[k]);
    SetParameterNormalized(kTestModelUseComb, 0.0f);
    SetParameterValue(kLinearGainDrum, row.drumGain);
    SetParameterValue(kLinearGainHorn, row.hornGain);
    SetParameterValue(kMainGaindB, row.mainGainDb);
    for (unsigned b = 0; b < row.bandCount; ++b)
    {
        mEq.SetParameterValue(ParamEq<8>::GainIndex(b), row.bands[b].gainDb);
        mEq.SetParameterValue(ParamEq<8>::CutoffIndex(b), row.bands[b].cutoff);
        mEq.SetParameterValue(ParamEq<8>::QIndex(b), row.bands[b].q);
    }
    for (unsigned b = 0; b < 8; ++b)
        mEq.SetParameterNormalized(ParamEq<8>::OnIndex(b), b < row.bandCount ? 1.0f : 0.0f);
}

bool LeslieSpeaker::UpdateParameters(const ModuleProcessContext&)
{
    // A model switch waits until the wet signal has faded out, unless nothing sounds yet.
    if (IsParamChanged(kModel))
        mModelFade.SetTarget(0.0f);
    const bool faded = mModelFade.mCurrent == 0.0f && mModelFade.mTarget == 0.0f;
    const bool switchNow = faded || IsFirstBlock();
    if (switchNow)
    {
        mModelFade.SetTarget(1.0f);
        ApplyModel(ModelIndex(GetParameterValue(kModel)));
    }
    if (IsParamChanged(kMainGaindB))
        mMainGain = DbToGain(GetParameterValue(kMainGaindB));
    if (IsFirstBlock())
        mAppliedMainGain = mMainGain;
    if (IsParamChanged(kDryWet))
        mDryWetSmoother.SetTarget(GetParameterNormalized(kDryWet));
    ApplyCoreParameters(switchNow);
    return true;
}

bool LeslieSpeaker::Process(const ModuleProcessContext& context)
{
    const unsigned n = std::min(context.mFrameCount, mBlockSize);
    if (n == 0 || context.mInputs == nullptr || context.mInputCount == 0 || context.mInputs[0] == nullptr)
        return true;
    const float* in0 = context.mInputs[0];
    // A mono source feeds both sides.
    const float* in1 = (context.mInputCount > 1 && context.mInputs[1] != nullptr) ? context.mInputs[1] : in0;

    for (unsigned i = 0; i < n; ++i)
        mMono[i] = in0[i] + in1[i];
    mCore.Process(n, mMono, mWetLeft, mWetRight);

    if (mEqEnabled)
    {
        float* wet[2] = {mWetLeft, mWetRight};
        const float* wetIn[2] = {mWetLeft, mWetRight};
        ModuleProcessContext eqContext = context;
        eqContext.mInputs = wetIn;
        eqContext.mOutputs = wet;
        eqContext.mInputCount = 2;
        eqContext.mOutputCount = 2;
        eqContext.mFrameCount = n;
        RunModuleBlock(mEq, eqContext);
    }

    // The make-up gain of the voicing; a change ramps across the block.
    const float g0 = mAppliedMainGain;
    const float g1 = mMainGain;
    if (g0 == g1)
    {
        for (unsigned i = 0; i < n; ++i)
        {
            mWetLeft[i] *= g1;
            mWetRight[i] *= g1;
        }
    }
    else
    {
        const float step = (g1 - g0) / static_cast<float>(n);
        for (unsigned i = 0; i < n; ++i)
        {
            const float g = g0 + step * static_cast<float>(i + 1);
            mWetLeft[i] *= g;
            mWetRight[i] *= g;
        }
        mAppliedMainGain = g1;
    }

    if (mModelFade.mCurrent != mModelFade.mTarget || mModelFade.mTarget != 1.0f)
    {
        mModelFade.ProcessBlock(mRamp, n);
        for (unsigned i = 0; i < n; ++i)
        {
            mWetLeft[i] *= mRamp[i];
            mWetRight[i] *= mRamp[i];
        }
    }

    mDryWetSmoother.TickBlock(mRamp, n);

    float* out0 = context.mOutputCount > 0 && context.mOutputs != nullptr ? context.mOutputs[0] : nullptr;
    float* out1 = context.mOutputCount > 1 && context.mOutputs != nullptr ? context.mOutputs[1] : nullptr;
    // Outputs may alias the inputs: each sample reads its input before writing.
    for (unsigned i = 0; i < n; ++i)
    {
        const float l = in0[i];
        const float r = in1[i];
        if (out0 != nullptr)
            out0[i] = l + (mWetLeft[i] - l) * mRamp[i];
        if (out1 != nullptr)
            out1[i] = r + (mWetRight[i] - r) * mRamp[i];
    }
    return true;
}

} // namespace Quorvel::dsp
