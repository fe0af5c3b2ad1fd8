#include "engine/modules/effects/Compressor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quorvel::dsp {

namespace {
constexpr float kDbToLog2 = 0.1660964f; // log2(10) / 20
constexpr float kLnToDb = 8.685889f;    // 20 / ln(10)
constexpr float kSilenceDb = -140.0f;
constexpr double kGainSmoothingTime = 0.05; // seconds, one step per block
constexpr float kLongestLookaheadSeconds = 0.010000001f;

float DbToGain(float db)
{
    // exp2 of a power below 2^-30 lies within 2^-30 of 1, far inside half a float step of it:
    // any faithful exp2 returns exactly 1 there. A released compressor lives there; skip the call.
    const float power = db * kDbToLog2;
    return std::fabs(power) < 0x1p-30f ? 1.0f : std::exp2(power);
}

ModuleParam Mapped(const char* name, unsigned type, float minimum, float maximum, float order = 1.0f)
{
    return ModuleParam::WithMapping(name, type, false, minimum, maximum, order, 0.5f);
}

ModuleParam Switch(const char* name)
{
    return ModuleParam::Stepped(name, 2, 0.0f, 1.0f);
}

std::vector<ModuleParam> CompressorRecords()
{
    std::vector<ModuleParam> records;
    records.push_back(ModuleParam("Wet"));
    records.push_back(Mapped("InGainCompensated", 1, -36.0f, 36.0f));
    records.push_back(Mapped("InputGain", 1, -18.0f, 18.0f));
    records.push_back(Mapped("OutputGain", 1, -36.0f, 36.0f));
    records.push_back(Mapped("Attack", 4, 0.01f, 1000.0f, 10.0f));
    records.push_back(Mapped("Release", 4, 1.0f, 2000.0f, 3.0f));
    records.push_back(Mapped("Threshold", 1, -80.0f, 0.0f));
    records.push_back(Mapped("Ratio", 4, 1.0f, 100.0f, 9.0f));
    records.push_back(Switch("RatioInfinite"));
    records.push_back(Mapped("KneeWidth", 1, 0.0f, 20.0f));
    records.push_back(Switch("Makeup"));
    records.push_back(Switch("StereoMode"));
    records.push_back(ModuleParam("OutGainReduction"));
    records.push_back(Switch("LevelMeasureSmoothAR"));
    records.push_back(Mapped("LevelMeasureAtMs", 1, 0.01f, 1000.0f));
    records.push_back(Mapped("LevelMeasureReMs", 1, 0.01f, 1000.0f));
    records.push_back(Switch("LookaheadEnable"));
    records.push_back(Mapped("LookaheadTimeMs", 4, 0.01f, 10.0f, 3.0f));
    records.push_back(Switch("ConfStereo"));
    records.push_back(Switch("SideChain"));
    records.push_back(Switch("GRLimitEnable"));
    records.push_back(Mapped("GRLimit", 1, -140.0f, 0.0f));
    return records;
}

void ConfigureBlockSmoother(SmootherLPF& smoother, float sampleRate, unsigned blockSize)
{
    smoother.mTime = kGainSmoothingTime;
    smoother.mSampleRate = sampleRate;
    smoother.mSamplesPerTick = std::max(blockSize, 1u);
    smoother.UpdateCoefficients();
}
} // namespace

// --- gain line ---

void Compressor::GainLine::Resize(int32_t size)
{
    mSize = std::max(size, 1);
    mData.assign(static_cast<std::size_t>(mSize), 0.0f);
    Clear();
}

void Compressor::GainLine::Clear()
{
    mWrite = 0;
    mWritten = 0;
}

int32_t Compressor::GainLine::Index(int32_t delay) const
{
    int32_t i = mWrite - delay;
    return i < 0 ? i + mSize : i;
}

void Compressor::GainLine::Write(float g)
{
    mData[static_cast<std::size_t>(mWrite)] = g;
    if (++mWrite == mSize)
        mWrite = 0;
    if (mWritten < mSize)
        ++mWritten;
}

float Compressor::GainLine::Read(int32_t delay) const
{
    return delay <= mWritten ? mData[static_cast<std::size_t>(Index(delay))] : 0.0f;
}

void Compressor::GainLine::Overwrite(int32_t delay, float g)
{
    if (delay <= mWritten)
        mData[static_cast<std::size_t>(Index(delay))] = g;
}

