#include "platform/sfz/SfzVoice.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::sfz {

namespace {

float DbToGain(float db)
{
    return std::exp(db * 0.11512925f); // ln(10) / 20
}

float Crossfade(int value, int inLo, int inHi, int outLo, int outHi, CrossfadeCurve curve)
{
    float gain = 1.0f;
    if (inHi > inLo)
        gain *= value <= inLo ? 0.0f : value >= inHi ? 1.0f : float(value - inLo) / float(inHi - inLo);
    if (outHi > outLo)
        gain *= value <= outLo ? 1.0f : value >= outHi ? 0.0f : float(outHi - value) / float(outHi - outLo);
    return curve == CrossfadeCurve::Power ? std::sqrt(gain) : gain;
}

float LfoValue(double phase)
{
    return static_cast<float>(std::sin(phase * 2.0 * M_PI));
}

} // namespace

float SfzVoice::Mod(ModTarget target, const RenderContext& context) const
{
    float sum = 0.0f;
    for (const CCModulation& m : mRegion->modsByTarget[static_cast<std::size_t>(target)])
        sum += m.depth * context.controllers[m.controller].load(std::memory_order_relaxed);
    return sum;
}

void SfzVoice::Start(const PreparedRegion& region, const NoteStart& note, const RenderContext& context)
{
    mRegion = &region;
    const RegionDescription& d = *region.description;
    mKey = note.key;
    mVelocity = std::clamp(note.velocity, 0, 127);
    mAge = note.age;
    mEvent = note.event;
    sustained = false;
    mLooping = region.looping;
    mVelocityNorm = float(mVelocity) / 127.0f;

    mPosition = double(region.startFrame);
    mRatio = region.sample->sampleRate / double(context.sampleRate);
    mDelayFrames = static_cast<std::int64_t>(d.delay * context.sampleRate);

    mStaticCents = float(note.key - d.pitchKeycenter) * d.pitchKeytrack + d.tune + float(d.transpose) * 100.0f +
                   d.pitchVeltrack * mVelocityNorm +
                   (d.pitchRandom + Mod(ModTarget::PitchRandom, context)) * note.random[0];

    // Velocity: amp_veltrack blends between full level and the velocity curve.
    const float track = std::clamp((d.ampVeltrack + Mod(ModTarget::AmpVeltrack, context)) / 100.0f, -1.0f, 1.0f);
    const float curve = track >= 0.0f ? region.velocityCurve[mVelocity] : region.velocityCurve[127 - mVelocity];
    float gain = 1.0f - std::abs(track) + std::abs(track) * curve;
    gain *= Crossfade(mVelocity, d.xfinLovel, d.xfinHivel, d.xfoutLovel, d.xfoutHivel, d.xfVelcurve);
    gain *= Crossfade(note.key, d.xfinLokey, d.xfinHikey, d.xfoutLokey, d.xfoutHikey, d.xfKeycurve);
    if (d.trigger == TriggerMode::Release || d.trigger == TriggerMode::ReleaseKey)
        gain *= DbToGain(-d.rtDecay * note.heldSeconds);
    gain *= DbToGain(d.ampRandom * note.random[2]);
    mStaticGain = gain;

    auto egTimes = [&](const EGDescription& eg, ModTarget first) {
        auto mod = [&](int offset) { return Mod(static_cast<ModTarget>(int(first) + offset), context); };
        SfzEnvelope::Times t;
        t.delay = eg.delay + eg.vel2delay * mVelocityNorm + mod(0);
        t.start = eg.start / 100.0f;
        t.attack = eg.attack + eg.vel2attack * mVelocityNorm + mod(1);
        t.hold = eg.hold + eg.vel2hold * mVelocityNorm + mod(2);
        t.decay = eg.decay + eg.vel2decay * mVelocityNorm + mod(3);
        t.sustain = (eg.sustain + eg.vel2sustain * mVelocityNorm + mod(4)) / 100.0f;
        t.release = eg.release + eg.vel2release * mVelocityNorm + mod(5);
        return t;
    };
    mAmpEnvelope.Start(egTimes(d.ampeg, ModTarget::AmpegDelay), context.sampleRate);
    mFilterEnvelope.Start(egTimes(d.fileg, ModTarget::FilegDelay), context.sampleRate);
    mFilterEnvLevel = 0.0f;

    for (int f = 0; f < 2; ++f)
    {
        const FilterDescription& fd = d.filters[f];
        mFilterCents[f] = fd.keytrack * float(note.key - fd.keycenter) + fd.veltrack * mVelocityNorm + fd.random * note.random[1];
        mFilters[f][0].Reset();
        mFilters[f][1].Reset();
    }
    for (int b = 0; b < 3; ++b)
    {
        mEq[b][0].Reset();
        mEq[b][1].Reset();
        mEqState[b][0] = mEqState[b][1] = mEqState[b][2] = -1.0e9f;
    }
    mLfoPhase[0] = mLfoPhase[1] = mLfoPhase[2] = 0.0;
    mSecondsPlayed = 0.0;
    mFirstControl = true;
    UpdateControl(context, 0);
}

