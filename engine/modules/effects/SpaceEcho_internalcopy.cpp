#include "engine/modules/effects/SpaceEcho_internalcopy.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Quorvel::dsp {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr double kTwoPiDouble = 6.283185307179586;

// Wow and flutter: harmonics of the capstan (f1) and of the pinch roller (f2 = f1 / 7), in
// samples of playback-head displacement at 48 kHz.
constexpr float kCapstanAmplitudes[11] = {50.0f,       1.4199417f,   0.48487377f,  0.22622521f,
                                          0.12523609f, 0.07725013f,  0.051344071f, 0.036042217f,
                                          0.026378939f, 0.019952621f, 0.0154992f};
constexpr float kPinchAmplitudes[9] = {8.3725004f, 3.6645572f, 0.0f, 1.8968937f, 0.0f,
                                       1.2904949f, 0.0f,       0.98189378f, 0.0f};

// Parabolic sine for phases in [0, 2 pi): accurate to about 0.1 %, and cheap enough to evaluate
// twenty oscillators per channel and block.
float FastSine(float x)
{
    const float xr = x > 3.1415927f ? x - kTwoPi : x;
    const float s = xr * (1.2732395f - 0.40528473f * std::fabs(xr));
    return s + 0.225f * (s * std::fabs(s) - s);
}

float WrapPhase(float phase)
{
    phase -= kTwoPi * std::floor(phase * (1.0f / kTwoPi));
    return phase >= kTwoPi ? 0.0f : phase;
}

} // namespace

SpaceEcho_internalcopy::SpaceEcho_internalcopy(std::string name)
    : UnitModule(std::move(name), 2, 2, std::size_t{kParamCount})
{
    for (const char* p : {"SingleHead", "InputVolume", "ModeSelector", "RepeatRate", "Intensity", "Bass", "Treble",
                          "EchoVolume", "HfBoost", "Hiss", "WownFlutter", "MidiSync"})
        AddParameter(ModuleParam(p));
    AddParameter(ModuleParam::Stepped("RepeatRateSynced", mSyncCount, 0.0f, 1.0f));

    for (Channel& c : mChannels)
    {
        c.rising.mTime = 10.0;
        c.falling.mTime = 5.0;
    }
    for (SmootherLPF* s : {&mInputGain, &mIntensity, &mEchoVolume, &mDepth})
        s->mTime = 0.1;

    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    mNoise = static_cast<uint32_t>(now);
    if (mNoise == 0)
        mNoise = 0x9e3779b9u; // the xorshift generator would stay at 0
}

void SpaceEcho_internalcopy::SetSyncTable(const float* noteValues, unsigned count)
{
    if (noteValues == nullptr || count == 0)
        return;
    mSyncTable = noteValues;
    mSyncCount = count;
    GetParam(kRepeatRateSynced) = ModuleParam::Stepped("RepeatRateSynced", count, 0.0f, 1.0f);
    SetParamsChanged(true);
}

SpaceEcho_internalcopy::Biquad SpaceEcho_internalcopy::LowPass(float cutoff, float halfInverseQ, float sampleRate)
{
    const float w0 = kTwoPi * cutoff / sampleRate;
    const float alpha = std::sin(w0) * halfInverseQ;
    const float c = std::cos(w0);
    Biquad f;
    f.b1 = (1.0f - c) / (1.0f + alpha);
    f.b0 = f.b2 = f.b1 * 0.5f;
    f.a1 = -2.0f * c / (1.0f + alpha);
    f.a2 = (1.0f - alpha) / (1.0f + alpha);
    return f;
}

float SpaceEcho_internalcopy::ClampCorner(float hz) const
{
    // At rates below about 36 kHz the tape's 16 kHz corners would pass Nyquist, where the
    // bilinear design folds over into a filter that rings or blows up.
    return std::min(hz, 0.45f * mSampleRate);
}

