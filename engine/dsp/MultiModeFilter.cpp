#include "engine/dsp/MultiModeFilter.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Quorvel::dsp {

namespace {

constexpr float kLog2Of10Over20 = 0.1660964f; // 2^(dB * this) = 10^(dB / 20)

float DbToGain(float dB)
{
    return std::exp2(dB * kLog2Of10Over20);
}

// Saturation allowed, by internal mode 0..18 (19 and 20 always allow it).
constexpr bool kSaturationAllowed[19] = {false, true,  true,  true,  false, true,  true,  true,  false, true,
                                         true,  true,  false, false, false, false, false, false, false};

float DriveGainFor(int mode)
{
    switch (mode)
    {
    case 9:
        return 2.0f;
    case 10:
        return 4.0f;
    case 11:
        return 10.0f;
    default:
        return 1.0f;
    }
}

constexpr float kQBreakpoints[6] = {0.5f, 1.25f, 2.5f, 5.0f, 10.0f, 15.0f};
// Level compensation in dB at the Q breakpoints, rows by stage count.
constexpr float kLowHighPassCompensation[3][6] = {
    {0.0f, -1.0f, -2.0f, -3.0f, -5.0f, -6.0f},
    {0.0f, -1.5f, -3.0f, -11.0f, -22.0f, -28.0f},
    {0.0f, -3.0f, -10.0f, -22.0f, -36.0f, -48.0f},
};
constexpr float kBandPassCompensation[3][6] = {
    {6.0f, 4.0f, 2.0f, -2.0f, -6.0f, -8.0f},
    {12.0f, 6.0f, 0.0f, -12.0f, -22.0f, -24.0f},
    {20.0f, 10.0f, -3.0f, -18.0f, -36.0f, -48.0f},
};
// Drive compensation in dB, indexed by 2Q - 1.
constexpr float kDriveCompensation[31] = {
    -31.0f,     -23.72727f, -16.45455f, -14.02865f, -12.81447f, -11.60029f, -10.38611f, -9.67724f,
    -9.20398f,  -8.73071f,  -8.25745f,  -7.86912f,  -7.58209f,  -7.29506f,  -7.00804f,  -6.72101f,
    -6.43398f,  -6.14696f,  -6.0f,      -6.0f,      -6.0f,      -6.0f,      -6.0f,      -6.0f,
    -6.0f,      -6.0f,      -6.0f,      -6.0f,      -6.0f,      -6.0f,      -6.0f,
};

// Odd saturator, a close approximation of tanh (S(1) = 0.76159416).
inline float Saturate(float u)
{
    const float a = std::fabs(u);
    const float sign = u < 0.0f ? -1.0f : 1.0f;
    if (a <= 1.0f)
        return u - sign * u * u * (0.13519187f + 0.10321397f * a);
    if (a <= 2.0f)
        return sign * (((0.08575832f * a - 0.5605742f) * a + 1.2838478f) * a - 0.04743774f);
    return sign * (a - 1.5091578f) / (a - 1.4908422f);
}

bool IsCombMode(int mode)
{
    return mode == 19 || mode == 20;
}

// One state-variable stage: updates the stage's two integrator states from its input and returns
// the mode's mix of input, band-pass and low-pass. T is a float, or a vector that steps both
// channels at once (ChannelPair); with Saturating the states pass through the saturator. Always
// inlined, so that a caller compiled for a wider path compiles it for that path too.
template <bool Saturating = false, typename T>
__attribute__((always_inline)) inline T StateVariableStage(T x, T& ic1, T& ic2, float a1, float a2, float a3,
                                                           float m0, float m1, float m2)
{
    const T d = x - ic2;
    const T bp = a1 * ic1 + a2 * d;
    const T lp = ic2 + a2 * ic1 + a3 * d;
    if constexpr (Saturating)
    {
        ic1 = Saturate(2.0f * bp - ic1);
        ic2 = Saturate(2.0f * lp - ic2);
    }
    else
    {
        ic1 = 2.0f * bp - ic1;
        ic2 = 2.0f * lp - ic2;
    }
    return m0 * x + m1 * bp + m2 * lp;
}

} // namespace