// --- compressor ---

Compressor::Compressor(std::string name) : Base(std::move(name), 8, 2, 2)
{
    for (ModuleParam& record : CompressorRecords())
        AddAdditionalParameter(std::move(record));

    SetParameterValue(kInGainCompensated, 0.0f);
    SetParameterValue(kInputGain, 0.0f);
    SetParameterNormalized(kKneeWidth, 0.0f);
    SetParameterNormalized(kStereoMode, 0.0f);
    SetParameterValue(kLevelMeasureSmoothAR, 0.0f);
    SetParameterValue(kLevelMeasureAtMs, 0.1f);
    SetParameterValue(kLevelMeasureReMs, 1.0f);
    SetParameterNormalized(kRatioInfinite, 0.0f);
    SetParameterNormalized(kLookaheadEnable, 0.0f);
    SetParameterNormalized(kConfStereo, 1.0f);
    SetParameterNormalized(kSideChain, 0.0f);
    SetParameterNormalized(kGRLimitEnable, 0.0f);
    SetParameterValue(kGRLimit, -140.0f);
    SetParameterNormalized(kConfOnlyComputeGain, 1.0f);

    ConnectParameter(kLevelMeasureAtMs, LevelSmoother(), &SmootherAR::SetAttack, std::ref(mSampleRate));
    ConnectParameter(kLevelMeasureReMs, LevelSmoother(), &SmootherAR::SetRelease, std::ref(mSampleRate));
    ConnectParameter(kAttack, GainSmoother(), &SmootherAR::SetAttack, std::ref(mSampleRate));

    for (SmootherLPF* smoother : {&mInputGainSmoother, &mOutputGainSmoother, &mRatioSmoother, &mThresholdSmoother})
        smoother->mEpsilon = 1e-12;
    mWetSmoother.mTime = 0.01;
    mWetSmoother.mEpsilon = 1e-12;
}

float Compressor::InputGainTarget()
{
    return DbToGain(Plain(kInputGain) + Plain(kInGainCompensated));
}

float Compressor::OutputGainTarget()
{
    return DbToGain(Plain(kOutputGain) - Plain(kInGainCompensated));
}

void Compressor::ClearLines()
{
    for (auto& line : mAudioLine)
        line.Reset();
    for (auto& line : mGainLine)
        line.Clear();
}

void Compressor::SetMeter(float reductionDb)
{
    const float g = reductionDb;
    const float meter = ((3.465e-6f * g - 0.000511f) * g + 0.03486f) * g;
    SetParameterValue(kOutGainReduction, std::clamp(meter, 0.0f, 1.0f));
}

void Compressor::SetSampleRateImpl(unsigned maxBlockSize, float sampleRate)
{
    mSampleRate = sampleRate;
    const unsigned rounded = (std::max(maxBlockSize, 1u) + 3u) & ~3u;
    mWet.assign(rounded, 0.0f);
    mWetSmoother.mSampleRate = sampleRate;
    mWetSmoother.mSamplesPerTick = 1;
    mWetSmoother.mRampLength = std::max(maxBlockSize, 1u);
    mWetSmoother.UpdateCoefficients();
    for (SmootherLPF* smoother : {&mInputGainSmoother, &mOutputGainSmoother, &mRatioSmoother, &mThresholdSmoother})
        ConfigureBlockSmoother(*smoother, sampleRate, maxBlockSize);
    const int32_t capacity =
        static_cast<int32_t>(kLongestLookaheadSeconds * std::max(sampleRate, 0.0f)) + 5;
    for (auto& line : mAudioLine)
        line.Resize(capacity);
    for (auto& line : mGainLine)
        line.Resize(capacity);
}

void Compressor::DoResetImpl(bool)
{
    mInputGainSmoother.JumpTo(InputGainTarget());
    mOutputGainSmoother.JumpTo(OutputGainTarget());
    mRatioSmoother.JumpTo(Plain(kRatio));
    mThresholdSmoother.JumpTo(Plain(kThreshold));
    mWetSmoother.JumpTo(Plain(kWet));
    SetParameterNormalized(kOutGainReduction, 0.0f);
    ClearLines();
}