void SfzVoice::NoteOff()
{
    if (!mRegion || mRegion->oneShot)
        return;
    if (mRegion->loopOnlyWhileHeld)
        mLooping = false;
    mAmpEnvelope.Release();
    mFilterEnvelope.Release();
}

void SfzVoice::Release(float seconds)
{
    if (!mRegion)
        return;
    if (mRegion->loopOnlyWhileHeld)
        mLooping = false;
    mAmpEnvelope.Release(seconds);
    mFilterEnvelope.Release(seconds);
}

void SfzVoice::UpdateControl(const RenderContext& context, int frames)
{
    const RegionDescription& d = *mRegion->description;
    const PreparedRegion& r = *mRegion;
    const float sr = context.sampleRate;
    const double period = double(frames) / sr;

    auto lfo = [&](int index, const LFODescription& desc, ModTarget depthTarget, ModTarget freqTarget) {
        const float frequency = std::max(0.0f, desc.frequency + Mod(freqTarget, context));
        const float depth = desc.depth + Mod(depthTarget, context);
        float value = 0.0f;
        if (mSecondsPlayed >= desc.delay)
        {
            const double since = mSecondsPlayed - desc.delay;
            const float fade = desc.fade > 0.0f ? float(std::min(1.0, since / desc.fade)) : 1.0f;
            value = LfoValue(mLfoPhase[index]) * depth * fade;
            mLfoPhase[index] += frequency * period;
            mLfoPhase[index] -= std::floor(mLfoPhase[index]);
        }
        return value;
    };

    // Pitch.
    float cents = mStaticCents + Mod(ModTarget::Pitch, context) + context.engineCents;
    cents += context.bend >= 0.0f ? context.bend * d.bendUp : -context.bend * d.bendDown;
    if (r.hasPitchLfo)
        cents += lfo(1, d.pitchlfo, ModTarget::PitchlfoDepth, ModTarget::PitchlfoFreq);
    mStep = mRatio * std::exp2(double(std::clamp(cents, -9600.0f, 9600.0f)) / 1200.0);

    // Level and placement.
    float volumeDb = d.volume + Mod(ModTarget::Volume, context);
    if (r.hasAmpLfo)
        volumeDb += lfo(0, d.amplfo, ModTarget::AmplfoDepth, ModTarget::AmplfoFreq);
    const float amplitude = std::clamp(d.amplitude + Mod(ModTarget::Amplitude, context), 0.0f, 100.0f) / 100.0f;
    const float gain = mStaticGain * amplitude * DbToGain(std::min(volumeDb, 48.0f));
    const float pan = std::clamp(d.pan + Mod(ModTarget::Pan, context), -100.0f, 100.0f) / 100.0f;
    mWidth = std::clamp(d.width + Mod(ModTarget::Width, context), -100.0f, 100.0f) / 100.0f;
    const float targetL = gain * std::min(1.0f, 1.0f - pan);
    const float targetR = gain * std::min(1.0f, 1.0f + pan);
    if (mFirstControl)
        mGainL = targetL, mGainR = targetR;
    mTargetL = targetL;
    mTargetR = targetR;

    // Filters.
    const float filterEnvCents = (d.fileg.depth + Mod(ModTarget::FilegDepth, context)) * mFilterEnvLevel;
    const float lfoCents = r.hasFilLfo ? lfo(2, d.fillfo, ModTarget::FillfoDepth, ModTarget::FillfoFreq) : 0.0f;
    for (int f = 0; f < 2; ++f)
    {
        if (!r.hasFilter[f])
            continue;
        const FilterDescription& fd = d.filters[f];
        const ModTarget cutoffTarget = f == 0 ? ModTarget::Cutoff : ModTarget::Cutoff2;
        const ModTarget resonanceTarget = f == 0 ? ModTarget::Resonance : ModTarget::Resonance2;
        const ModTarget veltrackTarget = f == 0 ? ModTarget::FilVeltrack : ModTarget::Fil2Veltrack;
        float c = mFilterCents[f] + Mod(cutoffTarget, context) + Mod(veltrackTarget, context) * mVelocityNorm;
        if (f == 0)
            c += filterEnvCents + lfoCents;
        const float cutoff = fd.cutoff * std::exp2(std::clamp(c, -12000.0f, 12000.0f) / 1200.0f);
        const float resonance = fd.resonance + Mod(resonanceTarget, context);
        const FilterType type = fd.type == FilterType::None ? FilterType::Lowpass2 : fd.type;
        mFilters[f][0].Configure(type, cutoff, resonance, sr);
        mFilters[f][1].Configure(type, cutoff, resonance, sr);
    }

    // EQ: coefficients only when a band moved.
    if (r.hasEq)
    {
        for (int b = 0; b < 3; ++b)
        {
            const EQDescription& e = d.eqs[b];
            const float freq = e.frequency + e.vel2freq * mVelocityNorm + Mod(static_cast<ModTarget>(int(ModTarget::Eq1Freq) + b), context);
            const float bw = e.bandwidth + Mod(static_cast<ModTarget>(int(ModTarget::Eq1Bw) + b), context);
            const float g = e.gain + e.vel2gain * mVelocityNorm + Mod(static_cast<ModTarget>(int(ModTarget::Eq1Gain) + b), context);
            if (freq != mEqState[b][0] || bw != mEqState[b][1] || g != mEqState[b][2])
            {
                mEqState[b][0] = freq, mEqState[b][1] = bw, mEqState[b][2] = g;
                mEq[b][0].Configure(freq, bw, g, sr);
                mEq[b][1].Configure(freq, bw, g, sr);
            }
        }
    }
    mFirstControl = false;
    mSecondsPlayed += period;
}

