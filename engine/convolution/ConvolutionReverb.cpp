#include "engine/convolution/ConvolutionReverb.h"

#include <gsl/gsl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

namespace Quorvel::dsp
{

namespace
{
constexpr float kHalfPi = std::numbers::pi_v<float> * 0.5f;

float DbToGain(float db)
{
    return std::exp2(db * 0.1660964f);
}

// Scratch buffers of the reverb, n frames each.
enum Scratch : unsigned
{
    kDelayedL,
    kDelayedR,
    kWetL,
    kWetR,
    kNextWetL,
    kNextWetR,
    kDecimatedL,
    kDecimatedR,
    kRamp,
    kDelay,
    kDryGains,
    kWetGains,
    kScratchCount
};
} // namespace

ConvolutionReverb::Convolver::Convolver(ConvoEngineConfig config, simd::aligned_vector<float> left,
                                        simd::aligned_vector<float> right)
    : engine("ConvolutionEngine", std::move(config), std::move(left), std::move(right))
{
}

ConvolutionReverb::ConvolutionReverb(std::string name)
    : UnitModule(std::move(name), 2, 2, std::size_t(kParamCount)),
      mLoader([this](const std::string& n, AlignedFloatVector& l, AlignedFloatVector& r, float& rate,
                     std::optional<IrDecayData>& decay) { return LoadImpulseFile(n, l, r, rate, decay); }),
      mConfigFunction(MakeConvoEngineConfig(kConfigTemplate))
{
    AddParameter(ModuleParam("Wet"));
    AddParameter(ModuleParam::WithMapping("IRGain", 1, false, -40.0f, 40.0f, -1.0f, 0.5f));
    AddParameter(ModuleParam::WithMapping("PreDelayMs", 1, false, 0.0f, 1000.0f, -1.0f, 0.5f));
    AddParameter(ModuleParam("Decay"));
    AddParameter(ModuleParam::WithMapping("Stretch", 1, false, 0.1f, 2.0f, -1.0f, 0.5f));
    AddParameter(ModuleParam("LengthFactor"));
    AddParameter(ModuleParam("EngineCrossfadeDuration"));
    AddParameter(ModuleParam::Stepped("ImpulseUpdateBehaviour", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::WithMapping("ImpulseUpdatePollingTime", 1, false, 100.0f, 1000.0f, -1.0f, 0.5f));
    AddParameter(ModuleParam::Stepped("ImpulseFadeBehaviour", 2, 0.0f, 1.0f));
    SetParameterValue(kIRGain, 0.0f);
    SetParameterNormalized(kDecay, 1.0f);
    SetParameterValue(kStretch, 1.0f);
    SetParameterNormalized(kLengthFactor, 1.0f);
    SetParameterNormalized(kEngineCrossfadeDuration, 1.0f);
    SetParameterValue(kImpulseUpdatePollingTime, 500.0f);

    mPreDelaySmoother.mTime = 0.2;
    mDryGain.mTime = 0.002;
    mWetGain.mTime = 0.002;
    mDryGain.JumpTo(1.0f);
    mWetGain.JumpTo(0.0f);
    mFade.mTime = 1.0f;
    mFade.mRange = 1.0f;
    mFade.JumpTo(1.0f);
}

ConvolutionReverb::~ConvolutionReverb()
{
    Terminate();
}

void ConvolutionReverb::Terminate()
{
    mResources.Stop();
    for (auto* convolver : {mCurrent.get(), mNext.get(), mPending.get()})
        if (convolver != nullptr)
            convolver->engine.DeleteFDLThreads();
}

void ConvolutionReverb::DrainAudioQueue()
{
    while (mResources.AudioQueue().RunNext())
    {
    }
}

void ConvolutionReverb::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mRate.store(sampleRate);
    mMaxBlock.store(maxBlockSize);
    mScratchFrames = (static_cast<std::size_t>(maxBlockSize) + 3) & ~std::size_t(3);
    mScratch.assign(mScratchFrames * kScratchCount, 0.0f);
    mCurrent.reset();
    mNext.reset();
    mPending.reset();
    mPlayed = false;
    BuildEngine(mRequestedName, true, sampleRate, mStored, false);
    DrainAudioQueue();

    mFade.mSampleRate = sampleRate;
    mFade.UpdateCoefficients();
    const int size = static_cast<int>(sampleRate * 0.001f * mLongestPreDelayMs) + 5;
    for (auto& line : mPreDelay)
        line.Resize(size);
    for (SmootherLPF* smoother : {&mPreDelaySmoother, &mDryGain, &mWetGain})
    {
        smoother->mSampleRate = sampleRate;
        smoother->UpdateCoefficients();
    }
}

void ConvolutionReverb::Reset(bool hard)
{
    if (mPending)
        mCurrent = std::move(mPending);
    else if (mNext)
        mCurrent = std::move(mNext);
    mNext.reset();
    mPending.reset();
    if (mCurrent)
    {
        mCurrent->engine.Reset(hard);
        if (hard)
            mCurrent->engine.SetParamsChanged(true);
        for (Oversampler* filter : {mCurrent->leftResampler.get(), mCurrent->rightResampler.get()})
            if (filter != nullptr)
                filter->Clear();
    }
    mFade.SetCurrentAndTarget(1.0f, 1.0f);
    for (auto& line : mPreDelay)
        line.Reset();
    const float rate = mRate.load();
    mPreDelaySmoother.JumpTo(std::min(GetParameterValue(kPreDelayMs), mLongestPreDelayMs) * 0.001f * rate);
    const float w = GetParameterNormalized(kWet) * kHalfPi;
    mDryGain.JumpTo(std::cos(w));
    mWetGain.JumpTo(std::sin(w));
}

void ConvolutionReverb::RequestImpulse(const char* name, std::size_t length, bool force, bool crossfade,
                                       float sampleRate)
{
    ImpulseName requested(name, name + length); // throws past 256 characters, before any change
    mRequestedName = requested;
    mStored = {GetParameterValue(kIRGain), GetParameterValue(kDecay), GetParameterValue(kStretch),
               GetParameterValue(kLengthFactor)};
    if (!(sampleRate > 0.0f))
        return;
    PostBuild(mRequestedName, force, sampleRate, mStored, crossfade);
}

void ConvolutionReverb::PostBuild(ImpulseName name, bool force, float sampleRate, SwapEngineParams params,
                                  bool crossfade)
{
    mPostedBuilds.fetch_add(1, std::memory_order_acq_rel);
    if (!mResources.WorkerQueue().Enqueue(this, &ConvolutionReverb::RunPostedBuild, name, force, sampleRate, params,
                                          crossfade))
        mPostedBuilds.fetch_sub(1, std::memory_order_acq_rel);
}

void ConvolutionReverb::RunPostedBuild(ImpulseName name, bool force, float sampleRate, SwapEngineParams params,
                                       bool crossfade)
{
    auto counted = gsl::finally([this] { mPostedBuilds.fetch_sub(1, std::memory_order_acq_rel); });
    BuildEngine(std::move(name), force, sampleRate, params, crossfade);
}

void ConvolutionReverb::WaitForPostedBuilds()
{
    // The worker polls its queue every few milliseconds; a stopped worker runs nothing more.
    while (mPostedBuilds.load(std::memory_order_acquire) > 0 && mResources.IsRunning())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void ConvolutionReverb::SwapConvolver(std::shared_ptr<Convolver> convolver, bool crossfade)
{
    // A build posted before a change of sample rate would play at the wrong speed.
    if (!convolver || convolver->builtForRate != mRate.load())
        return;
    // Before the first block since the prepare nothing has been heard to fade from: the first
    // engine (an offline render's, which lands there) plays from the first sample.
    if (!crossfade || (!mPlayed && !mCurrent && !mNext))
    {
        mCurrent = std::move(convolver);
        mNext.reset();
        mPending.reset();
        mFade.SetCurrentAndTarget(1.0f, 1.0f);
        return;
    }
    const int behaviour = static_cast<int>(GetParameterValue(kImpulseFadeBehaviour));
    if (behaviour == 0)
    {
        if (!mNext)
        {
            mNext = std::move(convolver);
            mFade.SetCurrentAndTarget(0.0f, 1.0f);
        }
        else
            mPending = std::move(convolver);
    }
    else if (behaviour == 1)
    {
        mNext = std::move(convolver);
        if (mFade.mTarget == 1.0f)
            mFade.mTarget = 0.0f;
    }
}

bool ConvolutionReverb::UpdateParameters(const ModuleProcessContext& context)
{
    const int behaviour = static_cast<int>(GetParameterValue(kImpulseUpdateBehaviour));
    mElapsed += context.mFrameCount;
    const float rate = mRate.load();
    if (IsParamChanged(kImpulseUpdatePollingTime))
        mPollInterval = static_cast<std::uint64_t>(rate * GetParameterValue(kImpulseUpdatePollingTime) * 0.001f);
    bool rebuild = false;
    float* stored[4] = {&mStored.irGainDb, &mStored.decay, &mStored.stretch, &mStored.lengthFactor};
    const unsigned shaping[4] = {kIRGain, kDecay, kStretch, kLengthFactor};
    for (unsigned i = 0; i < 4; ++i)
    {
        if (!IsParamChanged(shaping[i]))
            continue;
        const float value = GetParameterValue(shaping[i]);
        if (value == *stored[i])
            continue;
        *stored[i] = value;
        if (behaviour == 1)
            mDirty = true;
        else
            rebuild = true;
    }
    if (IsParamChanged(kPreDelayMs))
    {
        const float target = std::min(GetParameterValue(kPreDelayMs), mLongestPreDelayMs) * 0.001f * rate;
        if (target != static_cast<float>(mPreDelaySmoother.mTarget))
            mPreDelaySmoother.SetTarget(target);
    }
    // No interval is known before a sample rate: polling waits for one.
    if (behaviour == 1 && mPollInterval > 0 && mElapsed > mPollInterval)
    {
        mElapsed %= mPollInterval;
        if (mDirty)
        {
            mDirty = false;
            rebuild = true;
        }
    }
    if (rebuild)
        PostBuild(mRequestedName, true, rate, mStored, true);
    if (IsParamChanged(kEngineCrossfadeDuration))
    {
        mFade.mTime = std::max(GetParameterValue(kEngineCrossfadeDuration), 1e-12f);
        mFade.UpdateCoefficients();
    }
    if (IsParamChanged(kWet))
    {
        const float w = GetParameterNormalized(kWet) * kHalfPi;
        mDryGain.SetTarget(std::cos(w));
        mWetGain.SetTarget(std::sin(w));
    }
    return true;
}

void ConvolutionReverb::RunConvolver(Convolver& convolver, const ModuleProcessContext& context, unsigned mode,
                                     float* wetL, float* wetR, std::uint32_t engineFrames, bool& inputDecimated)
{
    const unsigned factor = mDecimationFactor.load(std::memory_order_relaxed);
    const bool decimating = factor != 0 && convolver.leftResampler != nullptr;
    float* delayedL = Scratch(kDelayedL);
    float* delayedR = Scratch(kDelayedR);
    if (decimating && !inputDecimated)
    {
        convolver.leftResampler->Downsample(delayedL, delayedL, engineFrames);
        if (mode == 1)
            convolver.rightResampler->Downsample(delayedR, delayedR, engineFrames);
        inputDecimated = true;
    }
    const float* inputs[2] = {delayedL, mode == 0 ? nullptr : (mode == 2 ? delayedL : delayedR)};
    float* outL = decimating ? Scratch(kDecimatedL) : wetL;
    float* outR = decimating ? Scratch(kDecimatedR) : wetR;
    float* outputs[2] = {outL, mode == 0 ? nullptr : outR};
    ModuleProcessContext engineContext = context;
    engineContext.mInputs = inputs;
    engineContext.mOutputs = outputs;
    engineContext.mInputCount = 2;
    engineContext.mOutputCount = 2;
    engineContext.mFrameCount = engineFrames;
    engineContext.mOffline = 0;
    ConvolutionEngine& engine = convolver.engine;
    if (engine.UpdateParameters(engineContext) && engine.GetInputCount() >= 2 && engine.GetOutputCount() >= 2)
    {
        engine.Process(engineContext);
        engine.SetParamsChanged(false);
    }
    if (decimating)
    {
        convolver.leftResampler->Upsample(outL, wetL, engineFrames);
        if (mode != 0)
            convolver.rightResampler->Upsample(outR, wetR, engineFrames);
    }
}

bool ConvolutionReverb::Process(const ModuleProcessContext& context)
{
    if (context.mOffline != 0)
        WaitForPostedBuilds();
    DrainAudioQueue();
    const std::uint32_t frames = std::min<std::uint32_t>(context.mFrameCount, static_cast<std::uint32_t>(mScratchFrames));
    const bool stereoIn = context.mInputCount >= 2 && context.mInputs[1] != nullptr;
    const bool stereoOut = context.mOutputCount >= 2 && context.mOutputs[1] != nullptr;
    const unsigned mode = !stereoOut ? 0 : (stereoIn ? 1 : 2);
    // Workers only while the host runs in real time: offline, every block is computed in place.
    const bool useWorkers = context.mOffline == 0;
    for (auto* convolver : {mCurrent.get(), mNext.get(), mPending.get()})
        if (convolver != nullptr)
            convolver->engine.SetUseWorkers(useWorkers);

    float* wetL = Scratch(kWetL);
    float* wetR = Scratch(kWetR);
    std::memset(wetL, 0, frames * sizeof(float));
    std::memset(wetR, 0, frames * sizeof(float));
    std::memset(Scratch(kDecimatedL), 0, frames * sizeof(float));
    std::memset(Scratch(kDecimatedR), 0, frames * sizeof(float));

    // Pre-delay: each frame is read at its own glided delay, then written.
    float* delay = Scratch(kDelay);
    for (std::uint32_t i = 0; i < frames; ++i)
        delay[i] = mPreDelaySmoother.Tick();
    const unsigned channels = mode == 1 ? 2 : 1;
    const bool bypassDelay = frames == 0 || delay[0] < 2.0f || delay[frames - 1] < 2.0f;
    for (unsigned c = 0; c < channels; ++c)
    {
        const float* in = context.mInputs[c];
        float* out = Scratch(c == 0 ? kDelayedL : kDelayedR);
        DelayLineBase<float>& line = mPreDelay[c];
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            if (bypassDelay)
                out[i] = in[i];
            else
            {
                const float d = delay[i];
                const int whole = static_cast<int>(d);
                out[i] = line.ReadInterpolated(whole, d - static_cast<float>(whole));
            }
            line.Write(in[i]);
        }
    }

    const unsigned factor = mDecimationFactor.load(std::memory_order_relaxed);
    const std::uint32_t engineFrames = factor != 0 ? frames / factor : frames;
    bool inputDecimated = false;
    if (mCurrent)
        RunConvolver(*mCurrent, context, mode, wetL, wetR, engineFrames, inputDecimated);
    else
    {
        const float gain = DbToGain(GetParameterValue(kIRGain));
        const float* delayedL = Scratch(kDelayedL);
        const float* delayedR = Scratch(kDelayedR);
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            wetL[i] = delayedL[i] * gain;
            wetR[i] = (mode == 1 ? delayedR[i] : delayedL[i]) * gain;
        }
    }

