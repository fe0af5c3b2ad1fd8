#include "engine/processor/IGenerator.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Quorvel::dsp {

namespace {

constexpr float kTypeMultipliers[3] = {1.0f, 0.6666667f, 1.5f}; // straight, triplet, dotted
constexpr float kOneOver360 = 0.0027777778f;

std::vector<ModuleParam> GeneratorParameters()
{
    std::vector<ModuleParam> p;
    p.push_back(ModuleParam::Stepped("Mode", 3, 0.0f, 1.0f));
    p.emplace_back("MidiSync");
    p.emplace_back("RateUnSynced");
    const auto count = static_cast<unsigned>(IGenerator::DefaultSyncedRates().size());
    p.push_back(ModuleParam::Stepped("RateSynced", count, 0.0f, 1.0f));
    p.push_back(ModuleParam::Stepped("AllRateSynced", 3 * count, 0.0f, 1.0f));
    p.push_back(ModuleParam::Stepped("RateSyncedType", 3, 0.0f, 1.0f));
    p.push_back(ModuleParam::WithMapping("PhaseInit", 1, false, 0.0f, 360.0f, 1.0f, 0.5f));
    p.emplace_back("KbTracking");
    p.emplace_back("KbTrackingAmount");
    p.push_back(ModuleParam::WithMapping("KbTrackingFreq", 1, false, 1.0f, 40000.0f, 1.0f, 0.5f));
    p.emplace_back("GateIn");
    p.emplace_back("ControlRate");
    p.emplace_back("SppHardFollow");
    p.push_back(ModuleParam::WithMapping("Swing", 1, false, 50.0f, 75.0f, 1.0f, 0.5f));
    return p;
}

} // namespace

const std::vector<float>& IGenerator::DefaultSyncedRates()
{
    static const std::vector<float> rates = {8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};
    return rates;
}

IGenerator::IGenerator(std::string name, uint32_t inputCount, uint32_t outputCount,
                       const std::vector<std::string>& extraParameterNames)
    : UnitModule(std::move(name), inputCount, outputCount, kGeneratorParamCount + extraParameterNames.size()),
      mSyncedRates(DefaultSyncedRates())
{
    for (ModuleParam& p : GeneratorParameters())
        AddParameter(std::move(p));
    BuildCombinedRates(mSyncedRates);
    for (const std::string& extra : extraParameterNames)
        AddParameter(ModuleParam(extra));
    SetParameterNormalized(kControlRate, 0.0f);
    SetParameterNormalized(kKbTracking, 0.0f);
    SetParameterNormalized(kSwing, 0.0f);
}

void IGenerator::MarkParameterChanged(unsigned index)
{
    // A change to another value and back sets the flag; the flag stays set by the second write.
    const float value = GetParameterNormalized(index);
    SetParameterNormalized(index, value == 0.0f ? 1.0f : 0.0f);
    SetParameterNormalized(index, value);
}

void IGenerator::BuildCombinedRates(const std::vector<float>& source)
{
    mCombinedRates.clear();
    mCombinedRates.reserve(3 * source.size());
    for (float v : source)
    {
        mCombinedRates.push_back(1.5f * v);
        mCombinedRates.push_back(v);
        mCombinedRates.push_back(0.6666667f * v);
    }
    std::sort(mCombinedRates.begin(), mCombinedRates.end(), std::greater<float>());
}

void IGenerator::RebuildStepped(unsigned index, std::size_t count)
{
    const std::string name = GetParam(index).GetName();
    GetParam(index) = ModuleParam::Stepped(name, static_cast<unsigned>(count), 0.0f, 1.0f);
    GetParam(index).SetNormalizedValue(0.0f);
    MarkParameterChanged(index);
}

void IGenerator::SetSyncedRates(const std::vector<float>& rates, const std::vector<float>& alternative)
{
    mSyncedRates = rates;
    RebuildStepped(kRateSynced, mSyncedRates.size());
    BuildCombinedRates(alternative.empty() ? rates : alternative);
    RebuildStepped(kAllRateSynced, mCombinedRates.size());
}

void IGenerator::SetRateInput(RateInputMode mode, uint32_t channel)
{
    mRateInputMode = mode;
    mRateInputChannel = channel;
}