MultiModeFilter::MultiModeFilter(std::string name) : UnitModule(std::move(name), 7, 2, std::size_t{NumParams})
{
    AddParameter(ModuleParam("Stereo"));
    AddParameter(ModuleParam::Stepped("Mode", kInternalModeCount, 0.0f, 1.0f));
    AddParameter(ModuleParam::WithMapping("Freq", 4, false, 20.0f, 20000.0f, 6.0f, 0.5f));
    AddParameter(ModuleParam::WithMapping("CombFreq", 4, false, 20.0f, 2000.0f, 6.0f, 0.5f));
    AddParameter(ModuleParam::WithMapping("Q", 4, false, 0.5f, 15.0f, 5.0f, 0.5f));
    AddParameter(ModuleParam::WithMapping("Gain", 1, false, -15.0f, 15.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam("FMAmount"));
    AddParameter(ModuleParam("ConfBypassOnOpen"));
    AddParameter(ModuleParam("ConfFadeOnModeChange"));
    AddParameter(ModuleParam("ConfGainCompensationOn"));
    AddParameter(ModuleParam("BassComp"));
    AddParameter(ModuleParam::Stepped("ConfFMAudioRate", 2, 0.0f, 1.0f));

    mModes.resize(kInternalModeCount);
    for (int i = 0; i < kInternalModeCount; ++i)
    {
        mModes[i] = i;
        mModePosition[i] = static_cast<float>(i);
    }

    SetParameterValue(kStereo, 0.0f);
    SetParameterValue(kMode, 0.0f);
    SetParameterValue(kFreq, 20000.0f);
    SetParameterValue(kCombFreq, 2000.0f);
    SetParameterValue(kQ, 0.70710677f);
    SetParameterValue(kGain, 0.0f);
    SetParameterValue(kFMAmount, 0.0f);
    SetParameterValue(kConfBypassOnOpen, 0.0f);
    SetParameterValue(kConfFadeOnModeChange, 0.0f);
    SetParameterValue(kConfGainCompensationOn, 1.0f);
    SetParameterValue(kBassComp, 0.0f);
    SetParameterValue(kConfFMAudioRate, 0.0f);

    mCutoffSmoother.mTime = 0.004;
    mPeakGainSmoother.mTime = 0.004;
    mQSmoother.mTime = 0.1;
    mCombSmoother.mTime = 0.03f;
    mOutputGainSmoother.mTime = 0.01;
    mDriveSmoother.mTime = 0.01;
}

void MultiModeFilter::SetAvailableModes(const std::vector<int>& modes)
{
    if (mPrepared)
        return;
    // "Mode" indexes the list on the audio thread: a list it cannot index is refused here.
    if (modes.empty())
        QUORVEL_THROW("MultiModeFilter::SetAvailableModes: the mode list is empty");
    for (int mode : modes)
        if (mode < 0 || mode >= kInternalModeCount)
            QUORVEL_THROW("MultiModeFilter::SetAvailableModes: no internal mode " + std::to_string(mode));

    mModes = modes;
    mModePosition.fill(-1.0f);
    for (std::size_t i = 0; i < mModes.size(); ++i)
        mModePosition[static_cast<std::size_t>(mModes[i])] = static_cast<float>(i);
    GetParam(kMode) = ModuleParam::Stepped("Mode", static_cast<unsigned>(mModes.size()), 0.0f, 1.0f);
}

float MultiModeFilter::GetModePosition(int internalMode) const
{
    if (internalMode < 0 || internalMode >= kInternalModeCount)
        return -1.0f;
    return mModePosition[static_cast<std::size_t>(internalMode)];
}

void MultiModeFilter::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mSampleRate = sampleRate;
    mInvSampleRate = 1.0f / sampleRate;
    mInvMaxBlockSize = 1.0f / static_cast<float>(std::max(maxBlockSize, 1u));

    const std::size_t quarter = std::max<std::size_t>((maxBlockSize + 3u) & ~3u, 4u);
    mWork.assign(4 * quarter, 0.0f);
    mWork.shrink_to_fit();
    mCombDelay = mWork.data();
    mOutputGain = mCombDelay + quarter;
    mDriveBuffer = mOutputGain + quarter;
    mFMCutoff = mDriveBuffer + quarter;

    if (std::any_of(mModes.begin(), mModes.end(), IsCombMode))
    {
        // Room for the longest comb delay, at the "CombFreq" minimum of 20 Hz.
        const int32_t length = static_cast<int32_t>(sampleRate / 20.0f) + 5;
        for (auto& line : mCombLines)
        {
            line.Resize(length);
            line.Reset();
        }
    }

    ModuleParam& freq = GetParam(kFreq);
    mFreqMin = freq.GetLow();
    mFreqMax = freq.GetHigh();
    mFadeStep = 1.0f / (static_cast<float>(kFadeBlocks) * static_cast<float>(maxBlockSize) - 1.0f);

    for (SmootherLPF* s : {&mCutoffSmoother, &mPeakGainSmoother, &mQSmoother})
    {
        s->mSampleRate = sampleRate;
        s->mSamplesPerTick = maxBlockSize; // advanced once per block
        s->UpdateCoefficients();
    }
    mCombSmoother.mSampleRate = sampleRate;
    mCombSmoother.mSamplesPerTick = 1;
    mCombSmoother.mRange = sampleRate / 20.0f - sampleRate / 2000.0f;
    mCombSmoother.UpdateCoefficients();
    for (SmootherInterpLPF* s : {&mOutputGainSmoother, &mDriveSmoother})
    {
        s->mSampleRate = sampleRate;
        s->mSamplesPerTick = 1;
        s->mRampLength = std::max(maxBlockSize, 1u);
        s->UpdateCoefficients();
    }

    mPrepared = true;
    mAudioRateFM = GetParameterValue(kConfFMAudioRate) > 0.5f;
}