void SpaceEcho_internalcopy::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mSampleRate = sampleRate > 1.0f ? sampleRate : 1.0f;
    mSamplesPerMs = mSampleRate / 1000.0f;
    mRateFactor = mSampleRate / 48000.0f;
    mMaxBlock = maxBlockSize;
    const std::size_t rounded = (static_cast<std::size_t>(maxBlockSize) + 3u) & ~std::size_t(3);
    mWork.assign(5 * rounded, 0.0f);
    mWork.shrink_to_fit();
    mInputGainRamp = mWork.data();
    mIntensityRamp = mInputGainRamp + rounded;
    mVolumeRamp = mIntensityRamp + rounded;
    mDepthRamp = mVolumeRamp + rounded;
    mHeadOutput = mDepthRamp + rounded;

    for (Channel& c : mChannels)
        for (SmootherLPF* s : {&c.rising, &c.falling})
        {
            s->mSampleRate = mSampleRate;
            s->mSamplesPerTick = 1;
            s->UpdateCoefficients();
        }
    for (SmootherLPF* s : {&mInputGain, &mIntensity, &mEchoVolume, &mDepth})
    {
        s->mSampleRate = mSampleRate;
        s->mSamplesPerTick = 1;
        s->UpdateCoefficients();
    }

    mHeadCount = GetParameterNormalized(kSingleHead) > 0.5f ? 1 : kMaxHeads;

    mLineSize = static_cast<int32_t>(std::ceil(kTapeSeconds * mSampleRate)) + 5;
    for (Channel& c : mChannels)
        c.tape.Resize(mLineSize);

    // Coupling capacitor into the tone stack: 0.015027211 s / (1 + 0.01549721 s), bilinear.
    const float k = 0.03099442f * mSampleRate;
    mCouplingB = 0.030054422f * mSampleRate / (1.0f + k);
    mCouplingA1 = (1.0f - k) / (1.0f + k);
    mTapeLowPass = LowPass(ClampCorner(16000.0f), 0.6944444f, mSampleRate);
    mDriftLowPass = LowPass(2.62f, 0.70710355f, mSampleRate);
    for (Channel& c : mChannels)
        c.wow.Configure(mLineSize, static_cast<unsigned>(rounded), mDriftLowPass, mDepth, mRateFactor * 0.5f);
    {
        const float w0 = 628.31854f / mSampleRate;
        const float alpha = std::sin(w0);
        const float c = std::cos(w0);
        mHighPass.b0 = mHighPass.b2 = (1.0f + c) * 0.5f / (1.0f + alpha);
        mHighPass.b1 = -(1.0f + c) / (1.0f + alpha);
        mHighPass.a1 = -2.0f * c / (1.0f + alpha);
        mHighPass.a2 = (1.0f - alpha) / (1.0f + alpha);
    }
    DesignTone();
}

void SpaceEcho_internalcopy::DesignTone()
{
    // The pots' current positions: a reset (also when the rack leaves bypass) must not put the
    // user's tone settings back to the centre.
    const double bass = TapeToneStack::PotToOhms(GetParameterValue(kBass));
    const double treble = TapeToneStack::PotToOhms(GetParameterValue(kTreble));
    for (Channel& c : mChannels)
        c.tone.Design(bass, treble, mSampleRate);
}

double SpaceEcho_internalcopy::TargetDelaySamples(float tempo)
{
    const double longest = mHeadCount == 1 ? 16.0 : 16.0 / 3.0;
    double seconds;
    if (mSynced)
    {
        const float raw = GetParameterValue(kRepeatRateSynced);
        const unsigned index =
            raw >= 0.0f ? std::min(static_cast<unsigned>(raw), mSyncCount - 1) : 0u; // also for NaN
        // A host without tempo (0, negative, not a number) gives the longest time.
        seconds = tempo > 0.0f ? static_cast<double>(mSyncTable[index]) * 240.0 / static_cast<double>(tempo)
                               : longest;
        seconds = std::clamp(seconds, 0.0001, longest);
    }
    else
    {
        const float ms = GetParameterValue(kRepeatRate);
        seconds = ms > 0.0f ? std::min(static_cast<double>(ms) / 1000.0, longest) : 0.0;
    }
    // The heads read at least two samples behind the recording head (the interpolation reaches
    // one sample newer than the position it reads).
    return std::max(seconds * static_cast<double>(mSampleRate), 2.0);
}

void SpaceEcho_internalcopy::RandomisePhases(Channel& channel)
{
    for (float& phase : channel.capstanPhase)
        phase = static_cast<float>(static_cast<double>(NextNoise()) * (kTwoPiDouble / 4294967296.0));
    for (float& phase : channel.pinchPhase)
        phase = static_cast<float>(static_cast<double>(NextNoise()) * (kTwoPiDouble / 4294967296.0));
}

