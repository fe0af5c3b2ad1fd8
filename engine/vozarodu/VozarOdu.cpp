#include "engine/vozarodu/VozarOdu.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Quorvel::VozarOduEngine {

namespace {

using dsp::EnvFollower;
using dsp::ModuleParam;

constexpr float kLog2Of10Over20 = 0.1660964f; // 2^(dB * this) = 10^(dB / 20)

float DbToGain(float db)
{
    return std::exp2(db * kLog2Of10Over20);
}

std::vector<ModuleParam> OwnParameters()
{
    const auto linear = [](const char* name, float low, float high) {
        return ModuleParam::WithMapping(name, 1, false, low, high, 1.0f, 0.5f);
    };
    std::vector<ModuleParam> p;
    p.push_back(linear("InputGain", -20.0f, 20.0f));
    p.push_back(linear("OutputGain", -64.0f, 12.0f));
    p.push_back(linear("InputVuLeft", VozarOdu::kMeterFloorDb, 0.0f));
    p.push_back(linear("InputVuRight", VozarOdu::kMeterFloorDb, 0.0f));
    p.push_back(linear("OutputVuLeft", VozarOdu::kMeterFloorDb, 0.0f));
    p.push_back(linear("OutputVuRight", VozarOdu::kMeterFloorDb, 0.0f));
    p.push_back(ModuleParam::Stepped("Bypass", 2, 0.0f, 1.0f));
    return p;
}

// Buffers hold whole groups of four frames: ramps are produced four at a time.
unsigned RoundUpToFour(unsigned frames)
{
    return frames == 0 ? 0 : ((frames - 1) & ~3u) + 4;
}

// Gain smoother block: the glide while it moves, else the constant target.
void FillGain(dsp::SmootherLPF& smoother, float* gain, unsigned frames)
{
    smoother.WriteRamp(gain, RoundUpToFour(frames));
}

} // namespace

VozarOdu::VozarOdu()
    : Base("VozarOdu", 5, 2, OwnParameters(), "Pedal1", "Pedal2", "Pedal3", "Pedal4", "Amplifier",
           "ConvoReverbVariant", "EnvFollowerInputLeft", "EnvFollowerInputRight", "EnvFollowerOutputLeft",
           "EnvFollowerOutputRight")
{
    // The meters read a slow peak envelope, close to what a level meter shows.
    ForEachMember([](auto& member) {
        if constexpr (std::is_same_v<std::decay_t<decltype(member)>, EnvFollower>)
        {
            member.SetParameterValue(EnvFollower::kAttack, 0.1f);
            member.SetParameterValue(EnvFollower::kRelease, 0.5f);
            member.SetParameterValue(EnvFollower::kRMSWindowDurationMs, 0.0f);
            member.SetParameterValue(EnvFollower::kFixedLinearGain, 1.0f);
            member.SetParameterValue(EnvFollower::kStereoInput, 0.0f);
        }
    });

    for (dsp::SmootherLPF* gain : {&mInputGain, &mOutputGain})
    {
        gain->mTime = kGainSmoothingSeconds;
        gain->mSamplesPerTick = 1;
    }
    mBypassMix.mTime = kBypassFadeSeconds;
    mBypassMix.mRange = 1.0f;
    mBypassMix.mSamplesPerTick = 1;
    mBypassMix.JumpTo(0.0f);
}

VozarOdu::~VozarOdu() = default;

Pedal& VozarOdu::GetPedal(unsigned slot)
{
    switch (std::min(slot, kPedalCount - 1))
    {
    case 0:
        return Member<kPedal1>();
    case 1:
        return Member<kPedal2>();
    case 2:
        return Member<kPedal3>();
    default:
        return Member<kPedal4>();
    }
}

void VozarOdu::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mSampleRate = sampleRate > 0.0f ? sampleRate : 44100.0f;
    Wake();
    mMaxFrames = RoundUpToFour(maxBlockSize);
    // Each channel is preceded by its activity marker and stays 16-byte aligned.
    mChannelStride = static_cast<std::size_t>(mMaxFrames) + 4;
    const std::size_t size = 5 * mChannelStride;
    const bool shrink = mWork.size() > size;
    mWork.assign(size, 0.0f);
    if (shrink)
        mWork.shrink_to_fit();
    mWorkData = mWork.data() + 4;
    for (unsigned c = 0; c < 5; ++c)
        Channel(c)[-1] = 1.0f;

    for (dsp::SmootherLPF* gain : {&mInputGain, &mOutputGain})
    {
        gain->mSampleRate = sampleRate;
        gain->mSamplesPerTick = 1;
        gain->UpdateCoefficients();
    }
    mBypassMix.mSampleRate = sampleRate;
    mBypassMix.mSamplesPerTick = 1;
    mBypassMix.UpdateCoefficients();
}