void MultiModeFilter::Reset(bool hard)
{
    (void)hard;
    mGainCompensation = GetParameterNormalized(kConfGainCompensationOn) > 0.5f;
    mFadeState = 0;
    mFadeCounter = 0;
}

int MultiModeFilter::ModeFromList()
{
    // A plain value set outside the steps still selects an entry of the list.
    const float position = GetParameterValue(kMode);
    const int last = static_cast<int>(mModes.size()) - 1;
    const int index = std::clamp(static_cast<int>(position), 0, last);
    return mModes[static_cast<std::size_t>(index)];
}

float MultiModeFilter::ResonanceFrom(const ModuleProcessContext& context)
{
    float r = GetParameterNormalized(kQ);
    if (IsInputActive(context, kInputQMod))
        r += context.mInputs[kInputQMod][0];
    return std::clamp(r, 0.0f, 1.0f);
}

void MultiModeFilter::ClearTopologyState(const ModuleProcessContext& context)
{
    switch (mTopology)
    {
    case kComb:
    {
        const float delay = mSampleRate / GetParam(kCombFreq).GetModulatedValue(context, kInputFreqMod);
        mCombSmoother.SetCurrentAndTarget(delay, delay);
        for (auto& line : mCombLines)
            line.Reset();
        break;
    }
    case kStateVariable:
        for (int s = 0; s < 3; ++s)
            for (int c = 0; c < 2; ++c)
                mIc1[s][c] = mIc2[s][c] = 0.0f;
        break;
    default:
        mSection1.state[0] = mSection1.state[1] = 0.0f;
        mSection2.state[0] = mSection2.state[1] = 0.0f;
        break;
    }
}

void MultiModeFilter::FullSetUp(const ModuleProcessContext& context)
{
    mMode = ModeFromList();
    mBassComp = GetParameterNormalized(kBassComp) > 0.5f;
    mSaturation = mBassComp && (mMode > 18 || kSaturationAllowed[mMode]);
    mDriveGain = DriveGainFor(mMode);

    if (mMode == 0 || mMode == 4 || mMode == 8)
        mTopology = kFirstOrder; // keeps the stage count
    else if (IsCombMode(mMode))
        mTopology = kComb;
    else
    {
        mTopology = kStateVariable;
        if (mMode == 18)
            mStages = 1;
        else if (mMode >= 12)
            mStages = (mMode - 12) % 3 + 1; // all-pass 12..14, notch 15..17
        else
            mStages = (mMode - 1) % 4 + 1;  // low-pass 1..3, high-pass 5..7, band-pass 9..11
    }

    ModuleParam& q = GetParam(kQ);
    mQ = q.GetModulatedValue(context, kInputQMod);
    mK = 1.0f / mQ;
    mResonance = ResonanceFrom(context);
    mCutoff = GetParam(kFreq).GetModulatedValue(context, kInputFreqMod);
    mPeakGain = DbToGain(GetParam(kGain).GetModulatedValue(context, kInputGainMod));

    ClearTopologyState(context);
    ComputeCoefficients();
    SnapSmoothers(context);
}

