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

void SfzVoice::UpdateMods(const RenderContext& context, bool always)
{
    if (!always && context.controllerVersion == mModsVersion)
        return;
    mModsVersion = context.controllerVersion;
    for (std::size_t t = 0; t < std::size(mMods); ++t)
    {
        float sum = 0.0f;
        for (const CCModulation& m : mRegion->modsByTarget[t])
            sum += m.depth * context.controllers[m.controller];
        mMods[t] = sum;
    }
}

void SfzVoice::Start(const PreparedRegion& region, const NoteStart& note, const RenderContext& context)
{
    mRegion = &region;
    UpdateMods(context, true);
    const RegionDescription& d = *region.description;
    mOpcodes.bendUp = d.bendUp, mOpcodes.bendDown = d.bendDown;
    mOpcodes.volume = d.volume, mOpcodes.amplitude = d.amplitude, mOpcodes.pan = d.pan, mOpcodes.width = d.width;
    mOpcodes.filegDepth = d.fileg.depth;
    mOpcodes.amplfo = d.amplfo, mOpcodes.pitchlfo = d.pitchlfo, mOpcodes.fillfo = d.fillfo;
    std::copy(std::begin(d.filters), std::end(d.filters), std::begin(mOpcodes.filters));
    std::copy(std::begin(d.eqs), std::end(d.eqs), std::begin(mOpcodes.eqs));
    mKey = note.key;
    mVelocity = std::clamp(note.velocity, 0, 127);
    mAge = note.age;
    mEvent = note.event;
    sustained = false;
    // A release-triggered voice has no key to hold it: its loop would play until stolen, so it
    // plays its sample once, as a sustain loop does after key-up.
    const bool released = d.trigger == TriggerMode::Release || d.trigger == TriggerMode::ReleaseKey;
    mLooping = region.looping && !released;
    mFadeGain = 1.0f;
    mFadeStep = 0.0f;
    mVelocityNorm = float(mVelocity) / 127.0f;

    mPosition = double(region.startFrame);
    mRatio = region.sample->sampleRate / double(context.sampleRate);
    mDelayFrames = static_cast<std::int64_t>(d.delay * context.sampleRate);

    mStaticCents = float(note.key - d.pitchKeycenter) * d.pitchKeytrack + d.tune + float(d.transpose) * 100.0f +
                   d.pitchVeltrack * mVelocityNorm +
                   (d.pitchRandom + Mod(ModTarget::PitchRandom)) * note.random[0];

    // Velocity: amp_veltrack blends between full level and the velocity curve.
    const float track = std::clamp((d.ampVeltrack + Mod(ModTarget::AmpVeltrack)) / 100.0f, -1.0f, 1.0f);
    const float curve = track >= 0.0f ? region.velocityCurve[mVelocity] : region.velocityCurve[127 - mVelocity];
    float gain = 1.0f - std::abs(track) + std::abs(track) * curve;
    gain *= Crossfade(mVelocity, d.xfinLovel, d.xfinHivel, d.xfoutLovel, d.xfoutHivel, d.xfVelcurve);
    gain *= Crossfade(note.key, d.xfinLokey, d.xfinHikey, d.xfoutLokey, d.xfoutHikey, d.xfKeycurve);
    if (released)
        gain *= DbToGain(-d.rtDecay * note.heldSeconds);
    gain *= DbToGain(d.ampRandom * note.random[2]);
    mStaticGain = gain;

    auto egTimes = [&](const EGDescription& eg, ModTarget first) {
        auto mod = [&](int offset) { return Mod(static_cast<ModTarget>(int(first) + offset)); };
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
        mFilterStates[f][0] = mFilterStates[f][1] = {};
        mFilterSettings[f][0] = mFilterSettings[f][1] = -1.0e9f;
    }
    for (int b = 0; b < 3; ++b)
    {
        mEqStates[b][0] = mEqStates[b][1] = {};
        mEqSettings[b][0] = mEqSettings[b][1] = mEqSettings[b][2] = -1.0e9f;
        mEqActive[b] = false;
    }
    mLfoPhase[0] = mLfoPhase[1] = mLfoPhase[2] = 0.0;
    mHasLfo[0] = region.hasAmpLfo, mHasLfo[1] = region.hasPitchLfo, mHasLfo[2] = region.hasFilLfo;
    mLfoDelay[0] = d.amplfo.delay, mLfoDelay[1] = d.pitchlfo.delay, mLfoDelay[2] = d.fillfo.delay;
    mSecondsPlayed = 0.0;
    mFirstControl = true;
    UpdateControl(context, 0);
    mFilterFade[0] = mFilterNeutral[0] ? 0.0f : 1.0f;
    mFilterFade[1] = mFilterNeutral[1] ? 0.0f : 1.0f;
}