void VozarOdu::Reset(bool)
{
    Wake();
    mAsleep = false;
    mInputGain.JumpTo(DbToGain(OwnPlainValue(kInputGain)));
    mOutputGain.JumpTo(DbToGain(OwnPlainValue(kOutputGain)));
    mBypassMix.JumpTo(OwnPlainValue(kBypass) < 0.5f ? 1.0f : 0.0f);
}

bool VozarOdu::SetParameterNormalized(unsigned index, float value)
{
    if (!IsMeter(index))
        Wake();
    return Base::SetParameterNormalized(index, value);
}

bool VozarOdu::SetParameterValue(unsigned index, float plainValue)
{
    if (!IsMeter(index))
        Wake();
    return Base::SetParameterValue(index, plainValue);
}

std::size_t VozarOdu::SleepAfterFrames() const
{
    float echo = 0.0f;
    echo = std::max(echo, Pedal::LongestEchoSeconds(Member<kPedal1>().GetCurrentAlternative()));
    echo = std::max(echo, Pedal::LongestEchoSeconds(Member<kPedal2>().GetCurrentAlternative()));
    echo = std::max(echo, Pedal::LongestEchoSeconds(Member<kPedal3>().GetCurrentAlternative()));
    echo = std::max(echo, Pedal::LongestEchoSeconds(Member<kPedal4>().GetCurrentAlternative()));
    return static_cast<std::size_t>((kSilenceHoldSeconds + echo) * mSampleRate);
}

bool VozarOdu::ReverbsBusy()
{
    // No engine yet means one is being built: its result is taken over in a processed block.
    const auto busy = [](const dsp::ConvolutionReverb& reverb) {
        return reverb.Current() == nullptr || reverb.Next() != nullptr || reverb.Pending() != nullptr;
    };
    // Only the reverbs in use: a bypassed or unselected one takes its impulse over when it runs
    // again, after the parameter change that wakes the rack.
    ConvoReverbVariant& reverb = GetReverb();
    if (reverb.GetParameterNormalized(ConvoReverbVariant::kBypass) < 0.5f)
    {
        const uint64_t type = reverb.GetCurrentAlternative();
        if (type == 0 && busy(reverb.Legacy().Reverb()))
            return true;
        if (type == 1 && busy(reverb.Modern().Reverb()))
            return true;
    }
    return GetAmplifier().GetCurrentAlternative() == Amplifier::kTypeFenderTwin &&
           busy(GetAmplifier().GetFenderTwin().SpringReverb());
}

// Decides whether this piece is skipped as silence; when it is, writes its output. The chain
// holds the input after the input gain.
bool VozarOdu::Sleep(const float* const* chain, float* const* out, unsigned outputChannels, unsigned frames)
{
    float peak = 0.0f;
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < frames; ++i)
            peak = std::max(peak, std::fabs(chain[c][i]));
    if (!(peak <= kSilenceLevel))
    {
        Wake();
        return false;
    }
    // Only at rest: not while the rack's bypass fades, nor while a reverb takes over an impulse.
    if (!mSkipSilence || mQuietFrames < SleepAfterFrames() || mBypassMix.mCurrent != 1.0f ||
        mBypassMix.mTarget != 1.0f || ReverbsBusy())
        return false;
    // The processed signal is below the silence level: the output is silence.
    for (unsigned c = 0; c < outputChannels; ++c)
        std::fill(out[c], out[c] + frames, 0.0f);
    if (!mAsleep)
    {
        for (unsigned meter = kInputVuLeft; meter <= kOutputVuRight; ++meter)
            SetParameterValue(meter, kMeterFloorDb);
    }
    return true;
}