void MultiModeFilter::SnapSmoothers(const ModuleProcessContext& context)
{
    mQSmoother.JumpTo(GetParam(kQ).GetModulatedValue(context, kInputQMod));
    mCutoffSmoother.JumpTo(mCutoff);
    mPeakGainSmoother.JumpTo(GetParam(kGain).GetModulatedValue(context, kInputGainMod));
    const float delay = mSampleRate / GetParam(kCombFreq).GetModulatedValue(context, kInputFreqMod);
    mCombSmoother.SetCurrentAndTarget(delay, delay);
    mOutputGainSmoother.JumpTo(OutputCompensation());
    if (mSaturation)
        mDriveSmoother.JumpTo(DriveCompensation());
}

void MultiModeFilter::ComputeCoefficients()
{
    // Keep the tangent finite below the engine's minimum rate, where 20 kHz passes Nyquist.
    const float fc = std::min(mCutoff, 0.49f * mSampleRate);
    switch (mTopology)
    {
    case kComb:
        mCombGain = 0.99f * mResonance;
        break;
    case kStateVariable:
    {
        mA1 = mA1Target;
        mA2 = mA2Target;
        mA3 = mA3Target;
        mM1 = mM1Target;
        const float t = std::tan(std::numbers::pi_v<float> * fc * mInvSampleRate);
        const float a1 = 1.0f / (1.0f + t * (t + mK));
        const float a2 = t * a1;
        const float a3 = t * a2;
        float m1 = 0.0f;
        if (mMode <= 3)
        {
            mM0 = 0.0f;
            m1 = 0.0f;
            mM2 = 1.0f;
        }
        else if (mMode <= 7)
        {
            mM0 = 1.0f;
            m1 = -mK;
            mM2 = -1.0f;
        }
        else if (mMode <= 11)
        {
            mM0 = 0.0f;
            m1 = 1.0f;
            mM2 = 0.0f;
        }
        else if (mMode <= 14)
        {
            mM0 = 1.0f;
            m1 = -2.0f * mK;
            mM2 = 0.0f;
        }
        else if (mMode <= 17)
        {
            mM0 = 1.0f;
            m1 = -mK;
            mM2 = 0.0f;
        }
        else
        {
            mM0 = 1.0f;
            m1 = (mPeakGain - 1.0f) * mK;
            mM2 = 0.0f;
        }
        mA1Inc = (a1 - mA1Target) * mInvMaxBlockSize;
        mA2Inc = (a2 - mA2Target) * mInvMaxBlockSize;
        mA3Inc = (a3 - mA3Target) * mInvMaxBlockSize;
        mM1Inc = (m1 - mM1Target) * mInvMaxBlockSize;
        mA1Target = a1;
        mA2Target = a2;
        mA3Target = a3;
        mM1Target = m1;
        break;
    }
    default:
    {
        const float w = std::numbers::pi_v<float> * fc;
        if (mMode == 0 || mMode == 8)
        {
            const float t = std::tan(w * mInvSampleRate);
            const float b = 1.0f / (1.0f / t + 1.0f);
            mSection1.b0 = b;
            mSection1.b1 = b;
            mSection1.a1 = b * (1.0f - 1.0f / t);
        }
        if (mMode == 4 || mMode == 8)
        {
            const float K = mSampleRate / w; // no pre-warping here
            const float f = 1.0f / (K + 1.0f);
            const float h = K * f;
            FirstOrderSection& s = mMode == 4 ? mSection1 : mSection2;
            s.b0 = h;
            s.b1 = -h;
            s.a1 = mMode == 4 ? f - h : 0.5f * (f - h);
        }
        break;
    }
    }
}