void SfzVoice::NoteOff(float extraSeconds)
{
    if (!mRegion || mRegion->oneShot)
        return;
    if (mRegion->loopOnlyWhileHeld)
        mLooping = false;
    mAmpEnvelope.Release(mAmpEnvelope.ReleaseTime() + extraSeconds);
    mFilterEnvelope.Release(mFilterEnvelope.ReleaseTime() + extraSeconds);
}

void SfzVoice::FadeOut(int frames)
{
    if (!mRegion || mFadeStep > 0.0f)
        return;
    mFadeStep = 1.0f / float(std::max(frames, 1));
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

void SfzVoice::AdvanceLfo(int index, float frequency, double period)
{
    mLfoPhase[index] += frequency * period;
    mLfoPhase[index] -= double(static_cast<std::int64_t>(mLfoPhase[index])); // never negative
}

bool SfzVoice::QuietControl(const RenderContext& context) const
{
    return !mFirstControl && mLfosQuiet && context.controllerVersion == mModsVersion &&
           (mFilterEnvQuiet || mFilterEnvLevel == mLastFilterEnvLevel);
}

bool SfzVoice::IsQuiet(const RenderContext& context) const
{
    if (!QuietControl(context))
        return false;
    // The filter envelope must stay where it is (its level would be read at the end of each
    // period), every LFO must have passed its delay (its phase starts at a period's start), and
    // no filter may be fading in or out.
    if (mRegion->hasFilter[0] && !mFilterEnvQuiet && !mFilterEnvelope.IsAtRest())
        return false;
    for (int k = 0; k < 3; ++k)
        if (mHasLfo[k] && mSecondsPlayed < mLfoDelay[k])
            return false;
    for (int f = 0; f < 2; ++f)
        if (mRegion->hasFilter[f] && mFilterFade[f] != (mFilterNeutral[f] ? 0.0f : 1.0f))
            return false;
    return true;
}

void SfzVoice::UpdateControl(const RenderContext& context, int frames)
{
    const PeriodOpcodes& d = mOpcodes;
    const PreparedRegion& r = *mRegion;
    const float sr = context.sampleRate;
    const double period = double(frames) / sr;
    auto lfo = [&](int index, const LFODescription& desc, ModTarget depthTarget, ModTarget freqTarget) {
        const float frequency = std::max(0.0f, desc.frequency + Mod(freqTarget));
        const float depth = desc.depth + Mod(depthTarget);
        float value = 0.0f;
        if (mSecondsPlayed >= mLfoDelay[index])
        {
            const double since = mSecondsPlayed - mLfoDelay[index];
            const float fade = desc.fade > 0.0f ? float(std::min(1.0, since / desc.fade)) : 1.0f;
            // An LFO whose depth a controller holds at zero still runs, but needs no sine.
            value = depth != 0.0f ? LfoValue(mLfoPhase[index]) * depth * fade : 0.0f;
            AdvanceLfo(index, frequency, period);
        }
        mLfoFrequency[index] = frequency;
        return value;
    };

    // Between controller moves (the bend and tuning move the version too) a voice whose LFOs
    // are held at zero depth, and whose filter envelope is held at zero depth or stands still,
    // would compute every value below as it stands: only its clock and its LFOs' phases move
    // on, at the frequencies the last full update found.
    if (QuietControl(context))
    {
        for (int k = 0; k < 3; ++k)
            if (mHasLfo[k] && mSecondsPlayed >= mLfoDelay[k])
                AdvanceLfo(k, mLfoFrequency[k], period);
        mSecondsPlayed += period;
        return;
    }
    mLastFilterEnvLevel = mFilterEnvLevel;
    UpdateMods(context, false);
    mLfosQuiet = (!r.hasPitchLfo || d.pitchlfo.depth + Mod(ModTarget::PitchlfoDepth) == 0.0f) &&
                 (!r.hasAmpLfo || d.amplfo.depth + Mod(ModTarget::AmplfoDepth) == 0.0f) &&
                 (!r.hasFilLfo || d.fillfo.depth + Mod(ModTarget::FillfoDepth) == 0.0f);
    mFilterEnvQuiet = d.filegDepth + Mod(ModTarget::FilegDepth) == 0.0f;

    // Pitch.
    float cents = mStaticCents + Mod(ModTarget::Pitch) + context.engineCents;
    cents += context.bend >= 0.0f ? context.bend * d.bendUp : -context.bend * d.bendDown;
    if (r.hasPitchLfo)
        cents += lfo(1, d.pitchlfo, ModTarget::PitchlfoDepth, ModTarget::PitchlfoFreq);
    // Most voices hold their pitch, level and cutoff for many control periods: the powers are
    // recomputed only when their exponent moved.
    if (mFirstControl || cents != mLastCents)
    {
        mLastCents = cents;
        mStep = mRatio * std::exp2(double(std::clamp(cents, -9600.0f, 9600.0f)) / 1200.0);
    }

    // Level and placement.
    float volumeDb = d.volume + Mod(ModTarget::Volume);
    if (r.hasAmpLfo)
        volumeDb += lfo(0, d.amplfo, ModTarget::AmplfoDepth, ModTarget::AmplfoFreq);
    const float amplitude = std::clamp(d.amplitude + Mod(ModTarget::Amplitude), 0.0f, 100.0f) / 100.0f;
    if (mFirstControl || volumeDb != mLastVolumeDb)
    {
        mLastVolumeDb = volumeDb;
        mVolumeGain = DbToGain(std::min(volumeDb, 48.0f));
    }
    const float gain = mStaticGain * amplitude * mVolumeGain;
    const float pan = std::clamp(d.pan + Mod(ModTarget::Pan), -100.0f, 100.0f) / 100.0f;
    mWidth = std::clamp(d.width + Mod(ModTarget::Width), -100.0f, 100.0f) / 100.0f;
    const float targetL = gain * std::min(1.0f, 1.0f - pan);
    const float targetR = gain * std::min(1.0f, 1.0f + pan);
    if (mFirstControl)
        mGainL = targetL, mGainR = targetR;
    mTargetL = targetL;
    mTargetR = targetR;

    // Filters.
    const float filterEnvCents = (d.filegDepth + Mod(ModTarget::FilegDepth)) * mFilterEnvLevel;
    const float lfoCents = r.hasFilLfo ? lfo(2, d.fillfo, ModTarget::FillfoDepth, ModTarget::FillfoFreq) : 0.0f;
    for (int f = 0; f < 2; ++f)
    {
        if (!r.hasFilter[f])
            continue;
        const FilterDescription& fd = d.filters[f];
        const ModTarget cutoffTarget = f == 0 ? ModTarget::Cutoff : ModTarget::Cutoff2;
        const ModTarget resonanceTarget = f == 0 ? ModTarget::Resonance : ModTarget::Resonance2;
        const ModTarget veltrackTarget = f == 0 ? ModTarget::FilVeltrack : ModTarget::Fil2Veltrack;
        float c = mFilterCents[f] + Mod(cutoffTarget) + Mod(veltrackTarget) * mVelocityNorm;
        if (f == 0)
            c += filterEnvCents + lfoCents;
        if (mFirstControl || c != mLastFilterExponent[f])
        {
            mLastFilterExponent[f] = c;
            mCutoff[f] = fd.cutoff * std::exp2(std::clamp(c, -12000.0f, 12000.0f) / 1200.0f);
        }
        const float cutoff = mCutoff[f];
        const float resonance = fd.resonance + Mod(resonanceTarget);
        // Coefficients (a tangent and a power) only when the filter moved. A filter that turns
        // neutral keeps its last coefficients: it fades out as it sounded, without the transient
        // of a coefficient jump.
        if (cutoff != mFilterSettings[f][0] || resonance != mFilterSettings[f][1])
        {
            mFilterSettings[f][0] = cutoff, mFilterSettings[f][1] = resonance;
            mFilterNeutral[f] = SfzVoiceFilter::IsNeutral(fd.type, cutoff, resonance, sr);
            if (!mFilterNeutral[f] || mFirstControl)
                mFilters[f].Configure(fd.type, cutoff, resonance, sr);
        }
    }

    // EQ: coefficients only when a band moved.
    if (r.hasEq)
    {
        for (int b = 0; b < 3; ++b)
        {
            const EQDescription& e = d.eqs[b];
            const float freq = e.frequency + e.vel2freq * mVelocityNorm + Mod(static_cast<ModTarget>(int(ModTarget::Eq1Freq) + b));
            const float bw = e.bandwidth + Mod(static_cast<ModTarget>(int(ModTarget::Eq1Bw) + b));
            const float g = e.gain + e.vel2gain * mVelocityNorm + Mod(static_cast<ModTarget>(int(ModTarget::Eq1Gain) + b));
            if (freq != mEqSettings[b][0] || bw != mEqSettings[b][1] || g != mEqSettings[b][2])
            {
                mEqSettings[b][0] = freq, mEqSettings[b][1] = bw, mEqSettings[b][2] = g;
                mEq[b].Configure(freq, bw, g, sr);
                // A band within a hundredth of a dB of flat is left out; it restarts from rest.
                const bool active = std::abs(g) > 0.01f;
                if (active && !mEqActive[b])
                    mEqStates[b][0] = mEqStates[b][1] = {};
                mEqActive[b] = active;
            }
        }
    }
    mFirstControl = false;
    mSecondsPlayed += period;
}

namespace {

template <typename T>
inline float Cubic(const T* p, float f)
{
    const float xm1 = float(p[-1]), x0 = float(p[0]), x1 = float(p[1]), x2 = float(p[2]);
    const float c1 = 0.5f * (x1 - xm1);
    const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
    return ((c3 * f + c2) * f + c1) * f + x0;
}

// The kernels' reads for each sample format.
inline double ReadRun(const SfzVoiceKernels& k, const std::int16_t* left, const std::int16_t* right, bool stereo,
                      double position, double step, float scale, float* outL, float* outR, int frames,
                      std::int64_t readable)
{
    return stereo ? k.readStereo16(left, right, position, step, scale, outL, outR, frames, readable)
                  : k.readMono16(left, position, step, scale, outL, frames, readable);
}

inline double ReadRun(const SfzVoiceKernels& k, const float* left, const float* right, bool stereo, double position,
                      double step, float scale, float* outL, float* outR, int frames, std::int64_t readable)
{
    return stereo ? k.readStereo32(left, right, position, step, scale, outL, outR, frames, readable)
                  : k.readMono32(left, position, step, scale, outL, frames, readable);
}

} // namespace

// Reads `frames` interpolated frames into the buffers; returns how many the sample still had.
int SfzVoice::ReadSamples(int frames)
{
    const SampleData& s = *mRegion->sample;
    const bool stereo = s.channels > 1;
    if (s.int16)
        return ReadFrom(s.Channel16(0), s.Channel16(stereo ? 1 : 0), stereo, SampleData::kInt16Scale, frames);
    return ReadFrom(s.Channel(0), s.Channel(stereo ? 1 : 0), stereo, 1.0f, frames);
}

// Interpolation is linear in the taps, so integer samples are scaled once, after it.
template <typename T>
int SfzVoice::ReadFrom(const T* left, const T* right, bool stereo, float scale, int frames)
{
    const PreparedRegion& r = *mRegion;
    const std::int64_t loopStart = r.loopStart, loopEnd = r.loopEnd;
    const double loopLength = double(loopEnd - loopStart);
    const std::int64_t readable = r.sample->frames + SampleData::kPadding;

    int n = 0;
    while (n < frames)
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

        // Frames that need neither a wrap nor an end check: the four taps stay inside the loop,
        // or (without a loop) inside the sample and its silent padding. Nearly always every
        // frame left is one of them, which a product shows without a division.
        const double limit = mLooping ? double(loopEnd - 2) : double(r.endFrame);
        const int wanted = frames - n;
        int run = 0;
        if (mPosition + double(wanted - 1) * mStep < limit)
            run = wanted;
        else if (mPosition < limit)
            run = static_cast<int>(std::min<double>(wanted, std::floor((limit - mPosition) / mStep)));
        if (run > 0)
        {
            mPosition = ReadRun(*mKernels, left, right, stereo, mPosition, mStep, scale, mBufferL + n, mBufferR + n, run,
                                readable);
            n += run;
            continue;
        }

        // One frame near the loop's end: the taps past it wrap to its start.
        const std::int64_t i = static_cast<std::int64_t>(mPosition);
        const float f = static_cast<float>(mPosition - double(i));
        float taps[2][4];
        for (int t = 0; t < 4; ++t)
        {
            std::int64_t k = i - 1 + t;
            if (mLooping && k >= loopEnd)
                k = loopStart + (k - loopEnd) % (loopEnd - loopStart);
            taps[0][t] = float(left[k]);
            taps[1][t] = float(right[k]);
        }
        mBufferL[n] = Cubic(taps[0] + 1, f) * scale;
        mBufferR[n] = Cubic(taps[1] + 1, f) * scale;
        mPosition += mStep;
        ++n;
    }
    return n;
}