bool VozarOdu::UpdateParameters(const dsp::ModuleProcessContext&)
{
    if (OwnChanged(kInputGain))
        mInputGain.SetTarget(DbToGain(OwnPlainValue(kInputGain)));
    if (OwnChanged(kOutputGain))
        mOutputGain.SetTarget(DbToGain(OwnPlainValue(kOutputGain)));
    if (!OwnChanged(kBypass))
        return true;
    const float bypass = OwnPlainValue(kBypass);
    if (GetParameterNormalized(kBypass) >= 0.5f)
    {
        for (unsigned meter = kInputVuLeft; meter <= kOutputVuRight; ++meter)
            SetParameterNormalized(meter, 0.0f);
    }
    if (bypass > 0.5f)
    {
        // Engaging bypass leaves every tail and filter state as it is.
        mBypassMix.SetTarget(0.0f);
        return true;
    }
    mBypassMix.SetTarget(1.0f);
    RearmSlots();
    return true;
}

// Leaving bypass starts every slot's active effect from a cleared state, so no echo tail or
// reverb from before the bypass comes back with the fade-in.
void VozarOdu::RearmSlots()
{
    const auto rearm = [](auto& slot) {
        const uint64_t type = slot.ResolveAlternative();
        slot.VisitMember(static_cast<std::size_t>(type),
                         [](dsp::Module& alternative) { alternative.ResetModule(false); });
        slot.Reset(false);
        slot.SetFirstBlock(true);
    };
    rearm(Member<kPedal1>());
    rearm(Member<kPedal2>());
    rearm(Member<kPedal3>());
    rearm(Member<kPedal4>());
    rearm(Member<kAmplifier>());
    rearm(Member<kReverb>());
}

bool VozarOdu::Process(const dsp::ModuleProcessContext& context)
{
    if (context.mOutputCount != context.mInputCount || context.mInputCount == 0 || context.mInputs == nullptr ||
        context.mOutputs == nullptr || context.mInputs[0] == nullptr || context.mOutputs[0] == nullptr)
        return true;
    const unsigned channels = context.mInputCount;
    const unsigned frames = context.mFrameCount;

    // Channels beyond the stereo pair are not part of the rack: they pass unchanged.
    for (unsigned c = 2; c < channels; ++c)
    {
        if (context.mInputs[c] != nullptr && context.mOutputs[c] != nullptr && context.mInputs[c] != context.mOutputs[c])
            std::copy(context.mInputs[c], context.mInputs[c] + frames, context.mOutputs[c]);
    }

    if (OwnPlainValue(kBypass) != 0.0f && mBypassMix.mCurrent == mBypassMix.mTarget)
    {
        for (unsigned c = 0; c < std::min(channels, 2u); ++c)
        {
            const float* in = context.mInputs[c];
            float* out = context.mOutputs[c];
            if (in != nullptr && out != nullptr && in != out)
                std::copy(in, in + frames, out);
        }
        return true;
    }
    if (mMaxFrames == 0)
        return true;
    for (unsigned offset = 0; offset < frames; offset += mMaxFrames)
        ProcessPiece(context, offset, std::min(mMaxFrames, frames - offset));
    return true;
}

void VozarOdu::RunSlot(dsp::Module& slot, const dsp::ModuleProcessContext& context, const float* const* inputs,
                       unsigned inputCount, float* const* outputs, unsigned frames)
{
    dsp::ModuleProcessContext sub = context;
    sub.mInputs = inputs;
    sub.mInputCount = inputCount;
    sub.mOutputs = outputs;
    sub.mOutputCount = 2;
    sub.mFrameCount = frames;
    if (!dsp::RunModuleBlock(slot, sub))
    {
        // A slot that refuses the block passes its input on rather than leaving stale samples.
        for (unsigned c = 0; c < 2; ++c)
            std::copy(inputs[c], inputs[c] + frames, outputs[c]);
    }
}

void VozarOdu::Meter(EnvFollower& follower, const dsp::ModuleProcessContext& context, const float* channel,
                     unsigned frames, unsigned meterIndex)
{
    float* envelope = Channel(4);
    const float* inputs[1] = {channel};
    float* outputs[1] = {envelope};
    dsp::ModuleProcessContext sub = context;
    sub.mInputs = inputs;
    sub.mInputCount = 1;
    sub.mOutputs = outputs;
    sub.mOutputCount = 1;
    sub.mFrameCount = frames;
    if (!dsp::RunModuleBlock(follower, sub))
        return;
    const float e = envelope[0];
    // Not above 0 (silence, or a broken value) reads as the floor, never as minus infinity.
    const float db = e > 0.0f ? std::clamp(20.0f * std::log10(e), kMeterFloorDb, 0.0f) : kMeterFloorDb;
    SetParameterValue(meterIndex, db);
}