float MultiModeFilter::OutputCompensation() const
{
    if (!mGainCompensation || mTopology == kFirstOrder)
        return 1.0f;
    if ((mMode >= 12 && mMode <= 18) || mMode == 20)
        return 1.0f;
    if (mMode == 19)
    {
        const float g = mCombGain;
        return 1.00086f - 0.5438554f * g + 1.296221f * g * g - 1.560468f * g * g * g;
    }
    if (mBassComp)
        return 1.0f;
    const auto& table = mMode >= 9 ? kBandPassCompensation : kLowHighPassCompensation;
    const float* row = table[std::clamp(mStages, 1, 3) - 1];
    int segment = 1;
    while (segment < 5 && mQ > kQBreakpoints[segment])
        ++segment;
    const float lo = kQBreakpoints[segment - 1];
    const float hi = kQBreakpoints[segment];
    const float t = std::clamp((mQ - lo) / (hi - lo), 0.0f, 1.0f);
    const float dB = row[segment - 1] + (row[segment] - row[segment - 1]) * t;
    return DbToGain(dB);
}

float MultiModeFilter::DriveCompensation() const
{
    const float u = std::clamp(2.0f * mQ - 1.0f, 0.0f, 29.999f);
    const int i = static_cast<int>(u);
    const float dB = kDriveCompensation[i] + (kDriveCompensation[i + 1] - kDriveCompensation[i]) * (u - i);
    return DbToGain(dB);
}

bool MultiModeFilter::UpdateParameters(const ModuleProcessContext& context)
{
    const unsigned frames = context.mFrameCount;
    if (IsParamChanged(kConfBypassOnOpen))
        mBypassOnOpen = GetParameterNormalized(kConfBypassOnOpen) > 0.5f;
    if (IsParamChanged(kConfGainCompensationOn))
        mGainCompensation = GetParameterNormalized(kConfGainCompensationOn) > 0.5f;
    if (IsParamChanged(kConfFadeOnModeChange))
        mFadeOnModeChange = GetParameterNormalized(kConfFadeOnModeChange) > 0.5f;
    if (IsParamChanged(kStereo))
        mStereo = GetParameterNormalized(kStereo) > 0.5f;

    if (IsFirstBlock())
    {
        FullSetUp(context);
    }
    else
    {
        // With fading on, a mode change fades out over 25 blocks, is set up at the first update
        // of the fade-in (counter 0, state 2) and fades in; a change that arrives meanwhile is
        // caught when the fade-in ends. A "BassComp" change always fades.
        bool modeChanged = IsParamChanged(kMode);
        if (mFadeOnModeChange)
        {
            if (mFadeState == 2)
                modeChanged = mFadeCounter == 0;
            else if (mFadeState == 1)
                modeChanged = false;
            else
            {
                if (IsParamChanged(kMode) || (mFadeCounter == 0 && mMode != ModeFromList()))
                    StartFadeOut();
                modeChanged = false;
            }
        }
        bool setUp = false;
        if (mFadeState == 2)
            setUp = modeChanged || mFadeCounter == 0;
        else if (mFadeState == 1)
            setUp = modeChanged;
        else
        {
            if (IsParamChanged(kBassComp) ||
                (mFadeCounter == 0 && mBassComp != (GetParameterNormalized(kBassComp) > 0.5f)))
                StartFadeOut();
            setUp = modeChanged;
        }
        if (setUp)
            FullSetUp(context);
    }

    if (IsParamChanged(kConfFMAudioRate))
        mAudioRateFM = GetParameterValue(kConfFMAudioRate) > 0.5f;

    // A missing or inactive FM source means no frequency modulation.
    const bool fmSource = IsInputActive(context, kInputFMSource);
    if (mTopology != kComb)
    {
        mFMAmount = GetParam(kFMAmount).GetModulatedValue(context, kInputFMAmountMod);
        float f = GetParam(kFreq).GetModulatedValue(context, kInputFreqMod);
        if (!mAudioRateFM && mFMAmount > 0.0f && fmSource)
            f = std::clamp(std::exp2(mFMAmount * 10.0f * context.mInputs[kInputFMSource][0]) * f, mFreqMin, mFreqMax);
        mCutoffSmoother.SetTarget(f);
        mCutoff = mCutoffSmoother.Tick();
        if (mTopology == kStateVariable)
        {
            mQSmoother.SetTarget(GetParam(kQ).GetModulatedValue(context, kInputQMod));
            mQ = mQSmoother.Tick();
            mK = 1.0f / mQ;
            if (mMode == 18)
            {
                mPeakGainSmoother.SetTarget(GetParam(kGain).GetModulatedValue(context, kInputGainMod));
                mPeakGain = DbToGain(mPeakGainSmoother.Tick());
            }
        }
    }
    else
    {
        mCombSmoother.SetTarget(mSampleRate / GetParam(kCombFreq).GetModulatedValue(context, kInputFreqMod));
        mCombSmoother.ProcessBlock(mCombDelay, frames);
        mResonance = ResonanceFrom(context);
    }

    mPerSampleFM = mTopology != kComb && mFMAmount > 0.0f && mAudioRateFM && fmSource;
    if (mPerSampleFM)
    {
        const float* fm = context.mInputs[kInputFMSource];
        const float depth = 10.0f * mFMAmount;
        for (unsigned i = 0; i < frames; ++i)
            mFMCutoff[i] = std::clamp(std::exp2(fm[i] * depth) * mCutoff, mFreqMin, mFreqMax);
    }
    else
    {
        ComputeCoefficients();
    }

    const float compensation = OutputCompensation();
    if (static_cast<double>(compensation) != mOutputGainSmoother.mTarget)
        mOutputGainSmoother.SetTarget(compensation);
    mOutputGainSmoother.ProcessBlock(mOutputGain, frames);

    const bool wasBypassed = mBypassed;
    mBypassed = mBypassOnOpen && !IsInputActive(context, kInputFreqMod) &&
                ((mMode <= 3 && mCutoff == mFreqMax) || (mMode >= 4 && mMode <= 7 && mCutoff == mFreqMin));
    if (wasBypassed && !mBypassed)
        ClearTopologyState(context);

    if (mSaturation)
    {
        mDriveSmoother.SetTarget(DriveCompensation());
        mDriveSmoother.ProcessBlock(mDriveBuffer, frames);
    }
    return true;
}