void IGenerator::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mMaxFrames = maxBlockSize;
    mSampleRate = sampleRate;
    mMinutesPerSample = 0.016666666666666666 / static_cast<double>(sampleRate);
    mBeatsPerSample = static_cast<double>(mTempo) * mMinutesPerSample;
    const uint64_t lanes = ((static_cast<uint64_t>(maxBlockSize) - 1) & ~uint64_t{3}) + 4;
    const std::size_t size = static_cast<std::size_t>(4 * lanes);
    const bool shrink = mWork.size() > size;
    mWork.resize(size);
    if (shrink)
        mWork.shrink_to_fit();
    float* base = mWork.data();
    mRateBuffer = base;
    mPhaseBuffer = base + lanes;
    mTriggerBuffer = base + 2 * lanes;
    mCycleBuffer = base + 3 * lanes;
}

void IGenerator::Reset(bool)
{
    mLastPlaying = false;
    Restart();
}

void IGenerator::Restart()
{
    if (mPhaseBuffer != nullptr && mCycleBuffer != nullptr)
    {
        std::fill(mPhaseBuffer, mPhaseBuffer + mMaxFrames, 0.0f);
        std::fill(mCycleBuffer, mCycleBuffer + mMaxFrames, 0.0f);
    }
    mCycleCounter = -1.0f;
    mLastFramePosition = 0.0;
    mSyncAnchor = 0.0;
    mRestartPending = true;
}

float IGenerator::SyncedRateAt(float index) const
{
    if (mSyncedRates.empty())
        return 1.0f;
    const auto i = std::min(static_cast<std::size_t>(std::max(index, 0.0f)), mSyncedRates.size() - 1);
    return mSyncedRates[i];
}

void IGenerator::UpdateRate()
{
    if (mSynced)
        mHeldRate = mRateMultiplier * SyncedRateAt(GetParameterValue(kRateSynced));
    else
        mHeldRate = GetParameterValue(kRateUnSynced);
}

bool IGenerator::UpdateParameters(const ModuleProcessContext& context)
{
    // A host without a usable tempo (0, negative, not a number, infinite) keeps the last one:
    // fed such a tempo, a synced phase would freeze, run backwards or stay not-a-number for good.
    if (context.mTempo != mTempo && std::isfinite(context.mTempo) && context.mTempo > 0.0f)
    {
        mTempo = context.mTempo;
        mBeatsPerSample = static_cast<double>(mTempo) * mMinutesPerSample;
    }
    if (!IsAnyParamChanged())
        return true;

    if (IsParamChanged(kMode))
    {
        mMode = static_cast<int32_t>(GetParameterValue(kMode));
        if (mMode == 2)
            mSyncAnchor = 0.0;
    }
    const bool syncChanged = IsParamChanged(kMidiSync);
    if (syncChanged || IsParamChanged(kRateUnSynced) || IsParamChanged(kRateSynced) ||
        IsParamChanged(kAllRateSynced) || IsParamChanged(kRateSyncedType))
    {
        if (syncChanged)
        {
            mSynced = GetParameterNormalized(kMidiSync) >= 0.5f;
            Restart();
        }
        if (syncChanged || IsParamChanged(kRateSyncedType))
        {
            // Exactly 0.5 already counts as synced but keeps straight lengths.
            const auto type = std::min(static_cast<unsigned>(std::max(GetParameterValue(kRateSyncedType), 0.0f)), 2u);
            mRateMultiplier = GetParameterNormalized(kMidiSync) > 0.5f ? kTypeMultipliers[type] : 1.0f;
        }
        UpdateRate();
    }
    if (IsParamChanged(kPhaseInit))
    {
        const float w = GetParameterValue(kPhaseInit) * kOneOver360;
        mSyncedPhase = Fracf(static_cast<float>(mSyncedPhase) + 1.0f + w - mPhaseOffset);
        mFreePhase = Fracf(static_cast<float>(mFreePhase) + 1.0f + w - mPhaseOffset);
        mPhaseOffset = w;
        mPhaseOffsetD = w;
        mOneMinusPhaseOffset = 1.0 - static_cast<double>(w);
    }
    if (IsParamChanged(kGateIn) && GetParameterValue(kGateIn) > 0.5f && mMode != 2)
    {
        mOneCycleFinished = false;
        Restart();
    }
    if (IsParamChanged(kControlRate))
        mControlRate = GetParameterValue(kControlRate) >= 0.5f;
    if (IsParamChanged(kSppHardFollow))
        mHardFollow = GetParameterValue(kSppHardFollow) >= 0.5f;
    if (IsParamChanged(kSwing))
    {
        mSwingOn = GetParameterNormalized(kSwing) > 0.0f;
        mSwing = GetParameterValue(kSwing) * 0.01f;
    }
    return true;
}