float SpaceEcho_internalcopy::AdvanceBanks(Channel& channel, float capstanHz)
{
    // Evaluated once per block (the longest block) and interpolated across it.
    const float step = kTwoPi * capstanHz * static_cast<float>(mMaxBlock) / mSampleRate;
    const float pinchStep = step * 0.14285715f;
    float sum = 0.0f;
    for (unsigned k = 0; k < kCapstanHarmonics; ++k)
    {
        channel.capstanPhase[k] = WrapPhase(channel.capstanPhase[k] + static_cast<float>(k + 1) * step);
        sum += kCapstanAmplitudes[k] * FastSine(channel.capstanPhase[k]);
    }
    for (unsigned k = 0; k < kPinchHarmonics; ++k)
    {
        channel.pinchPhase[k] = WrapPhase(channel.pinchPhase[k] + static_cast<float>(k + 1) * pinchStep);
        sum += kPinchAmplitudes[k] * FastSine(channel.pinchPhase[k]);
    }
    return sum;
}

void SpaceEcho_internalcopy::Reset(bool)
{
    mInputGain.JumpTo(std::pow(10.0f, GetParameterValue(kInputVolume) / 20.0f));
    mIntensity.JumpTo(GetParameterValue(kIntensity));
    mEchoVolume.JumpTo(GetParameterValue(kEchoVolume));
    mDepth.JumpTo(GetParameterValue(kWownFlutter));
    mMode = static_cast<int>(GetParameterValue(kModeSelector));
    // Taken from the parameter, not from the last update: after Init the heads start at the set
    // delay instead of gliding for seconds from a synced default.
    mSynced = GetParameterValue(kMidiSync) >= 0.5f;
    DesignTone();

    const double target = TargetDelaySamples(mTempo);
    const float w = std::clamp(static_cast<float>(mSamplesPerMs / target), 1.0f / 160.0f, 1.0f / 60.0f);
    mCapstanHz = 34.0f - 0.181f / w;
    for (Channel& c : mChannels)
    {
        const auto d = static_cast<float>(target);
        c.rising.JumpTo(d);
        c.falling.JumpTo(d);
        c.headDelay = d;
        c.tape.Reset();
        c.wow.Reset();
        c.headOffset = 0.0f;
        for (BiquadState& s : c.tapeLowPass)
            s = {};
        c.playbackLowPass = {};
        c.highPass = {};
        c.couplingX1 = c.couplingY1 = 0.0f;
        c.tone.Clear();
        RandomisePhases(c);
        c.lastModulation = AdvanceBanks(c, mCapstanHz);
    }
}

bool SpaceEcho_internalcopy::UpdateParameters(const ModuleProcessContext&)
{
    if (!IsAnyParamChanged())
        return true;
    if (IsParamChanged(kInputVolume))
        mInputGain.SetTarget(std::pow(10.0f, GetParameterValue(kInputVolume) / 20.0f));
    if (IsParamChanged(kModeSelector))
        mMode = static_cast<int>(GetParameterValue(kModeSelector));
    if (IsParamChanged(kIntensity))
        mIntensity.SetTarget(GetParameterValue(kIntensity));
    if (IsParamChanged(kEchoVolume))
        mEchoVolume.SetTarget(GetParameterValue(kEchoVolume));
    if (IsParamChanged(kWownFlutter))
        mDepth.SetTarget(GetParameterValue(kWownFlutter));
    if (IsParamChanged(kBass) || IsParamChanged(kTreble))
        DesignTone();
    if (IsParamChanged(kMidiSync))
        mSynced = GetParameterValue(kMidiSync) >= 0.5f;
    return true;
}