template <int Channels>
void MultiModeFilter::ProcessFirstOrder(const float* const* in, float* const* out, unsigned frames)
{
    const bool bandPass = mMode == 8;
    for (unsigned i = 0; i < frames; ++i)
    {
        if (mPerSampleFM)
        {
            mCutoff = mFMCutoff[i];
            ComputeCoefficients();
        }
        for (int c = 0; c < Channels; ++c)
        {
            const float x = in[c][i];
            float y = mSection1.b0 * x + mSection1.state[c];
            mSection1.state[c] = mSection1.b1 * x - mSection1.a1 * y;
            if (bandPass)
            {
                // Second section fed with the doubled low-pass output.
                const float x2 = 2.0f * y;
                y = mSection2.b0 * x2 + mSection2.state[c];
                mSection2.state[c] = mSection2.b1 * x2 - mSection2.a1 * y;
            }
            out[c][i] = y;
        }
    }
}

namespace {

// Both channels' frames and states in the first two lanes of one vector (GCC vector extension):
// one vector operation steps both channels, each lane exactly as the float form would.
using ChannelPair = float __attribute__((vector_size(16)));

// The state-variable stages' coefficients as they ramp through a block, and their states.
struct StateVariablePass
{
    float a1, a2, a3, m1;             // ramped per frame by the increments
    float a1Inc, a2Inc, a3Inc, m1Inc;
    float m0, m2;
    ChannelPair ic1[3], ic2[3];
};

// The stereo, non-saturating stages with coefficients that only ramp (no per-frame FM), in
// registers: the float form keeps its states in the filter object, where each frame's output
// stores may alias them and every step goes through memory. Always inlined, as the stage is.
template <int Stages>
__attribute__((always_inline)) inline void StateVariablePairs(StateVariablePass& p, const float* inL,
                                                              const float* inR, float* outL, float* outR,
                                                              const float* gains, unsigned frames)
{
    float a1 = p.a1, a2 = p.a2, a3 = p.a3, m1 = p.m1;
    const float m0 = p.m0, m2 = p.m2;
    ChannelPair ic1[Stages], ic2[Stages];
    for (int s = 0; s < Stages; ++s)
        ic1[s] = p.ic1[s], ic2[s] = p.ic2[s];
    for (unsigned i = 0; i < frames; ++i)
    {
        a1 += p.a1Inc;
        a2 += p.a2Inc;
        a3 += p.a3Inc;
        m1 += p.m1Inc;
        ChannelPair x{inL[i], inR[i], 0.0f, 0.0f};
        for (int s = 0; s < Stages; ++s)
            x = StateVariableStage(x, ic1[s], ic2[s], a1, a2, a3, m0, m1, m2);
        const ChannelPair y = x * gains[i];
        outL[i] = y[0];
        outR[i] = y[1];
    }
    p.a1 = a1, p.a2 = a2, p.a3 = a3, p.m1 = m1;
    for (int s = 0; s < Stages; ++s)
        p.ic1[s] = ic1[s], p.ic2[s] = ic2[s];
}

#define HARLOWE_STAGE_CASES()                                                                                          \
    switch (stages)                                                                                                    \
    {                                                                                                                  \
    case 1: return StateVariablePairs<1>(p, inL, inR, outL, outR, gains, frames);                                      \
    case 2: return StateVariablePairs<2>(p, inL, inR, outL, outR, gains, frames);                                      \
    default: return StateVariablePairs<3>(p, inL, inR, outL, outR, gains, frames);                                     \
    }

void StateVariablePairsSse2(StateVariablePass& p, int stages, const float* inL, const float* inR, float* outL,
                            float* outR, const float* gains, unsigned frames)
{
    HARLOWE_STAGE_CASES()
}

// The same with products and sums fused: each recursion's step is shorter.
__attribute__((target("avx2,fma"))) void StateVariablePairsAvx2(StateVariablePass& p, int stages, const float* inL,
                                                                const float* inR, float* outL, float* outR,
                                                                const float* gains, unsigned frames)
{
    HARLOWE_STAGE_CASES()
}

#undef HARLOWE_STAGE_CASES

} // namespace