void IGenerator::FillRateBuffer(const ModuleProcessContext& context)
{
    const unsigned frames = mWork.empty() ? 0u : std::min(context.mFrameCount, mMaxFrames);
    if (mRateInputMode != kNoRateInput && IsInputActive(context, mRateInputChannel))
    {
        ModuleParam& rate = GetParam(mSynced ? kRateSynced : kRateUnSynced);
        if (mRateInputMode == kRateInputPerBlock)
        {
            float value = rate.GetModulatedValue(context, mRateInputChannel);
            if (mSynced)
                value = mRateMultiplier * SyncedRateAt(value);
            std::fill(mRateBuffer, mRateBuffer + frames, value);
            return;
        }
        ModuleProcessContext block = context;
        block.mFrameCount = frames;
        rate.GetModulatedBlock(block, mRateInputChannel, mRateBuffer);
        if (mSynced)
            for (unsigned i = 0; i < frames; ++i)
                mRateBuffer[i] = mRateMultiplier * SyncedRateAt(mRateBuffer[i]);
        return;
    }
    std::fill(mRateBuffer, mRateBuffer + frames, mHeldRate);
}

double IGenerator::SwingWarp(double x) const
{
    // Position within a pair of cycles; the first cycle of the pair takes the share `swing`.
    const double s = 2.0 * (x * 0.5 - std::trunc(x * 0.5));
    const double u = 2.0 * static_cast<double>(mSwing);
    const double warped = s < u ? s / u : (s - u) / (2.0 - u) + 1.0;
    return x - s + warped;
}