void VozarOdu::ProcessPiece(const dsp::ModuleProcessContext& context, unsigned offset, unsigned frames)
{
    const bool stereo = context.mInputCount != 1;
    const float* in[2];
    float* out[2];
    in[0] = context.mInputs[0] + offset;
    out[0] = context.mOutputs[0] + offset;
    // A mono signal (one channel, or the second input absent) runs as channel 0 on both sides.
    in[1] = stereo && context.mInputs[1] != nullptr ? context.mInputs[1] + offset : in[0];
    out[1] = stereo && context.mOutputs[1] != nullptr ? context.mOutputs[1] + offset : nullptr;
    const unsigned outputChannels = out[1] != nullptr ? 2 : 1;

    float* a[2] = {Channel(0), Channel(1)};
    float* b[2] = {Channel(2), Channel(3)};
    float* gain = Channel(4);
    // The chain starts in the output channels when they are the rack's own stereo pair; with
    // a mono signal, or outputs that are the input buffers (the dry signal is still needed for
    // the bypass crossfade), it starts and ends in work pair B.
    bool inPlace = false;
    for (unsigned c = 0; c < outputChannels; ++c)
        inPlace = inPlace || out[c] == in[0] || out[c] == in[1];
    float* const* chain = outputChannels == 2 && !inPlace ? out : b;

    FillGain(mInputGain, gain, frames);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < frames; ++i)
            chain[c][i] = gain[i] * in[c][i];
    mAsleep = Sleep(chain, out, outputChannels, frames);
    if (mAsleep)
        return;

    Meter(Member<kFollowerInputLeft>(), context, chain[0], frames, kInputVuLeft);
    if (outputChannels == 2)
        Meter(Member<kFollowerInputRight>(), context, chain[1], frames, kInputVuRight);

    const auto pedalInputs = [&](float* const* source) {
        mPedalInputs[0] = source[0];
        mPedalInputs[1] = source[1];
        return mPedalInputs.data();
    };
    RunSlot(Member<kPedal1>(), context, pedalInputs(chain), Pedal::kInputCount, a, frames);
    RunSlot(Member<kPedal2>(), context, pedalInputs(a), Pedal::kInputCount, b, frames);
    RunSlot(Member<kPedal3>(), context, pedalInputs(b), Pedal::kInputCount, a, frames);
    RunSlot(Member<kPedal4>(), context, pedalInputs(a), Pedal::kInputCount, b, frames);
    mAmplifierInputs = {b[0], b[1]};
    RunSlot(Member<kAmplifier>(), context, mAmplifierInputs.data(), 2, a, frames);
    mReverbInputs[0] = a[0];
    mReverbInputs[1] = a[1];
    RunSlot(Member<kReverb>(), context, mReverbInputs.data(), static_cast<unsigned>(mReverbInputs.size()), chain,
            frames);

    // The chain's output before the output gain: a tail still above the silence level keeps
    // the rack awake.
    float tail = 0.0f;
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < frames; ++i)
            tail = std::max(tail, std::fabs(chain[c][i]));
    if (tail <= kSilenceLevel)
        mQuietFrames += frames;
    else
        Wake();

    FillGain(mOutputGain, gain, frames);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < frames; ++i)
            chain[c][i] *= gain[i];

    Meter(Member<kFollowerOutputLeft>(), context, chain[0], frames, kOutputVuLeft);
    if (outputChannels == 2)
        Meter(Member<kFollowerOutputRight>(), context, chain[1], frames, kOutputVuRight);

    mBypassMix.ProcessBlock(gain, RoundUpToFour(frames));
    for (unsigned c = 0; c < outputChannels; ++c)
    {
        const float* dry = in[c];
        const float* wet = chain[c];
        float* o = out[c];
        for (unsigned i = 0; i < frames; ++i)
            o[i] = dry[i] + (wet[i] - dry[i]) * gain[i];
    }
}

} // namespace Quorvel::VozarOduEngine