// A neutral filter is left out. One that leaves neutral resumes from a warm state and fades in
// from its input; one that enters neutral fades out the same way, with its last coefficients.
// The fade is long enough that even the phase shift of a low cutoff blends in without a step.
void SfzVoice::RunFilters(int frames, bool stereo)
{
    const PreparedRegion& r = *mRegion;
    bool run[2], fade[2];
    for (int f = 0; f < 2; ++f)
    {
        const float target = mFilterNeutral[f] ? 0.0f : 1.0f;
        run[f] = r.hasFilter[f] && (mFilterFade[f] > 0.0f || target > 0.0f);
        fade[f] = run[f] && mFilterFade[f] != target;
    }
    auto& st = mFilterStates;
    if (run[0] && run[1] && !fade[0] && !fade[1] && mFilters[0].IsTwoPole() && mFilters[1].IsTwoPole())
    {
        if (stereo)
            SfzVoiceFilter::SeriesStereo(mFilters[0], st[0][0], st[0][1], mFilters[1], st[1][0], st[1][1], mBufferL, mBufferR, frames);
        else
            SfzVoiceFilter::SeriesMono(mFilters[0], st[0][0], mFilters[1], st[1][0], mBufferL, frames);
        return;
    }
    for (int f = 0; f < 2; ++f)
    {
        if (!run[f])
            continue;
        if (fade[f] && frames > 0)
        {
            std::copy(mBufferL, mBufferL + frames, mDryL);
            if (stereo)
                std::copy(mBufferR, mBufferR + frames, mDryR);
            if (mFilterFade[f] == 0.0f)
            {
                mFilters[f].WarmStart(st[f][0], mBufferL[0]);
                mFilters[f].WarmStart(st[f][1], stereo ? mBufferR[0] : 0.0f);
            }
        }
        if (stereo)
            mFilters[f].Process(st[f][0], st[f][1], mBufferL, mBufferR, frames);
        else
            mFilters[f].Process(st[f][0], mBufferL, frames);
        if (fade[f])
        {
            // The weight of the filtered signal is a smoothstep of a linear ramp: no kink at
            // either end.
            const float slope = (mFilterNeutral[f] ? -1.0f : 1.0f) / float(kFilterFadeFrames);
            float position = mFilterFade[f];
            for (int i = 0; i < frames; ++i)
            {
                position = std::clamp(position + slope, 0.0f, 1.0f);
                const float w = position * position * (3.0f - 2.0f * position);
                mBufferL[i] = mDryL[i] + w * (mBufferL[i] - mDryL[i]);
                if (stereo)
                    mBufferR[i] = mDryR[i] + w * (mBufferR[i] - mDryR[i]);
            }
            mFilterFade[f] = position;
        }
    }
}