bool IGenerator::Process(const ModuleProcessContext& context)
{
    // The work buffers hold the prepared maximum (nothing before SetSampleRate); a longer
    // block is cut to it.
    const unsigned frames = mWork.empty() ? 0u : std::min(context.mFrameCount, mMaxFrames);
    const unsigned computed = mControlRate ? std::min(frames, 1u) : frames;
    std::fill(mTriggerBuffer, mTriggerBuffer + frames, 0.0f);

    const bool playing = context.mTransportPlaying;
    bool transportChanged = false;
    if (playing != mLastPlaying)
    {
        mLastPlaying = playing;
        transportChanged = true;
        if (playing && mMode == 2)
            Restart();
    }
    FillRateBuffer(context);

    const double bps = mBeatsPerSample;
    const float position = context.mSongPosition;
    if (position != mLastSongPosition)
    {
        // The host jumped back (a loop): pull our own positions back by the same amount.
        if (position < mLastSongPosition && (!transportChanged || !playing) && (mMode != 2 || playing))
        {
            const float d = (mLastSongPosition - position) + static_cast<float>(bps) * static_cast<float>(frames);
            mLastFramePosition -= d;
            if (mMode != 2)
                mSyncAnchor -= d;
        }
        mLastSongPosition = std::max(position, 0.0f);
    }
    if (computed == 0)
    {
        ModuleProcessContext empty = context;
        empty.mFrameCount = 0;
        return Render(empty);
    }

    const double last = mLastSongPosition;
    const float r = static_cast<float>(frames) / static_cast<float>(computed);
    const double rbps = static_cast<double>(r) * bps;
    if (transportChanged && mMode != 2)
    {
        if (playing)
            mSyncAnchor = mSyncAnchor + last - (mLastFramePosition + rbps);
        mLastFramePosition = last - rbps;
    }
    const double blockStart = playing ? last : mLastFramePosition + rbps;

    double k = 1.0;
    if (GetParameterNormalized(kKbTracking) > 0.5f)
    {
        float e = (GetParameterValue(kKbTrackingAmount) * 0.01f) *
                  std::log2(GetParameterValue(kKbTrackingFreq) * 0.003822256f);
        if (mSynced)
            e = std::round(e);
        k = std::exp2(static_cast<double>(e));
    }

    const double w = mPhaseOffsetD;
    const double sr = static_cast<double>(mSampleRate);
    if (mRestartPending)
    {
        const double q = mSwingOn ? 0.5 / static_cast<double>(mSwing) : 1.0;
        const double rho0 = mRateBuffer[0];
        mPreviousRate = mRateBuffer[0];
        const double held = Frac(w + 0.999999);
        if (mSynced && (mMode != 2 || !playing))
        {
            mSyncAnchor = (mHardFollow && playing) ? 0.0 : blockStart;
            mLastFramePosition = blockStart - k * bps * r;
            mSyncedPhase = (mMode == 0 && mOneCycleFinished) ? held : w - q * bps * k * r / (4.0 * rho0);
        }
        else if (mSynced)
        {
            mSyncAnchor = 0.0;
            mLastFramePosition = blockStart - k * bps * r;
            mSyncedPhase = Frac(w + blockStart * k / (4.0 * rho0)) - q * bps * k * r / (4.0 * rho0);
        }
        else if (mMode != 2 || !playing || transportChanged)
        {
            mFreePhase = (mMode == 0 && mOneCycleFinished) ? held : w - rho0 * q * k * r / sr;
        }
        mRestartPending = false;
    }

    const double s = static_cast<double>(r) * k;
    double previousPosition = mLastFramePosition;
    double framePosition = blockStart;
    for (unsigned i = 0; i < computed; ++i)
    {
        framePosition = blockStart + static_cast<double>(i) * bps;
        const double rate = mRateBuffer[i];
        double phase;
        if (mMode == 0 && mOneCycleFinished)
        {
            phase = mSynced ? mSyncedPhase : mFreePhase;
            mCycleBuffer[i] = 0.0f;
        }
        else if (mSynced && mMode == 0)
        {
            const double inc = s / (4.0 * rate) * bps;
            const double before = mSyncedPhase - w + 1.0;
            if (std::trunc(before) != std::trunc(before + inc))
            {
                mTriggerBuffer[i] = 1.0f;
                mCycleCounter += 1.0f;
                mCycleBuffer[i] = mCycleCounter;
                if (mCycleCounter > 0.0f)
                {
                    mOneCycleFinished = true;
                    mSyncedPhase = Frac(w + 0.999999);
                    mTriggerBuffer[i] = 0.0f;
                    mCycleBuffer[i] = 0.0f;
                }
                else
                    mSyncedPhase = Frac(mSyncedPhase + inc);
            }
            else
                mSyncedPhase = Frac(mSyncedPhase + inc);
            phase = mSyncedPhase;
        }
        else if (mSynced)
        {
            const double c = k / (4.0 * rate);
            double cycles = (framePosition - mSyncAnchor) * c;
            double cyclesBefore = (previousPosition - mSyncAnchor) * c;
            if (mSwingOn)
            {
                cycles = SwingWarp(cycles);
                cyclesBefore = SwingWarp(cyclesBefore);
            }
            const double a = std::floor(cycles);
            mCycleBuffer[i] = static_cast<float>(a);
            if (a != std::floor(cyclesBefore))
            {
                mTriggerBuffer[i] = 1.0f;
                mSyncedPhase = Frac(cycles + w);
                if (a > 0.0)
                    mOneCycleFinished = true;
            }
            else if (mMode == 2 && mHardFollow)
                mSyncedPhase = Frac(cycles + w);
            else
            {
                double inc = s / (4.0 * rate) * bps;
                if (mSwingOn)
                    inc /= 2.0 * (a / 2.0 - std::trunc(a / 2.0)) < 1.0 ? 2.0 * mSwing : 2.0 - 2.0 * mSwing;
                mSyncedPhase = Frac(mSyncedPhase + inc);
            }
            phase = mSyncedPhase;
        }
        else
        {
            double inc = static_cast<double>(mPreviousRate) * s / sr;
            if (mSwingOn)
            {
                const double a = mCycleCounter;
                inc /= 2.0 * (a / 2.0 - std::trunc(a / 2.0)) < 1.0 ? 2.0 * mSwing : 2.0 - 2.0 * mSwing;
            }
            const double t = mOneMinusPhaseOffset + mFreePhase;
            bool finishedNow = false;
            if (std::trunc(t) != std::trunc(t + inc))
            {
                mTriggerBuffer[i] = 1.0f;
                mCycleCounter += 1.0f;
                if (mCycleCounter > 0.0f)
                {
                    mOneCycleFinished = true;
                    finishedNow = mMode == 0;
                }
            }
            if (finishedNow)
            {
                mFreePhase = Frac(w + 0.999999);
                mTriggerBuffer[i] = 0.0f;
            }
            else
                mFreePhase = Frac(inc + 1.0 + mFreePhase);
            mCycleBuffer[i] = mCycleCounter;
            mPreviousRate = static_cast<float>(rate);
            phase = mFreePhase;
        }
        mPhaseBuffer[i] = std::min(std::max(static_cast<float>(phase), 0.0f), kPhaseCeiling);
        previousPosition = framePosition;
    }
    mLastFramePosition = framePosition;

    ModuleProcessContext rendered = context;
    rendered.mFrameCount = computed;
    const bool result = Render(rendered);
    if (computed < frames && context.mOutputs != nullptr)
    {
        // One value per block: hold it over the whole block rather than leaving stale samples
        // behind it.
        const unsigned outputs = std::min(RenderedOutputCount(), context.mOutputCount);
        for (unsigned c = 0; c < outputs; ++c)
            if (float* out = context.mOutputs[c])
                std::fill(out + computed, out + frames, out[0]);
    }
    return result;
}

} // namespace Quorvel::dsp