bool Compressor::UpdateParametersImpl(const ModuleProcessContext&)
{
    if (Changed(kConfStereo))
        mStereo = Plain(kConfStereo) > 0.5f;
    if (Changed(kStereoMode))
    {
        mLinked = Normalized(kStereoMode) >= 0.5f;
        mDetectors = mLinked ? 1 : 2;
    }
    if (Changed(kKneeWidth))
    {
        // A negative width (no such value in the range) would divide by a negative knee.
        mKneeWidth = std::max(Plain(kKneeWidth), 0.0f);
        mHardKnee = mKneeWidth == 0.0f;
    }
    if (Changed(kRatioInfinite))
        mRatioInfinite = Normalized(kRatioInfinite) >= 0.5f;
    if (Changed(kMakeup))
        mMakeupOn = Normalized(kMakeup) >= 0.5f;
    if (Changed(kLookaheadEnable) || Changed(kLookaheadTimeMs))
    {
        if (Normalized(kLookaheadEnable) > 0.5f)
        {
            if (!IsFirstBlock() && Changed(kLookaheadEnable))
                ClearLines();
            // The lines hold 10 ms; a longer time would read audio a whole ring old.
            const int32_t longest = mAudioLine[0].GetSize() - 5;
            mLookahead = std::clamp(static_cast<int32_t>(Plain(kLookaheadTimeMs) * 0.001f * mSampleRate), 0,
                                    std::max(longest, 0));
        }
        else
            mLookahead = 0;
    }
    if (Changed(kInputGain) || Changed(kInGainCompensated))
        mInputGainSmoother.SetTarget(InputGainTarget());
    if (Changed(kOutputGain) || Changed(kInGainCompensated))
        mOutputGainSmoother.SetTarget(OutputGainTarget());
    mInputGain = mInputGainSmoother.Tick();
    mOutputGain = mOutputGainSmoother.Tick();
    if (Changed(kLevelMeasureSmoothAR))
        mLevelSmoothing = Normalized(kLevelMeasureSmoothAR) > 0.5f;
    if (Changed(kSideChain))
        mSideChainOn = Normalized(kSideChain) > 0.5f;
    if (Changed(kGRLimitEnable))
        mFloorOn = Plain(kGRLimitEnable) > 0.5f;
    if (Changed(kGRLimit))
        mFloorDb = Plain(kGRLimit);
    return true;
}