void SfzVoice::RunEq(int frames, bool stereo)
{
    for (int b = 0; b < 3; ++b)
    {
        if (!mEqActive[b])
            continue;
        if (stereo)
            mEq[b].Process(mEqStates[b][0], mEqStates[b][1], mBufferL, mBufferR, frames);
        else
            mEq[b].Process(mEqStates[b][0], mBufferL, frames);
    }
}

// The usual case of a stereo voice, its running filters two-pole and none fading: filters and
// EQ bands in one pass. False when the voice needs the general passes.
bool SfzVoice::RunFilterChain(int frames, bool stereo)
{
    if (!stereo)
        return false;
    const PreparedRegion& r = *mRegion;
    SfzFilterChain chain;
    for (int f = 0; f < 2; ++f)
    {
        const float target = mFilterNeutral[f] ? 0.0f : 1.0f;
        const bool run = r.hasFilter[f] && (mFilterFade[f] > 0.0f || target > 0.0f);
        if (!run)
            continue;
        if (mFilterFade[f] != target || !mFilters[f].IsTwoPole())
            return false;
        chain.filters[chain.filterCount] = &mFilters[f];
        chain.filterStates[chain.filterCount++] = mFilterStates[f];
    }
    for (int b = 0; b < 3 && r.hasEq; ++b)
    {
        if (!mEqActive[b])
            continue;
        chain.bands[chain.bandCount] = &mEq[b];
        chain.bandStates[chain.bandCount++] = mEqStates[b];
    }
    if (chain.filterCount + chain.bandCount > 0)
        mKernels->filterChainStereo(chain, mBufferL, mBufferR, frames);
    return true;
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
    SfzVoiceScratch& scratch = *context.scratch;
    mBufferL = scratch.left, mBufferR = scratch.right, mEnvelope = scratch.envelope;
    mDryL = scratch.dryLeft, mDryR = scratch.dryRight;
    while (done < frames && mRegion)
    {
        // Gains ramp over one period: a longer one only where the gains stand still.
        int n = std::min(kControlFrames, frames - done);
        if (frames - done > kControlFrames && IsQuiet(context))
            n = std::min(kQuietFrames, frames - done);
        const float startL = mGainL, startR = mGainR;
        UpdateControl(context, n);
        const int got = ReadSamples(n);
        mAmpEnvelope.Render(mEnvelope, n);
        if (mFadeStep > 0.0f)
        {
            for (int i = 0; i < n; ++i)
            {
                mFadeGain = std::max(0.0f, mFadeGain - mFadeStep);
                mEnvelope[i] *= mFadeGain;
            }
        }
        if (r.hasFilter[0])
            mFilterEnvLevel = mFilterEnvelope.Advance(n);
        const float stepL = (mTargetL - startL) / float(n);
        const float stepR = (mTargetR - startR) / float(n);
        const bool stereo = r.sample->channels > 1;
        if (stereo && mWidth != 1.0f)
            ApplyStereoWidth(mBufferL, mBufferR, got, mWidth);
        if (!RunFilterChain(got, stereo))
        {
            RunFilters(got, stereo);
            if (r.hasEq)
                RunEq(got, stereo);
        }
        mKernels->mix(mBufferL, stereo ? mBufferR : mBufferL, mEnvelope, startL, stepL, startR, stepR, left + done,
                      right + done, got);
        mGainL = mTargetL;
        mGainR = mTargetR;
        done += n;
        if (got < n || mAmpEnvelope.IsDone() || (mFadeStep > 0.0f && mFadeGain <= 0.0f))
            mRegion = nullptr;
    }
}

} // namespace Quorvel::sfz