void MultiModeFilter::ProcessStateVariablePairs(const float* const* in, float* const* out, unsigned frames)
{
    StateVariablePass p{mA1, mA2, mA3, mM1, mA1Inc, mA2Inc, mA3Inc, mM1Inc, mM0, mM2, {}, {}};
    const int stages = std::clamp(mStages, 1, 3);
    for (int s = 0; s < stages; ++s)
    {
        p.ic1[s] = ChannelPair{mIc1[s][0], mIc1[s][1], 0.0f, 0.0f};
        p.ic2[s] = ChannelPair{mIc2[s][0], mIc2[s][1], 0.0f, 0.0f};
    }
    (mWidePath ? StateVariablePairsAvx2 : StateVariablePairsSse2)(p, stages, in[0], in[1], out[0], out[1],
                                                                  mOutputGain, frames);
    mA1 = p.a1, mA2 = p.a2, mA3 = p.a3, mM1 = p.m1;
    for (int s = 0; s < stages; ++s)
    {
        mIc1[s][0] = p.ic1[s][0], mIc1[s][1] = p.ic1[s][1];
        mIc2[s][0] = p.ic2[s][0], mIc2[s][1] = p.ic2[s][1];
    }
}

template <int Channels, bool Saturating>
void MultiModeFilter::ProcessStateVariable(const float* const* in, float* const* out, unsigned frames)
{
    const int stages = std::clamp(mStages, 1, 3);
    for (unsigned i = 0; i < frames; ++i)
    {
        if (mPerSampleFM)
        {
            mCutoff = mFMCutoff[i];
            ComputeCoefficients();
        }
        mA1 += mA1Inc;
        mA2 += mA2Inc;
        mA3 += mA3Inc;
        mM1 += mM1Inc;
        const float gain = mOutputGain[i];
        for (int c = 0; c < Channels; ++c)
        {
            float x = in[c][i];
            if constexpr (Saturating)
                x *= mDriveGain * mDriveBuffer[i];
            for (int s = 0; s < stages; ++s)
                x = StateVariableStage<Saturating>(x, mIc1[s][c], mIc2[s][c], mA1, mA2, mA3, mM0, mM1, mM2);
            if constexpr (Saturating)
                out[c][i] = x * gain / mDriveBuffer[i];
            else
                out[c][i] = x * gain;
        }
    }
}