bool Compressor::ProcessImpl(const ModuleProcessContext& context)
{
    const unsigned frames = std::min(context.mFrameCount, static_cast<unsigned>(mWet.size()));
    auto input = [&](unsigned i) -> const float* {
        return (context.mInputs != nullptr && i < context.mInputCount) ? context.mInputs[i] : nullptr;
    };
    auto output = [&](unsigned i) -> float* {
        return (context.mOutputs != nullptr && i < context.mOutputCount) ? context.mOutputs[i] : nullptr;
    };
    const float* in0 = input(0);
    float* out0 = output(0);

    // Block-rate controls.
    mWetSmoother.SetTarget(GetAdditionalParam(kWet).GetModulatedValue(context, 2));
    mThresholdSmoother.SetTarget(GetAdditionalParam(kThreshold).GetModulatedValue(context, 4));
    mRatioSmoother.SetTarget(GetAdditionalParam(kRatio).GetModulatedValue(context, 5));
    GainSmoother().SetRelease(GetAdditionalParam(kRelease).GetModulatedValue(context, 3), mSampleRate);
    mWetSmoother.ProcessBlock(mWet.data(), frames);
    const float ratio = mRatioSmoother.Tick();
    const float threshold = mThresholdSmoother.Tick();
    const float slope = mRatioInfinite ? 0.0f : 1.0f / std::max(ratio, 1.0f);
    const float knee = mKneeWidth;
    if (mMakeupOn)
    {
        const float halfKnee = 0.5f * knee;
        const float m = std::fabs(threshold) >= halfKnee
                            ? 0.70711f * (1.0f - slope) * -threshold
                            : 0.70711f * (1.0f - slope) * (halfKnee - threshold) * (halfKnee - threshold) / (2.0f * knee);
        mMakeupGain = DbToGain(m);
    }
    const float makeup = mMakeupOn ? mMakeupGain : 1.0f;

    if (in0 == nullptr || out0 == nullptr)
    {
        SetMeter(0.0f);
        return true;
    }
    const float* in1 = input(1);
    float* out1 = output(1);
    const bool mono = in1 == nullptr || out1 == nullptr || !mStereo;
    // The side chain needs its left input; without it the detector listens to the audio.
    const float* side0 = mSideChainOn ? input(kSideChainLeft) : nullptr;
    const float* side1 = (side0 != nullptr && !mono) ? input(kSideChainRight) : nullptr;

    const int32_t lookahead = mLookahead;
    const float inGain = mInputGain;
    const float staticGain = inGain * mOutputGain * makeup;
    const float kneeHalf = 0.5f * knee;
    const float kneeScale = mHardKnee ? 0.0f : (1.0f - slope) / (2.0f * knee);
    const unsigned detectors = mono ? 1u : static_cast<unsigned>(mDetectors);
    // Levels below this one are a decibel or more under the knee's lower edge: no reduction
    // whatever the logarithm's last bit, so it is not taken (0: take it always).
    const float quietEdgeDb = threshold - kneeHalf - 1.0f;
    const float quietLevel = quietEdgeDb > kSilenceDb ? DbToGain(quietEdgeDb) : 0.0f;
    for (unsigned d = 0; d < detectors; ++d)
    {
        const float* in = d == 0 ? in0 : in1;
        float* out = d == 0 ? out0 : out1;
        GainLine& gains = mGainLine[d];
        for (unsigned k = 0; k < frames; ++k)
        {
            const float x0 = in0[k] * inGain;
            const float x1 = mono ? 0.0f : in1[k] * inGain;
            float level;
            if (side0 == nullptr)
                level = (mLinked && !mono) ? std::max(std::fabs(x0), std::fabs(x1)) : std::fabs(d == 0 ? x0 : x1);
            else if (side1 != nullptr)
                level = std::max(std::fabs(side0[k]), std::fabs(side1[k])) * inGain;
            else
                level = std::fabs(side0[k] * inGain);
            if (mLevelSmoothing)
                level = LevelSmoother().Process(level, d);

            float reduction = 0.0f;
            if (!(level < quietLevel))
            {
                const float levelDb = level >= 1e-7f ? std::log(level) * kLnToDb : kSilenceDb;
                const float over = levelDb - threshold;
                if (mHardKnee)
                    reduction = over > 0.0f ? over * (1.0f - slope) : 0.0f;
                else if (std::fabs(2.0f * over) <= knee)
                    reduction = (kneeHalf + over) * (kneeHalf + over) * kneeScale;
                else
                    reduction = 2.0f * over > knee ? over * (1.0f - slope) : 0.0f;
            }

            const float state = GainSmoother().Process(std::max(reduction, 0.0f), d);
            float gainDb = -state;
            if (mFloorOn && gainDb <= mFloorDb)
                gainDb = mFloorDb;
            float g = DbToGain(gainDb);

            if (lookahead > 0)
            {
                gains.Write(g);
                const float taken = gains.Read(lookahead + 1);
                if (lookahead > 1 && g < gains.Read(2))
                {
                    // Turn the drop into a straight fade that starts `lookahead` frames ahead.
                    const float step = 1.0f / static_cast<float>(lookahead);
                    for (int32_t back = 2; back <= lookahead; ++back)
                    {
                        const float r = taken + (1.0f - static_cast<float>(back - 1) * step) * (g - taken);
                        if (gains.Read(back) <= r)
                            break;
                        gains.Overwrite(back, r);
                    }
                }
                g = taken;
            }

            const float w = mWet[k];
            const float gain = (1.0f - w) + w * g * staticGain;
            if (mLinked && !mono)
            {
                float a = in0[k], b = in1[k];
                if (lookahead > 0)
                {
                    mAudioLine[0].Write(a);
                    mAudioLine[1].Write(b);
                    a = mAudioLine[0].Read(lookahead + 1);
                    b = mAudioLine[1].Read(lookahead + 1);
                }
                out0[k] = a * gain;
                out1[k] = b * gain;
            }
            else
            {
                float a = in[k];
                if (lookahead > 0)
                {
                    mAudioLine[d].Write(a);
                    a = mAudioLine[d].Read(lookahead + 1);
                }
                out[k] = a * gain;
            }
        }
    }
    // A mono setting feeds both outputs, so that a stereo follower never hears a stale right
    // channel.
    if (mono && out1 != nullptr)
        std::copy(out0, out0 + frames, out1);

    float largest = GainSmoother().GetState(0);
    if (detectors > 1)
        largest = std::max(largest, GainSmoother().GetState(1));
    SetMeter(largest);
    return true;
}

} // namespace Quorvel::dsp