// Reads `frames` interpolated frames into the buffers; returns how many the sample still had.
int SfzVoice::ReadSamples(int frames)
{
    const PreparedRegion& r = *mRegion;
    const SampleData& s = *r.sample;
    const float* left = s.Channel(0);
    const float* right = s.channels > 1 ? s.Channel(1) : left;
    const std::int64_t loopStart = r.loopStart, loopEnd = r.loopEnd;
    const double loopLength = double(loopEnd - loopStart);

    for (int n = 0; n < frames; ++n)
    {
        if (mLooping)
        {
            if (mPosition >= double(loopEnd))
                mPosition = double(loopStart) + std::fmod(mPosition - double(loopEnd), loopLength);
        }
        else if (mPosition >= double(r.endFrame))
        {
            return n;
        }
        const std::int64_t i = static_cast<std::int64_t>(mPosition);
        const float f = static_cast<float>(mPosition - double(i));
        std::int64_t i0 = i - 1, i1 = i, i2 = i + 1, i3 = i + 2;
        if (mLooping && i3 >= loopEnd)
        {
            auto wrap = [&](std::int64_t k) { return k >= loopEnd ? loopStart + (k - loopEnd) % (loopEnd - loopStart) : k; };
            i1 = wrap(i1), i2 = wrap(i2), i3 = wrap(i3);
        }
        auto cubic = [&](const float* x) {
            const float xm1 = x[i0], x0 = x[i1], x1 = x[i2], x2 = x[i3];
            const float c1 = 0.5f * (x1 - xm1);
            const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
            const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
            return ((c3 * f + c2) * f + c1) * f + x0;
        };
        mBufferL[n] = cubic(left);
        mBufferR[n] = s.channels > 1 ? cubic(right) : mBufferL[n];
        mPosition += mStep;
    }
    return frames;
}

void SfzVoice::Render(float* left, float* right, int frames, const RenderContext& context)
{
    if (!mRegion)
        return;
    int done = 0;
    if (mDelayFrames > 0)
    {
        const int wait = static_cast<int>(std::min<std::int64_t>(mDelayFrames, frames));
        mDelayFrames -= wait;
        done = wait;
    }
    const PreparedRegion& r = *mRegion;
    while (done < frames && mRegion)
    {
        const int n = std::min(kControlFrames, frames - done);
        const float startL = mGainL, startR = mGainR;
        UpdateControl(context, n);
        const int got = ReadSamples(n);
        mAmpEnvelope.Render(mEnvelope, n);
        if (r.hasFilter[0])
        {
            float scratch[kControlFrames];
            mFilterEnvelope.Render(scratch, n);
            mFilterEnvLevel = scratch[n - 1];
        }
        const float stepL = (mTargetL - startL) / float(n);
        const float stepR = (mTargetR - startR) / float(n);
        const bool stereo = r.sample->channels > 1;
        const float width = mWidth;
        float* outL = left + done;
        float* outR = right + done;
        for (int i = 0; i < got; ++i)
        {
            float l = mBufferL[i];
            float rr = mBufferR[i];
            if (stereo && width != 1.0f)
            {
                const float mid = 0.5f * (l + rr), side = 0.5f * (l - rr) * width;
                l = mid + side;
                rr = mid - side;
            }
            for (int f = 0; f < 2; ++f)
            {
                if (r.hasFilter[f])
                {
                    l = mFilters[f][0].Process(l);
                    rr = stereo ? mFilters[f][1].Process(rr) : l;
                }
            }
            if (r.hasEq)
            {
                for (int b = 0; b < 3; ++b)
                {
                    l = mEq[b][0].Process(l);
                    rr = stereo ? mEq[b][1].Process(rr) : l;
                }
            }
            const float env = mEnvelope[i];
            outL[i] += l * env * (startL + stepL * float(i + 1));
            outR[i] += rr * env * (startR + stepR * float(i + 1));
        }
        mGainL = mTargetL;
        mGainR = mTargetR;
        done += n;
        if (got < n || mAmpEnvelope.IsDone())
            mRegion = nullptr;
    }
}

} // namespace Quorvel::sfz