template <int Channels>
void MultiModeFilter::ProcessComb(const float* const* in, float* const* out, unsigned frames)
{
    const float g = mCombGain;
    const bool feedback = mMode == 19;
    for (unsigned i = 0; i < frames; ++i)
    {
        const int32_t delay = static_cast<int32_t>(mCombDelay[i]);
        for (int c = 0; c < Channels; ++c)
        {
            const float x = in[c][i];
            const float r = mCombLines[c].Read(delay);
            if (feedback)
            {
                const float y = x + g * r;
                mCombLines[c].Write(y);
                out[c][i] = y * mOutputGain[i];
            }
            else
            {
                mCombLines[c].Write(x);
                out[c][i] = x + g * r;
            }
        }
    }
}

void MultiModeFilter::StartFadeOut()
{
    // The counter stands at 1 between fades; a fade-out that started there would open with a
    // step of one block's worth of gain and last 24 blocks instead of 25.
    mFadeState = 1;
    mFadeCounter = 0;
}

void MultiModeFilter::ApplyFade(float* const* outputs, int channels, unsigned frames)
{
    if (mFadeState == 0)
    {
        mFadeCounter = 1;
        return;
    }
    const float base = static_cast<float>(frames) * static_cast<float>(mFadeCounter);
    for (int c = 0; c < channels; ++c)
    {
        float* out = outputs[c];
        for (unsigned i = 0; i < frames; ++i)
        {
            const float ramp = (static_cast<float>(i) + base) * mFadeStep;
            out[i] *= mFadeState == 1 ? 1.0f - ramp : ramp;
        }
    }
    if (++mFadeCounter >= kFadeBlocks)
    {
        mFadeCounter = 0;
        mFadeState = mFadeState == 1 ? 2 : 0;
    }
}

bool MultiModeFilter::Process(const ModuleProcessContext& context)
{
    const unsigned frames = context.mFrameCount;
    if (context.mInputs == nullptr || context.mOutputs == nullptr || context.mInputs[kInputLeft] == nullptr ||
        context.mOutputs[0] == nullptr)
        return true;
    const int channels = (mStereo && context.mOutputs[1] != nullptr) ? 2 : 1;
    const float* in[2] = {context.mInputs[kInputLeft], context.mInputs[kInputLeft]};
    if (channels == 2 && context.mInputCount > kInputRight && context.mInputs[kInputRight] != nullptr)
        in[1] = context.mInputs[kInputRight];
    float* out[2] = {context.mOutputs[0], channels == 2 ? context.mOutputs[1] : nullptr};

    if (mBypassed)
    {
        for (int c = 0; c < channels; ++c)
            if (out[c] != in[c])
                std::copy(in[c], in[c] + frames, out[c]);
    }
    else if (mTopology == kFirstOrder)
    {
        channels == 2 ? ProcessFirstOrder<2>(in, out, frames) : ProcessFirstOrder<1>(in, out, frames);
    }
    else if (mTopology == kStateVariable)
    {
        if (mSaturation)
            channels == 2 ? ProcessStateVariable<2, true>(in, out, frames)
                          : ProcessStateVariable<1, true>(in, out, frames);
        else
        {
            if (channels == 2 && !mPerSampleFM)
                ProcessStateVariablePairs(in, out, frames);
            else if (channels == 2)
                ProcessStateVariable<2, false>(in, out, frames);
            else
                ProcessStateVariable<1, false>(in, out, frames);
        }
    }
    else
    {
        channels == 2 ? ProcessComb<2>(in, out, frames) : ProcessComb<1>(in, out, frames);
    }

    // The fade also runs while bypassed, so a mode change made with the filter fully open
    // completes instead of waiting for the bypass to end.
    ApplyFade(out, channels, frames);
    return true;
}

void MsToOnePoleCoef(float timeMs, float* destination, float sampleRate)
{
    destination[0] = timeMs <= 0.0f ? 1.0f : 1.0f - std::exp(-1.0f / (timeMs * 0.001f * sampleRate));
}

void MsToOnePoleCoefSecond(float timeMs, float* destination, float sampleRate)
{
    destination[1] = timeMs <= 0.0f ? 1.0f : 1.0f - std::exp(-1.0f / (timeMs * 0.001f * sampleRate));
}

} // namespace Quorvel::dsp