    const int fadeBehaviour = static_cast<int>(GetParameterValue(kImpulseFadeBehaviour));
    float* ramp = Scratch(kRamp);
    const bool atRest = mFade.mTarget == 1.0f && mFade.mCurrent == 1.0f;
    if (fadeBehaviour == 1 && !atRest)
    {
        mFade.ProcessBlock(ramp, frames);
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            wetL[i] *= ramp[i];
            wetR[i] *= ramp[i];
        }
        if (mFade.mTarget == 0.0f && mFade.mCurrent == 0.0f)
        {
            mCurrent = std::move(mNext);
            mNext.reset();
            mFade.mTarget = 1.0f;
        }
    }
    else if (fadeBehaviour == 0 && mFade.mCurrent != mFade.mTarget && mNext)
    {
        float* nextL = Scratch(kNextWetL);
        float* nextR = Scratch(kNextWetR);
        std::memset(nextL, 0, frames * sizeof(float));
        std::memset(nextR, 0, frames * sizeof(float));
        RunConvolver(*mNext, context, mode, nextL, nextR, engineFrames, inputDecimated);
        mFade.ProcessBlock(ramp, frames);
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            wetL[i] += (nextL[i] - wetL[i]) * ramp[i];
            wetR[i] += (nextR[i] - wetR[i]) * ramp[i];
        }
        if (mFade.mCurrent == mFade.mTarget)
        {
            mCurrent = std::move(mNext);
            mNext.reset();
            if (mPending)
            {
                mNext = std::move(mPending);
                mPending.reset();
                mFade.SetCurrentAndTarget(0.0f, 1.0f);
            }
        }
    }

    float* dry = Scratch(kDryGains);
    float* wet = Scratch(kWetGains);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        dry[i] = mDryGain.Tick();
        wet[i] = mWetGain.Tick();
    }
    const float* inL = context.mInputs[0];
    const float* inR = mode == 1 ? context.mInputs[1] : inL;
    float* outL = context.mOutputs[0];
    for (std::uint32_t i = 0; i < frames; ++i)
        outL[i] = dry[i] * inL[i] + wet[i] * wetL[i];
    if (mode != 0)
    {
        float* outR = context.mOutputs[1];
        for (std::uint32_t i = 0; i < frames; ++i)
            outR[i] = dry[i] * inR[i] + wet[i] * wetR[i];
    }
    mPlayed = true;
    return true;
}

} // namespace Quorvel::dsp