bool SpaceEcho_internalcopy::Process(const ModuleProcessContext& context)
{
    const unsigned rounded = (mMaxBlock + 3u) & ~3u;
    const unsigned frames = std::min(context.mFrameCount, rounded);
    const unsigned channels = std::min({context.mInputCount, context.mOutputCount, kMaxChannels});
    if (frames == 0 || channels == 0 || mLineSize == 0)
        return true;

    mTempo = context.mTempo;
    const double target = TargetDelaySamples(mTempo);

    // Tape speed: the reciprocal of the delay in ms, limited to the motor's 60 to 160 ms range.
    const float w = std::clamp(static_cast<float>(mSamplesPerMs / target), 1.0f / 160.0f, 1.0f / 60.0f);
    mCapstanHz = 34.0f - 0.181f / w;
    float cutoff, q;
    if (w > 0.009090909f)
    {
        cutoff = 17000.0f - 770000.0f * w;
        q = 0.4875f - 9.625f * w;
    }
    else
    {
        cutoff = 32500.0f - 2475000.0f * w;
        q = 1.6f - 132.0f * w;
    }
    mPlaybackLowPass = LowPass(ClampCorner(cutoff), 0.5f / q, mSampleRate);

    // One ramp per control for the block, shared by both channels.
    mInputGain.TickBlock(mInputGainRamp, frames);
    mIntensity.TickBlock(mIntensityRamp, frames);
    mEchoVolume.TickBlock(mVolumeRamp, frames);
    mDepthBefore = {mDepth.mCurrent, mDepth.mTarget, mDepth.mEpsilon};
    mDepth.TickBlock(mDepthRamp, frames);

    for (unsigned c = 0; c < channels; ++c)
    {
        const float* in = context.mInputs[c];
        float* out = context.mOutputs[c];
        if (in == nullptr || out == nullptr)
            continue;
        ProcessChannel(mChannels[c], in, out, frames, target);
    }
    // A mono source: the echo sounds on both outputs.
    if (channels == 1 && context.mOutputCount >= 2 && context.mOutputs[1] != nullptr &&
        context.mOutputs[0] != nullptr && context.mOutputs[1] != context.mOutputs[0])
        std::copy(context.mOutputs[0], context.mOutputs[0] + frames, context.mOutputs[1]);
    return true;
}

SpaceEcho_internalcopy::HeadMix SpaceEcho_internalcopy::HeadsFor(unsigned headCount, int mode)
{
    // The heads the mode mixes: the others are not read (their saturation is the costly part).
    if (headCount > 1)
        switch (mode)
        {
        case 2:
        case 6:
            return {2u, 1u, 1.0f};
        case 3:
        case 7:
            return {4u, 2u, 1.0f};
        case 4:
        case 9:
            return {6u, 0u, 0.5f};
        case 8:
            return {3u, 0u, 0.5f};
        case 10:
            return {5u, 0u, 0.5f};
        case 11:
            return {7u, 0u, 0.33333334f};
        default:
            break;
        }
    return {1u, 0u, 1.0f};
}

void SpaceEcho_internalcopy::ProcessChannel(Channel& ch, const float* in, float* out, unsigned frames, double target)
{
    const float mNew = AdvanceBanks(ch, mCapstanHz);
    const float mStep = (mNew - ch.lastModulation) / static_cast<float>(frames);
    ch.wow.Generate(mNoise, ch.lastModulation, mStep, mDepthBefore, mDepthRamp, frames);
    ch.lastModulation = mNew;
    const float* wow = ch.wow.Block();

    const auto d = static_cast<float>(target);
    const float newest = 2.0f;
    const auto oldest = static_cast<float>(mLineSize - 4);
    const HeadMix mix = HeadsFor(mHeadCount, mMode);
    const bool single = mix.used == 1u || mix.used == 2u || mix.used == 4u;
    const unsigned only = mix.used == 1u ? 0u : (mix.used == 2u ? 1u : 2u);

    // Heads resting on the target: every step of the glide below would leave both smoothers
    // and the heads exactly where they are, so the block skips it.
    const double dd = static_cast<double>(d);
    const bool resting = d == ch.headDelay && ch.falling.mCurrent == dd && ch.falling.mTarget == dd &&
                         ch.rising.mCurrent == dd && ch.rising.mTarget == dd;

    // The per-sample state and coefficients in locals for the block: the stores to the tape and
    // the output could otherwise alias them and force a reload and a store per sample.
    // (The four tape sections as separate variables: an array of them stays in memory.)
    BiquadState tape0 = ch.tapeLowPass[0], tape1 = ch.tapeLowPass[1], tape2 = ch.tapeLowPass[2],
                tape3 = ch.tapeLowPass[3];
    BiquadState playbackLowPass = ch.playbackLowPass;
    BiquadState highPass = ch.highPass;
    TapeToneStack tone = ch.tone;
    float couplingX1 = ch.couplingX1, couplingY1 = ch.couplingY1;
    float headOffset = ch.headOffset;
    float d1 = ch.headDelay;
    const Biquad tapeCoefficients = mTapeLowPass, playbackCoefficients = mPlaybackLowPass,
                 highPassCoefficients = mHighPass;
    const float couplingB = mCouplingB, couplingA1 = mCouplingA1;

    // The heads' mixed and saturated output at frame j, reading the tape `back` writes behind
    // where frame j reads it (the writes of the block's earlier frames not yet made). Sets
    // `fresh` when a read reaches a sample written less than `back` + 1 writes ago.
    // (Both inlined: called per frame, and their state is the loop's registers.)
    const auto readHeads = [&](const float* heads, float offset, int32_t back, bool& fresh) __attribute__((always_inline)) {
        float y[kMaxHeads] = {};
        for (unsigned k = 0; k < kMaxHeads; ++k)
        {
            if ((mix.used & (1u << k)) == 0)
                continue;
            const float p = std::clamp(heads[k] + offset, newest, oldest);
            const float whole = std::floor(p);
            const int32_t delay = static_cast<int32_t>(whole);
            fresh = fresh || delay - back < 2;
            y[k] = std::tanh(1.22857f * ch.tape.ReadInterpolated(delay - back, p - whole));
        }
        if (single)
            return y[only];
        // The heads in order, as the mix always added them.
        const unsigned first = (mix.used & 1u) != 0 ? 0u : 1u;
        float e = y[first];
        for (unsigned k = first + 1; k < kMaxHeads; ++k)
            if ((mix.used & (1u << k)) != 0)
                e += y[k];
        return e * mix.scale;
    };
    // The playback chain after the heads, the feedback onto the tape and the output.
    const auto playBack = [&](unsigned j, float x, float e) __attribute__((always_inline)) {
        e = tape0.Tick(tapeCoefficients, e);
        e = tape1.Tick(tapeCoefficients, e);
        e = tape2.Tick(tapeCoefficients, e);
        e = tape3.Tick(tapeCoefficients, e);
        e = playbackLowPass.Tick(playbackCoefficients, e);
        e = highPass.Tick(highPassCoefficients, e);

        const float h = couplingB * (e - couplingX1) - couplingA1 * couplingY1;
        couplingX1 = e;
        couplingY1 = h;
        const float t = tone.Tick(h);

        // The feedback leaves after the tape and playback filters, before the coupling and tone.
        ch.tape.Write(x + mIntensityRamp[j] * e);
        out[j] = t * mVolumeRamp[j];
    };

    // Heads at rest and every read older than the block: the heads' reads and saturation for the
    // whole block first (independent of each other), then the playback chain, which leaves the
    // processor more room to overlap the chain's frames. The same arithmetic in the same order.
    bool staged = false;
    if (resting)
    {
        const float heads[kMaxHeads] = {d, 2.0f * d, 3.0f * d};
        float offset = headOffset;
        bool fresh = false;
        for (unsigned j = 0; j < frames && !fresh; ++j)
        {
            offset = 0.9f * ch.wow.Read(j, static_cast<int32_t>(heads[mix.offsetHead])) + wow[j];
            mHeadOutput[j] = readHeads(heads, offset, static_cast<int32_t>(j), fresh);
        }
        if (!fresh)
        {
            staged = true;
            d1 = d;
            headOffset = offset;
            for (unsigned j = 0; j < frames; ++j)
                playBack(j, mInputGainRamp[j] * in[j], mHeadOutput[j]);
        }
    }

    for (unsigned j = 0; j < frames && !staged; ++j)
    {
        const float x = mInputGainRamp[j] * in[j];

        // The motor's glide. The smoother that is not gliding waits at the current delay, so a
        // reversal of direction continues from where the heads are instead of jumping.
        if (resting)
            d1 = d;
        else if (d > d1)
        {
            ch.rising.SetTarget(d);
            d1 = ch.rising.Tick();
            ch.falling.JumpTo(d1);
        }
        else
        {
            ch.falling.SetTarget(d);
            d1 = ch.falling.Tick();
            ch.rising.JumpTo(d1);
        }
        const float heads[kMaxHeads] = {d1, 2.0f * d1, 3.0f * d1};

        headOffset = 0.9f * ch.wow.Read(j, static_cast<int32_t>(heads[mix.offsetHead])) + wow[j];
        bool fresh = false;
        playBack(j, x, readHeads(heads, headOffset, 0, fresh));
    }

    ch.tapeLowPass[0] = tape0;
    ch.tapeLowPass[1] = tape1;
    ch.tapeLowPass[2] = tape2;
    ch.tapeLowPass[3] = tape3;
    ch.playbackLowPass = playbackLowPass;
    ch.highPass = highPass;
    ch.tone = tone;
    ch.couplingX1 = couplingX1;
    ch.couplingY1 = couplingY1;
    ch.headOffset = headOffset;
    ch.headDelay = d1;
    ch.wow.Advance(frames);
}

} // namespace Quorvel::dsp
