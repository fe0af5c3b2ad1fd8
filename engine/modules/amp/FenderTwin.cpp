#include "engine/modules/amp/FenderTwin.h"

#include "engine/modules/amp/SpringImpulse.h"
#include "engine/modules/amp/TwinLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

namespace Quorvel::dsp
{
namespace
{
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kSmoothingTime = 0.06f;
// Long enough for the slowest coupling network (the vibrato stage's, about 0.8 s) to settle:
// after a shorter warm-up the level still creeps by several per cent after every reset.
constexpr float kWarmUpSeconds = 6.0f;
constexpr unsigned kLoop0 = 4; // scratch buffers 4 and 5: the reverb loop of channels 0 and 1

constexpr float kOutputC2 = 3681.3916f;

// The power stage's output network and input port at a sample rate.
struct OutputStageBasis
{
    float i, kNet, l, o, q, hq, vt, omega, y1, y2, s5;
};

OutputStageBasis OutputStage(float fs)
{
    const float t = 1.0f / fs;
    const float c1 = 8.180081e-08f, c3 = 8347.59375f, c4 = 2.5589538f, c5 = 0.9182191f;
    OutputStageBasis b{};
    b.i = 1.0f / (c1 * 2.0f * fs * kOutputC2 + 1.0f);
    b.kNet = b.i * kOutputC2 + c3;
    b.l = b.kNet / (2.0f * fs * c4 + b.kNet);
    const float pd = 6097.561f * t + 0.0576f * fs + c5 + 0.0048196567f * (1.0f - b.l) * b.kNet;
    b.o = 1.0f / pd;
    b.q = 0.00168f * fs + 194.6025f * b.o;
    b.hq = (b.q + 7.0f) / 2.0f;
    b.vt = 0.00015014339f * fs + 0.011410897f + b.hq;
    b.omega = 15000.0f / ((42.44f * fs + 15000.0f) * b.vt * 499.52252f + 636600.0f * fs);
    b.y1 = b.omega * b.vt * 499.52252f;
    b.y2 = 42.44f * fs * b.y1;
    b.s5 = b.y2 + 0.075f * fs;
    return b;
}

std::vector<ModuleParam> MakeParameters()
{
    const auto exponential = [](const char* name, float order) {
        return ModuleParam::WithMapping(name, 4, false, 0.0f, 1.0f, order, 0.5f);
    };
    std::vector<ModuleParam> p;
    p.reserve(FenderTwin::kParamCount);
    p.push_back(exponential("Bass", 1.7f));
    p.push_back(exponential("Mid", 1.7f));
    p.push_back(exponential("Treble", 1.7f));
    p.push_back(exponential("Volume", 1.7f));
    p.emplace_back("Bright");
    p.emplace_back("ReverbLevel");
    p.push_back(exponential("Speed", -4.5f));
    p.push_back(exponential("Intensity", -4.5f));
    p.emplace_back("MvPulled");
    p.push_back(exponential("MasterVolume", 1.7f));
    p.emplace_back("OnAxis");
    return p;
}

float Switch(float value)
{
    return value >= 0.5f ? 1.0f : 0.0f;
}

// Pot positions are physical: 0..1 whatever the host sends (the formulas divide by terms that
// vanish outside that range).
float Pot(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

void TriodeCoefficients::Compute(float rl, float rk, float kk)
{
    twin::ComputeTriode(*this, rl, rk, kk);
}

TwinCircuitState::TwinCircuitState()
{
    for (SmootherLPF* s : {&bass, &mid, &treble, &volume, &reverbLevel, &masterVolume, &fade})
    {
        s->mTime = kSmoothingTime;
        s->mSamplesPerTick = 1;
    }
    for (SmootherSRL* s : {&bright, &intensity, &mvPulled, &onAxis})
    {
        s->mTime = kSmoothingTime;
        s->mRange = 1.0f;
        s->mSamplesPerTick = 1;
    }
}

FenderTwin::FenderTwin(std::string name)
    : UnitModule(std::move(name), 2, 2, MakeParameters()), mSpringReverb("ConvolutionReverb")
{
    mSpringReverb.SetParameterNormalized(ConvolutionReverb::kWet, 1.0f);
    // The tank answers at once: no pre-delay, so no second of input kept for one.
    mSpringReverb.SetLongestPreDelay(0.0f);
    // Name stored only: the impulse is built by the reverb's own SetSampleRate.
    mSpringReverb.RequestImpulse("p", 1, false, false, 0.0f);
    mSpringReverb.mLoader = [this](const std::string& name, AlignedFloatVector& left, AlignedFloatVector& right,
                                   float& sampleRate, std::optional<ConvolutionReverb::IrDecayData>& decay) {
        return LoadTankImpulse(name, left, right, sampleRate, decay);
    };
}

FenderTwin::~FenderTwin() = default;

void FenderTwin::Terminate()
{
    mSpringReverb.Terminate();
}

bool FenderTwin::SpringImpulseLoader(const std::string&, AlignedFloatVector& left, AlignedFloatVector& right,
                                     float& sampleRate, std::optional<ConvolutionReverb::IrDecayData>&)
{
    const std::vector<float>& impulse = SpringTankImpulse();
    left.assign(impulse.begin(), impulse.end());
    right.clear();
    sampleRate = kSpringImpulseRate;
    return true;
}

bool FenderTwin::LoadTankImpulse(const std::string& name, AlignedFloatVector& left, AlignedFloatVector& right,
                                 float& sampleRate, std::optional<ConvolutionReverb::IrDecayData>& decay)
{
    ConvolutionReverb& tank = mSpringReverb;
    const bool plain = tank.GetParameterValue(ConvolutionReverb::kIRGain) == 0.0f &&
                       tank.GetParameterValue(ConvolutionReverb::kStretch) == 1.0f &&
                       tank.GetParameterValue(ConvolutionReverb::kLengthFactor) == 1.0f &&
                       tank.GetParameterValue(ConvolutionReverb::kDecay) == 1.0f;
    const float rate = mTankRate.load();
    const unsigned factor = std::max(tank.DecimationFactorFor(rate, mTankBlock.load()), 1u);
    const auto f = static_cast<double>(factor);
    // The build's own ratio for the stored impulse, and the one it will find for the impulse at
    // the engine's rate: exactly 1 (no conversion, no gain) for every whole rate.
    const double ratio = static_cast<double>(rate) / (static_cast<double>(kSpringImpulseRate) * f);
    const float engineRate = rate / static_cast<float>(factor);
    const bool converted = static_cast<double>(rate) / (static_cast<double>(engineRate) * f) == 1.0;
    if (!plain || !(rate > 0.0f) || ratio == 1.0 || !converted)
        return SpringImpulseLoader(name, left, right, sampleRate, decay);
    const AlignedFloatVector& impulse = SpringTankImpulseAt(ratio);
    left.assign(impulse.begin(), impulse.end());
    right.clear();
    sampleRate = engineRate;
    return true;
}

namespace
{
// Smoother rates and step counts: every smoother advances once per block of maxBlockSize.
void ConfigureSmoothers(TwinCircuitState& c, unsigned maxBlockSize, float sampleRate)
{
    const unsigned steps = std::max(maxBlockSize, 1u);
    for (SmootherLPF* s : {&c.bass, &c.mid, &c.treble, &c.volume, &c.reverbLevel, &c.masterVolume, &c.fade})
    {
        s->mSampleRate = sampleRate;
        s->mSamplesPerTick = steps;
        s->UpdateCoefficients();
    }
    for (SmootherSRL* s : {&c.bright, &c.intensity, &c.mvPulled, &c.onAxis})
    {
        s->mSampleRate = sampleRate;
        s->mSamplesPerTick = steps;
        s->UpdateCoefficients();
    }
    c.maxBlockSize = maxBlockSize;
}
} // namespace

void FenderTwin::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    TwinCircuitState& c = mCircuit;
    const float fs = sampleRate;
    const float t = 1.0f / fs;
    c.sampleRate = fs;
    ConfigureSmoothers(c, maxBlockSize, fs);
    // A block-size change alone keeps the settled circuit but not its old step counts.
    if (mSettledCircuit.sampleRate == fs)
        ConfigureSmoothers(mSettledCircuit, maxBlockSize, fs);

    c.phaseUnit = kTwoPi / fs;
    c.supplyRise = 1.0f - std::exp(-5.0f / fs);
    {
        const float k = std::tan(48350.11f * t);
        const float n = 1.0f / (1001000.0f * k + 65.04089f);
        c.inB0 = 1000000.0f * k * n;
        c.inA1 = (1001000.0f * k - 65.04089f) * n;
    }
    c.volumeConstant = 2e6f * fs;
    c.tsCb = 5e6f * t;
    c.tsCm = 10638298.0f * t;
    c.tsCt = 2e9f * t;
    c.tsCbm = c.tsCb + c.tsCm;
    c.tsPbm = c.tsCb * c.tsCm;
    c.tsCt2 = 2e9f * t + 250000.0f;
    c.tsBass = c.tsMid = c.tsTreble = c.tsRv = -1.0f;

    c.a1 = 1.0f / (0.075f * fs + 1.0f);
    c.rk1 = 1500.0f * c.a1;
    c.kk1 = 148306.33f * c.a1;

    c.mixRa = 1e9f * t + 1e6f;
    c.mixInvRa = 1.0f / c.mixRa;
    c.mixCc = 2.4787497e-10f * fs;
    c.mixH = 1.0f / (6.6e-5f * fs + 1.0f);
    c.mixGc = 3.030303e-07f * (6.6e-5f * fs + 1.0f);
    c.mixRb = c.mixRa + 3.3e6f * c.mixH;
    c.mixK = 1e9f * t / c.mixRa;
    c.mE0 = c.mixK - 1.0f;
    c.mB0 = -(2.0f * c.mixK - 1.0f);
    c.mC0 = 3.3e6f * c.mixH / c.mixRa;
    c.mixRr = 2272727.2f * t;
    c.mixLevel = -1.0f;

    c.a2 = 1.0f / (0.041f * fs + 1.0f);
    c.rk2 = 820.0f * c.a2;
    c.kk2 = 81074.125f * c.a2;

    {
        const float n = 1.0f / (214451.86f * fs + 10314452.0f);
        c.lampB0 = n * (9900990.0f * fs + 9900990.0f);
        c.lampB1 = n * (9900990.0f - 9900990.0f * fs);
        c.lampA1 = n * (10314452.0f - 214451.86f * fs);
        c.ldrRiseC = 1.0f / (0.05172f * fs + 1.0f);
        c.ldrRiseD = c.ldrRiseC * (1.0f - 0.05172f * fs);
        c.ldrFallC = 1.0f / (0.0004673576f * fs + 1.0f);
        c.ldrFallD = c.ldrFallC * (1.0f - 0.0004673576f * fs);
    }
    c.vibC7 = 2e-7f * fs;
    c.vibC8 = 2e-8f * fs;
    c.vibC2 = 0.01f * fs;
    c.vibSeries = 5e6f * t + 50000.0f;
    c.stage3M0 = 0.008915236f * c.a2;
    c.stage3M1 = 0.44072863f * c.a2;

    // Output network of the power stage.
    const OutputStageBasis b = OutputStage(fs);
    const float l = b.l, kNet = b.kNet, i = b.i;
    c.p1 = -l;
    c.p2 = (1.0f - l) * (i - 1.0f);
    const float j = -kOutputC2 * i / kNet;
    c.p3 = j;
    c.p4 = -l * j;
    c.p5 = (-2.0f - j - l * j) * (i - 1.0f) - 1.0f;
    c.p6 = 0.5f / ((1.0f - l) * kNet);

    // Power stage.
    const float o = b.o, q = b.q;
    const float o2 = 17.36111f * t;
    c.q1 = 13.95f * o;
    const float u = (7.0f / (q + 7.0f) - 1.0f) / q;
    c.q2 = u * 0.00168f * fs;
    c.q3 = 0.0576f * fs * 13.95f * o * u;
    c.q4 = 0.1152f * fs * o;
    c.q5 = -6097.561f * t * o2;
    c.q6 = o2 * 0.04909f * (1.0f - l) * kNet;
    c.q7 = -c.q6;
    c.r1 = b.y1;
    c.r2 = -42.44f * fs * b.omega;
    c.s5 = b.s5;
    c.r3 = 1.0f / (c.s5 + 5.7f);
    c.r4 = 0.075f * fs * c.r3;
    c.r5 = c.r3 * b.y2;
    c.r6 = c.r5 - 2.0f;
    c.r7 = 0.00015014339f * fs / b.vt;
    c.r8 = -b.hq / (22.35f * b.vt);
    c.k5 = (19994.3f - c.s5) / (c.s5 + 20005.7f);
    // The drive reaches the power stage through the port of resistance S5, so the stage's gain
    // goes as 2 / (S5 + 20005.7), and S5 grows with the sample rate: about -1.5 dB per doubling
    // of the rate. Scaled to the level at 44.1 kHz so that every rate sounds as loud.
    c.rateTrim = (c.s5 + 20005.7f) / (OutputStage(44100.0f).s5 + 20005.7f);

    c.cabinet.SetUp(fs);

    mTankRate.store(fs);
    mTankBlock.store(maxBlockSize);
    mSpringReverb.SetSampleRate(maxBlockSize, fs);
    mSpringReverb.Reset(true);
    mSpringReverb.SetFirstBlock(true);
    mSpringReverb.SetParamsChanged(true);

    mScratchFrames = (static_cast<std::size_t>(maxBlockSize) + 3) & ~std::size_t(3);
    mScratch.assign(mScratchFrames * 6, 0.0f);

    if (mSettledCircuit.sampleRate != fs)
        WarmUp(maxBlockSize, fs);
}

void FenderTwin::WarmUp(unsigned maxBlockSize, float sampleRate)
{
    mWarmingUp = true;
    Reset(true);
    SetFirstBlock(true);
    SetParamsChanged(true);

    // Blocks are multiples of 4 frames; the reverb's buffers hold maxBlockSize.
    const unsigned frames = maxBlockSize >= 4 ? maxBlockSize & ~3u : std::max(maxBlockSize, 1u);
    const unsigned blocks =
        static_cast<unsigned>(std::ceil(kWarmUpSeconds * sampleRate / static_cast<float>(frames)));
    const float* inputs[2] = {Scratch(0), Scratch(1)};
    float* outputs[2] = {Scratch(2), Scratch(3)};
    ModuleProcessContext context;
    context.mInputs = inputs;
    context.mOutputs = outputs;
    context.mInputCount = 2;
    context.mOutputCount = 2;
    context.mFrameCount = frames;
    context.mTempo = 20.0f;
    // Faster than real time: the reverb computes every block itself rather than leaving parts
    // to workers that could fall behind, so the settled state is always the same.
    context.mOffline = 1;
    for (unsigned b = 0; b < blocks; ++b)
    {
        if (UpdateParameters(context) && GetInputCount() >= 2 && GetOutputCount() >= 2)
            Process(context);
        SetFirstBlock(false);
        SetParamsChanged(false);
    }
    mWarmingUp = false;
    mCircuit.fade.SetCurrentAndTarget(0.0f, 1.0f);
    mCircuit.gain = 0.0f;
    mPreviousGain = 0.0f;
    mSettledCircuit = mCircuit;
    ++mWarmUpCount;
}

void FenderTwin::Reset(bool hard)
{
    TwinCircuitState& c = mCircuit;
    if (mWarmingUp)
    {
        // Supply off, capacitors discharged.
        for (TwinCircuitState::Channel& ch : c.channel)
            ch = TwinCircuitState::Channel{};
        c.cabinet.Clear();
    }
    else
    {
        // The settled circuit (same sizes, fixed storage: the copy allocates nothing).
        c = mSettledCircuit;
    }

    // Every smoother starts on its parameter's present value.
    c.bass.JumpTo(std::max(Pot(GetParameterValue(kBass)), 0.0001f));
    c.mid.JumpTo(Pot(GetParameterValue(kMid)));
    c.treble.JumpTo(Pot(GetParameterValue(kTreble)));
    c.volume.JumpTo(Pot(GetParameterValue(kVolume)));
    c.bright.JumpTo(Switch(GetParameterValue(kBright)));
    c.reverbLevel.JumpTo(Pot(GetParameterValue(kReverbLevel)));
    c.intensity.JumpTo(Pot(GetParameterValue(kIntensity)));
    c.mvPulled.JumpTo(Switch(GetParameterValue(kMvPulled)));
    c.masterVolume.JumpTo(Pot(GetParameterValue(kMasterVolume)));
    c.onAxis.JumpTo(Switch(GetParameterValue(kOnAxis)));
    mSpringReverb.Reset(hard);
    mSpringReverb.SetFirstBlock(true);
    mTankStopped = false;
    if (hard)
        mSpringReverb.SetParamsChanged(true);
    if (mScratchFrames != 0)
        std::memset(Scratch(kLoop0), 0, 2 * mScratchFrames * sizeof(float));

    UpdateCoefficients(true);
    // The first block after a reset starts from silence: armed after the forced update, so
    // that update's smoothing step does not count as the first block's.
    c.fade.SetCurrentAndTarget(0.0f, 1.0f);
    c.gain = 0.0f;
    mPreviousGain = 0.0f;
}

bool FenderTwin::UpdateParameters(const ModuleProcessContext&)
{
    UpdateCoefficients(false);
    return true;
}

void FenderTwin::UpdateCoefficients(bool force)
{
    TwinCircuitState& c = mCircuit;
    bool changed = force;
    const auto apply = [&](unsigned index) {
        if (!force && !IsParamChanged(index))
            return false;
        changed = true;
        return true;
    };
    if (apply(kBass))
        c.bass.SetTarget(std::max(Pot(GetParameterValue(kBass)), 0.0001f));
    if (apply(kMid))
        c.mid.SetTarget(Pot(GetParameterValue(kMid)));
    if (apply(kTreble))
        c.treble.SetTarget(Pot(GetParameterValue(kTreble)));
    if (apply(kVolume))
        c.volume.SetTarget(Pot(GetParameterValue(kVolume)));
    if (apply(kBright))
        c.bright.SetTarget(Switch(GetParameterValue(kBright)));
    if (apply(kReverbLevel))
        c.reverbLevel.SetTarget(Pot(GetParameterValue(kReverbLevel)));
    if (apply(kIntensity))
        c.intensity.SetTarget(Pot(GetParameterValue(kIntensity)));
    if (apply(kMvPulled))
        c.mvPulled.SetTarget(Switch(GetParameterValue(kMvPulled)));
    if (apply(kMasterVolume))
        c.masterVolume.SetTarget(Pot(GetParameterValue(kMasterVolume)));
    if (apply(kOnAxis))
        c.onAxis.SetTarget(Switch(GetParameterValue(kOnAxis)));
    if (apply(kSpeed))
    {
        const float s = Pot(GetParameterValue(kSpeed));
        if (s != c.lastSpeed || force)
        {
            c.lastSpeed = s;
            // 3.5626 Hz at 0, 10.976 Hz at 1.
            const float f = (2.739208f * s - 3.9583135f) / (s - 1.111065f);
            c.vibratoFrequency = f;
            c.vibratoAmplitude = (9.016836e-08f * f - 5.8594605e-06f) * f + 7.63379e-05f;
            c.vibratoIncrement = f * c.phaseUnit;
        }
    }

    // One step per block; a smoother that moved needs its dependants recomputed.
    bool moved = false;
    const auto step = [&](auto& smoother) {
        const auto before = smoother.mCurrent;
        smoother.Tick();
        moved = moved || smoother.mCurrent != before;
    };
    step(c.bass);
    step(c.mid);
    step(c.treble);
    step(c.volume);
    step(c.bright);
    step(c.reverbLevel);
    step(c.intensity);
    step(c.mvPulled);
    step(c.masterVolume);
    step(c.onAxis);
    step(c.fade);
    if (!changed && !moved)
        return;

    c.gain = static_cast<float>(c.fade.mCurrent);

    // Volume pot with the bright capacitor across its upper part and the capacitance across its
    // lower part.
    {
        const float v = Pot(static_cast<float>(c.volume.mCurrent));
        const float b = c.bright.mCurrent;
        const float xv0 = c.volumeConstant * 1.49875196e-10f * v + 1.0f;
        const float xv1 = c.volumeConstant * 1.2e-10f * b * (1.0f - v) + 1.0f;
        const float g0 = 1.0f / xv0;
        const float g1 = 1.0f / xv1;
        const float a = v * g0;
        const float bb = (1.0f - v) * g1;
        const float s = a + bb;
        c.volumeResistance = s * 1e6f;
        c.brightState = g1 < 1.0f ? 1.0f : 0.0f;
        c.vc0 = 1.0f - g0;
        c.vc1 = 1.0f - g1;
        c.vBS = bb / s;
        c.vc3 = (2.0f - bb / s) * (1.0f - g1);
        c.vc4 = -(1.0f - g0) * bb / s;
        c.vAS = a / s;
        c.vc6 = -(1.0f - g1) * a / s;
        c.vc7 = (2.0f - a / s) * (1.0f - g0);
    }

    const float bass = static_cast<float>(c.bass.mCurrent);
    const float mid = static_cast<float>(c.mid.mCurrent);
    const float treble = static_cast<float>(c.treble.mCurrent);
    const bool bassOrMid = force || bass != c.tsBass || mid != c.tsMid;
    const bool trebleMoved = force || treble != c.tsTreble;
    if (bassOrMid || trebleMoved || c.volumeResistance != c.tsRv)
    {
        ComputeToneStack(bassOrMid, trebleMoved);
        c.stage1.Compute(c.rts1, c.rk1, c.kk1);
    }

    const float level = Pot(static_cast<float>(c.reverbLevel.mCurrent));
    if (force || level != c.mixLevel)
    {
        ComputeMixer(level);
        c.stage2.Compute(c.rts2, c.rk2, c.kk2);
    }

    {
        const float i = Pot(c.intensity.mCurrent);
        const float m = Pot(c.mvPulled.mCurrent);
        const float fs = c.sampleRate;
        c.mvA = 1.0f / (((1.0f - m) * 12000.0f + m * 1012000.0f) * c.vibC8 + 1.0f);
        c.mvCM = ((1.0f - m) * 8.333333e-05f + m * 9.881423e-07f) * (1.0f - c.mvA);
        c.vibratoNormaliser = 1.0f / ((0.01f * fs + 1.0f) - 50000.0f * i * c.vibC7);
    }
    c.masterGain = (1.0f - c.k5) * c.rateTrim * Pot(static_cast<float>(c.masterVolume.mCurrent));
    c.cabinet.UpdateCrossfade(c.onAxis.mCurrent);
}

void FenderTwin::ComputeToneStack(bool bassOrMidMoved, bool trebleMoved)
{
    TwinCircuitState& c = mCircuit;
    const float b = std::max(static_cast<float>(c.bass.mCurrent), 0.0001f);
    const float m = static_cast<float>(c.mid.mCurrent);
    const float t = static_cast<float>(c.treble.mCurrent);
    const float rv = c.volumeResistance;
    if (bassOrMidMoved)
    {
        const float rb = 250000.0f * b;
        const float nb = 1.0f / (c.tsCbm + rb);
        const float rbn = rb * nb;
        const float x = c.tsPbm * nb;
        const float y = c.tsCm * rbn;
        c.tsY0 = x + 100000.0f;
        c.tsY1 = rbn * c.tsCb;
        c.tsY3 = 10000.0f * m + y;
        c.tsY4 = c.tsY3 + c.tsY0;
        c.k0 = nb * c.tsCbm;
        c.k1 = x / c.tsY0;
        c.k3 = y / c.tsY3;
    }
    if (trebleMoved)
    {
        c.tsRt = 250000.0f * t;
        c.tsIY6 = 1.0f / (c.tsCt2 - c.tsRt);
        c.k4 = c.tsCt * c.tsIY6;
    }
    c.tsBass = static_cast<float>(c.bass.mCurrent);
    c.tsMid = m;
    c.tsTreble = t;
    c.tsRv = rv;

    const float y0 = c.tsY0, y1 = c.tsY1, y3 = c.tsY3, y4 = c.tsY4, iy6 = c.tsIY6;
    const float y2 = c.tsRt + y1;
    c.k2 = y1 / y2;
    const float u0 = y0 * iy6, u1 = iy6 * y2, u2 = u1 + 1.0f, u3 = y3 * u0, u4 = u0 + 1.0f, u5 = u4 + u1;
    const float v0 = y3 / rv, v1 = y2 / rv;
    const float w0 = v0 + 1.0f + v1, w1 = v0 * u1 + u1;
    const float z = (u2 + v1) * y4 + v0 * y0 + u3;
    const float iz = 1.0f / z;
    const float id = 1.0f / (w0 * u4 + w1);
    c.rts1 = z * id;

    const float h1 = v0 * u1 * id, h2 = y0 * iz, h3 = v1 * u4 * id, h4 = id * w1, h5 = iz * y3, h6 = h5 + h2;
    const float h7 = id * v0, h8 = h2 * (w0 + u1), h9 = id * w0, h10 = id * v1, h11 = h10 * u0, h12 = id * u5;
    const float h13 = id * u0, h14 = h2 * v0, h15 = u1 * h6, h16 = u0 * h5, h17 = v1 * h6;
    const float h18 = h5 * (u1 + v1), h19 = h14 + h12 * v0, h20 = h9 * u0 + h16, h21 = h16 + h14 + v0 * h13;
    const float h22 = (u1 + v1) * h2, h23 = h18 + h5 + h16;

    c.alpha[0] = h12 * v0 + h11;
    c.alpha[1] = (w0 + u1) * id;
    c.alpha[2] = h9 * u0 + h1;
    c.alpha[3] = h7 - h13;
    c.alpha[4] = (v1 + u5) * id;

    c.beta[0] = u5 * h5 + h2 * u1;
    c.beta[1] = 1.0f - (h12 + h6 + h16 + h15);
    c.beta[2] = id * u1 - h5;
    c.beta[3] = -(id * u1 + h16 + h15);
    c.beta[4] = -(u4 * id + h6);
    c.beta[5] = h12 + h2;

    c.gamma[0] = h8;
    c.gamma[1] = h11 - h14;
    c.gamma[2] = 1.0f - (h8 + h20);
    c.gamma[3] = h20;
    c.gamma[4] = -(h13 + h21);
    c.gamma[5] = -(h11 + h2 + h22);

    c.delta[0] = w0 * h2 + h5 * v1;
    c.delta[1] = -(h14 + h10 + h17);
    c.delta[2] = h5 + h9;
    c.delta[3] = 1.0f - (h9 + h6 + h14 + h17);
    c.delta[4] = h6 + h7 + id;
    c.delta[5] = h10 - h2;

    c.epsilon[0] = h5 * v1 - h2 * u1;
    c.epsilon[1] = -(h17 + h3);
    c.epsilon[2] = -(h18 + h4);
    c.epsilon[3] = h15 + h4;
    c.epsilon[4] = 1.0f - (h18 + h3 + h4 + h22);
    c.epsilon[5] = h22 + h3;

    c.zeta[0] = h23;
    c.zeta[1] = h19;
    c.zeta[2] = -(h18 + h5 + h1);
    c.zeta[3] = h1 - h16;
    c.zeta[4] = h21 + h7;
    c.zeta[5] = 1.0f - (h19 + h23);
}

void FenderTwin::ComputeMixer(float r)
{
    TwinCircuitState& c = mCircuit;
    c.mixLevel = r;
    const float g = 1.0f / (100000.0f * r * (1.0f - r) + 470000.0f);
    const float gr = g * r;
    const float bigG = c.mixCc + 2.1231422e-06f + g;
    const float iG = 1.0f / bigG;
    const float mu = 1.0f / (iG * c.mixGc + 1.0f);
    const float nu = 1.0f / (bigG + c.mixGc);
    const float m1 = c.mixRa / (c.mixRb + iG);
    const float m2 = c.mixRa / (bigG * c.mixRb + 1.0f);
    const float h = c.mixH;
    const float k = c.mixK;
    c.mD0 = (1.0f - h) * (mu - 1.0f);
    c.mC3 = -(c.mD0 + h);
    c.mA0 = m1 * (h - 1.0f);
    c.mA1 = m1 - 1.0f;
    c.mA2 = -c.mixCc * m2;
    c.mA3 = -gr * m2;
    c.rts2 = c.mixRr - (m1 - 1.0f) * c.mixRa;
    const float sigma = -c.mixRr / c.rts2;
    c.sigma = sigma;
    c.mB1 = sigma * k + k;
    c.mB2 = sigma * k - k;
    c.mC1 = c.mC0 + sigma * mu;
    c.mC2 = sigma * mu + mu;
    c.mC4 = -c.mixCc * nu;
    c.mC5 = -gr * nu;
    c.mD1 = iG / c.mixRa;
    c.mD2 = c.mD1 - (mu - 1.0f) * sigma;
    c.mD3 = (sigma + 1.0f) - c.mC2;
    c.mD4 = (c.mixCc * iG - 1.0f) - c.mC4;
    c.mD5 = gr * iG - c.mC5;
    c.mE1 = (sigma - c.mB2) * 0.5f - 0.5f;
    c.mE2 = ((sigma + 1.0f) - c.mB1) * 0.5f;
}

bool FenderTwin::Process(const ModuleProcessContext& context)
{
    TwinCircuitState& c = mCircuit;
    const unsigned frames = static_cast<unsigned>(std::min<std::size_t>(context.mFrameCount, mScratchFrames));
    float* loop[2] = {Scratch(kLoop0), Scratch(kLoop0 + 1)};

    // The tank answers last block's send: the return lags by one block. The warm-up leaves it
    // out: the tank passes no DC, so it has no part in the settled circuit, and it is reset
    // right after anyway.
    // With the reverb pot at 0 the return is grounded (its coefficients in the mixer are 0), so
    // the tank is not run: the output is the same. It restarts from a cleared state when the
    // pot leaves 0, rather than replaying what it held when it stopped. A tank that still
    // takes over its impulse keeps running until it has.
    const bool tankSettled =
        mSpringReverb.Current() != nullptr && mSpringReverb.Next() == nullptr && mSpringReverb.Pending() == nullptr;
    const bool tankSilent = c.mixLevel == 0.0f && tankSettled;
    if (!mWarmingUp && !tankSilent && mTankStopped)
    {
        mSpringReverb.Reset(false);
        mSpringReverb.SetFirstBlock(true);
    }
    mTankStopped = tankSilent;
    if (!mWarmingUp && !tankSilent)
    {
        ModuleProcessContext reverbContext = context;
        const float* loopIn[2] = {loop[0], loop[1]};
        reverbContext.mInputs = loopIn;
        reverbContext.mOutputs = loop;
        reverbContext.mInputCount = 2;
        reverbContext.mOutputCount = 2;
        reverbContext.mFrameCount = frames;
        reverbContext.mSideChainInputs = nullptr;
        reverbContext.mSideChainInputCount = 0;
        reverbContext.mAdditionalOutputs = nullptr;
        reverbContext.mAdditionalOutputCount = 0;
        if (mSpringReverb.UpdateParameters(reverbContext) && mSpringReverb.GetInputCount() >= 2
            && mSpringReverb.GetOutputCount() >= 2)
            mSpringReverb.Process(reverbContext);
        mSpringReverb.SetFirstBlock(false);
        mSpringReverb.SetParamsChanged(false);
    }

    const unsigned channels = context.mInputCount < 2 || context.mOutputCount < 2 ? 1 : 2;
    RunCircuit(context, frames, channels, loop);
    mPreviousGain = c.gain;

    if (channels == 1)
    {
        // The tank's second channel follows the first, so its tail is right when stereo returns.
        std::memcpy(loop[1], loop[0], frames * sizeof(float));
        // One input into two outputs: both carry the processed channel.
        if (context.mOutputCount >= 2 && context.mOutputs[1] != nullptr)
            std::memcpy(context.mOutputs[1], context.mOutputs[0], frames * sizeof(float));
    }
    return true;
}
namespace
{
// What one block of the circuit reads and writes.
struct CircuitBlock
{
    const float* in0;
    const float* in1;
    float* out0;
    float* out1; // null for a mono block
    float* loop0;
    float* loop1;
    unsigned frames;
    bool stereo;
};

// The circuit, sample by sample, over one block. Compiled once per vector path below: the wider
// instruction sets only change the encoding (three-operand forms, twice the registers, so that
// the loop's state no longer spills), never an operation: no fused multiply-add, so every path
// gives the same floats.
inline __attribute__((always_inline)) void RunCircuitFrames(TwinCircuitState& c, const CircuitBlock& b)
{
    using namespace twin;
    const unsigned frames = b.frames;
    const bool stereo = b.stereo;
    const float twoPi = kTwoPi;

    // A mono block runs channel 0 in both lanes and leaves channel 1's state as it was.
    ChannelLanes s = ChannelLanes::Load(c.channel[0], c.channel[stereo ? 1 : 0]);
    const float* in0 = b.in0;
    const float* in1 = stereo ? b.in1 : in0;
    float* out0 = b.out0;
    float* out1 = b.out1;
    float* loop[2] = {b.loop0, b.loop1};
    float* loop1 = stereo ? loop[1] : loop[0];

    // The block's coefficients, held apart from the circuit state: the cabinet's calls would
    // otherwise make every one of them a fresh load each sample.
    const TriodeLanes stage1 = TriodeLanes::From(c.stage1);
    const TriodeLanes stage2 = TriodeLanes::From(c.stage2);
    const float d1 = 1.0f - c.stage1.d, d2 = 1.0f - c.stage2.d;
    const float a1 = c.a1, a2 = c.a2, rk2 = c.rk2, kk2 = c.kk2, supplyRise = c.supplyRise;
    const float inB0 = c.inB0, inA1 = c.inA1;
    const float vc0 = c.vc0, vc1 = c.vc1, vc3 = c.vc3, vc4 = c.vc4, vc6 = c.vc6, vc7 = c.vc7;
    const float vBS = c.vBS, vAS = c.vAS, brightState = c.brightState;
    const float k0 = c.k0, k2 = c.k2, k3 = c.k3, k4 = c.k4;
    const double k0d = static_cast<double>(c.k0), k1d = static_cast<double>(c.k1);
    float alpha[5], beta[6], gamma[6], delta[6], epsilon[6], zeta[6];
    std::copy(std::begin(c.alpha), std::end(c.alpha), alpha);
    std::copy(std::begin(c.beta), std::end(c.beta), beta);
    std::copy(std::begin(c.gamma), std::end(c.gamma), gamma);
    std::copy(std::begin(c.delta), std::end(c.delta), delta);
    std::copy(std::begin(c.epsilon), std::end(c.epsilon), epsilon);
    std::copy(std::begin(c.zeta), std::end(c.zeta), zeta);
    const float mA0 = c.mA0, mA1 = c.mA1, mA2 = c.mA2, mA3 = c.mA3, mB0 = c.mB0, mB1 = c.mB1, mB2 = c.mB2;
    const float mC0 = c.mC0, mC1 = c.mC1, mC2 = c.mC2, mC3 = c.mC3, mC4 = c.mC4, mC5 = c.mC5;
    const float mD0 = c.mD0, mD1 = c.mD1, mD2 = c.mD2, mD3 = c.mD3, mD4 = c.mD4, mD5 = c.mD5;
    const float mE0 = c.mE0, mE1 = c.mE1, mE2 = c.mE2, sigma = c.sigma;
    const float vibratoIncrement = c.vibratoIncrement, vibratoAmplitude = c.vibratoAmplitude;
    const float lampB0 = c.lampB0, lampB1 = c.lampB1, lampA1 = c.lampA1;
    const Lanes riseC = Splat(c.ldrRiseC), riseD = Splat(c.ldrRiseD), fallC = Splat(c.ldrFallC),
                fallD = Splat(c.ldrFallD);
    const float ri = 50000.0f * Pot(c.intensity.mCurrent);
    const float series = c.vibSeries - ri;
    const float mvCM = c.mvCM, mvA = c.mvA, svDecay = 1.0f - 2.0f * c.mvA;
    const float vibratoNormaliser = c.vibratoNormaliser, masterGain = c.masterGain;
    const float p1 = c.p1, p2 = c.p2, p3 = c.p3, p4 = c.p4, p5 = c.p5, p6 = c.p6;
    const float q1 = c.q1, q2 = c.q2, q3 = c.q3, q4 = c.q4, q5 = c.q5, q6 = c.q6, q7 = c.q7;
    const float r1 = c.r1, r2 = c.r2, r4 = c.r4, r5 = c.r5, r6 = c.r6, r7 = c.r7, minusR8 = -c.r8, k5 = c.k5;
    const Lanes zero = Splat(0.0f);

    constexpr unsigned kChunk = 64;
    float sines[2][kChunk];
    for (unsigned start = 0; start < frames; start += kChunk)
    {
        const unsigned count = std::min(kChunk, frames - start);
        // The vibrato's oscillator hears nothing of the signal, so it runs ahead over the chunk:
        // with the sine calls out of the circuit's loop, that loop no longer saves and restores
        // its registers around two calls every sample.
        for (unsigned i = 0; i < count; ++i)
        {
            s.phase += vibratoIncrement;
            const LaneMask wrap = s.phase >= Splat(twoPi);
            s.phase = wrap ? s.phase - twoPi : s.phase;
            sines[0][i] = std::sin(static_cast<float>(s.phase[0]));
            sines[1][i] = std::sin(static_cast<float>(s.phase[1]));
        }
        for (unsigned i = 0; i < count; ++i)
        {
            const unsigned n = start + i;
            const Lanes x = Pair(in0[n], in1[n]);

            // Input network.
            const Lanes v = inB0 * x;
            const Lanes grid1 = v + s.inputState;
            s.inputState = v - inA1 * grid1;

            // Stage 1 into the tone stack and the volume network.
            const Lanes iv = vc1 * s.vs1 + vc0 * s.vs0;
            const Lanes2d e = k0d * (s.X2 - s.X0 + s.X3) + 2.0 * s.X0 - s.X2;
            const Lanes ef = Narrow(e);
            const Lanes f0 = s.f0;
            const Lanes f1 = s.f1 - k0 * (s.f1p + s.f1);
            const Lanes f2 = s.f2 - k0 * (s.f2p + s.f2);
            const Lanes vts = alpha[0] * iv - (alpha[1] * ef + alpha[2] * f0 + alpha[3] * f1 + alpha[4] * f2);
            const Lanes va1 = SolveTriode(stage1, s.sk1, s.vb1, a1, supplyRise, grid1, vts);
            const Lanes vout = va1 + d1 * (s.vb1 - vts);
            const Lanes nt =
                beta[0] * vout + beta[1] * iv - (beta[2] * ef + beta[3] * f0 + beta[4] * f1 + beta[5] * f2);
            const Lanes wiper = vc7 * s.vs0 + vc6 * s.vs1 + vAS * nt;
            {
                // The difference is rounded to float before it meets the double state.
                const Lanes g = (gamma[2] * ef + gamma[3] * f0 + gamma[4] * f1 + gamma[5] * f2)
                                - (gamma[0] * vout + gamma[1] * iv);
                const Lanes2d x0 = (Widen(g) - e) * k1d + e;
                s.X3 = s.X0 - e;
                s.X2 = s.X1;
                s.X1 = e;
                s.X0 = x0;
                s.f0 = ((delta[2] * ef + delta[3] * f0 + delta[4] * f1 + delta[5] * f2)
                        - (delta[0] * vout + delta[1] * iv + f0))
                           * k4
                       + f0;
                s.f1 = ((epsilon[2] * ef + epsilon[3] * f0 + epsilon[4] * f1 + epsilon[5] * f2)
                        - (epsilon[0] * vout + epsilon[1] * iv + f1))
                           * k2
                       + f1;
                s.f1p = f1;
                s.f2 = ((zeta[2] * ef + zeta[3] * f0 + zeta[4] * f1 + zeta[5] * f2)
                        - (zeta[0] * vout + zeta[1] * iv + f2))
                           * k3
                       + f2;
                s.f2p = f2;
            }
            // With the bright switch off the capacitor is gone and this state would only
            // accumulate rounding (its pole sits at -1); it is held at 0 then.
            s.vs1 = (vBS * nt - s.vs1 + vc4 * s.vs0 + vc3 * s.vs1) * brightState;
            s.vs0 = wiper - s.vs0;

            // Stage 2 with the reverb send and return.
            const Lanes rv = Pair(loop[0][n], loop1[n]);
            const Lanes w = mA0 * s.mx0 + mA1 * s.mx1 + mA2 * s.mx2 + mA3 * rv;
            const Lanes vl2 = -(w + s.mx3);
            const Lanes va2 = SolveTriode(stage2, s.sk2, s.vb2, a2, supplyRise, 0.5f * wiper, vl2);
            const Lanes y2 = va2 + d2 * (s.vb2 - vl2) + s.mx3;
            const Lanes mixed = mD0 * s.mx0 + mD1 * s.mx1 + mD4 * s.mx2 + mD5 * rv + mD2 * w + mD3 * y2;
            const Lanes send = (mE1 * w + mE0 * s.mx1 + mE2 * y2) * 0.002f;
            loop[0][n] = send[0];
            if (stereo)
                loop[1][n] = send[1];
            const Lanes mx0 = mC3 * s.mx0 + mC0 * s.mx1 + mC4 * s.mx2 + mC5 * rv + mC1 * w + mC2 * y2;
            s.mx1 = mB0 * s.mx1 + mB2 * w + mB1 * y2;
            s.mx0 = mx0;
            s.mx3 += sigma * (y2 + w);
            const Lanes grid3 = 0.5f * (mixed + s.mx2);
            s.mx2 = mixed;

            // Vibrato: lamp, light-dependent resistor.
            const Lanes sine = Pair(sines[0][i], sines[1][i]);
            const Lanes drive = Max(vibratoAmplitude * sine, zero);
            Lanes lamp = lampB0 * drive + s.lamp;
            s.lamp = lampB1 * drive - lampA1 * lamp;
            lamp = Max(lamp, zero);
            const Lanes ldr = (lamp * 1148.0284f + 4.1531715f) / (lamp + 0.00015690111f);
            const LaneMask rising = s.ldrResistance <= ldr;
            const Lanes lc = rising ? riseC : fallC;
            const Lanes ld = rising ? riseD : fallD;
            s.ldrResistance = (s.ldrInput + ldr) * lc - s.ldrResistance * ld;
            s.ldrInput = ldr;

            // Stage 3 drives the vibrato network, whose load moves every sample.
            const Lanes pl = s.ldrResistance * ri / (s.ldrResistance + ri);
            const Lanes rn = series + pl;
            const Lanes den = rn * mvCM + 1.0f;
            const Lanes r3 = rn / den;
            const Lanes vl3 = (s.sv1 - mvCM * s.sv0 * rn) / den;
            TriodeLanes stage3;
            ComputeTriode(stage3, r3, rk2, kk2);
            const Lanes va3 = SolveTriode(stage3, s.sk3, s.vb3, a2, supplyRise, grid3, vl3);
            const Lanes o = va3 + (1.0f - stage3.d) * (s.vb3 - vl3) + vl3;
            const Lanes y3 = o - 2.0f * s.sv1;
            const Lanes dv = (1.0f - pl / rn) * vibratoNormaliser * y3;
            s.sv1 += dv;
            s.sv0 = svDecay * s.sv0 - mvA * o;
            const Lanes drivePower = (y3 - dv) * 0.5f * masterGain;

            // Push-pull power stage and its output network.
            const Lanes m1 = p1 * s.t[0] + p2 * s.t[1];
            const Lanes m2 = p1 * s.t[2] + p2 * s.t[3];
            const Lanes m3 = p1 * s.t[4] + p2 * s.t[5];
            const Lanes m4 = p1 * s.t[6] + p2 * s.t[7];
            const Lanes alphaP = s.A1 + s.A2 + 0.04909f * (m1 - m2);
            const Lanes betaP = s.B1 + s.B2 + 0.04909f * (m3 - m4);
            const Lanes cA = q1 * alphaP - s.A0;
            const Lanes cB = q1 * betaP - s.B0;
            const Lanes psi = 11.175f * (cA + cB) + s.e1;
            const Lanes j = r2 * psi + r1 * s.e2;
            const Lanes z = (j - s.e0) * k5 + s.e0 + drivePower;
            const Lanes qv = r5 * z + r6 * j;
            const Lanes rr = 2.0f * psi - qv;
            s.e1 = r7 * rr - s.e1;
            const Lanes omega = minusR8 * rr;
            const Lanes fA = (cA - cB) + omega;
            const Lanes fB = (cB - cA) + omega;
            s.A0 = q2 * fA - s.A0;
            const Lanes gA = q3 * fA + q4 * alphaP;
            s.A1 = gA - s.A1;
            s.A2 = q5 * gA + s.A2;
            s.B0 = q2 * fB - s.B0;
            const Lanes gB = q3 * fB + q4 * betaP;
            s.B1 = gB - s.B1;
            s.B2 = q5 * gB + s.B2;
            const Lanes yP = q7 * gA;
            s.e0 = r4 * (z + j) - s.e0;
            s.e2 = qv + s.e2;
            const Lanes in1p = yP + m1, in2p = q6 * gA + m2, in3p = q7 * gB + m3, in4p = q6 * gB + m4;
            const Lanes t0 = s.t[0], t2 = s.t[2], t4 = s.t[4], t6 = s.t[6];
            s.t[0] = m1 + t0 + in1p;
            s.t[1] = p3 * in1p + p4 * t0 + p5 * s.t[1];
            s.t[2] = m2 + t2 + in2p;
            s.t[3] = p3 * in2p + p4 * t2 + p5 * s.t[3];
            s.t[4] = m3 + t4 + in3p;
            s.t[5] = p3 * in3p + p4 * t4 + p5 * s.t[5];
            s.t[6] = m4 + t6 + in4p;
            s.t[7] = p3 * in4p + p4 * t6 + p5 * s.t[7];

            // The cabinet runs over the whole block below (its kernels four samples at a time); the
            // outputs hold the power stage's signal until then.
            const Lanes speaker = p6 * yP;
            out0[n] = speaker[0];
            if (stereo)
                out1[n] = speaker[1];
        }
    }
    s.Store(0, c.channel[0]);
    if (stereo)
        s.Store(1, c.channel[1]);
}

void RunCircuitFramesSse2(TwinCircuitState& c, const CircuitBlock& b)
{
    RunCircuitFrames(c, b);
}

__attribute__((target("avx2"), optimize("fp-contract=off"))) void
RunCircuitFramesAvx2(TwinCircuitState& c, const CircuitBlock& b)
{
    RunCircuitFrames(c, b);
}

__attribute__((target("avx512f,avx512vl"), optimize("fp-contract=off"))) void
RunCircuitFramesAvx512(TwinCircuitState& c, const CircuitBlock& b)
{
    RunCircuitFrames(c, b);
}
} // namespace

void FenderTwin::RunCircuit(const ModuleProcessContext& context, unsigned frames, unsigned channels, float* loop[2])
{
    TwinCircuitState& c = mCircuit;
    const float fromGain = mPreviousGain;
    const float gainStep = (c.gain - fromGain) / static_cast<float>(std::max(frames, 1u));
    const bool stereo = channels == 2;

    float* out0 = context.mOutputs[0];
    float* out1 = stereo ? context.mOutputs[1] : nullptr;
    const CircuitBlock block{context.mInputs[0], stereo ? context.mInputs[1] : context.mInputs[0], out0, out1,
                             loop[0], stereo ? loop[1] : loop[0], frames, stereo};
    switch (mSimdPath)
    {
    case SimdPath::kAvx512: RunCircuitFramesAvx512(c, block); break;
    case SimdPath::kAvx2Fma: RunCircuitFramesAvx2(c, block); break;
    case SimdPath::kSse2: RunCircuitFramesSse2(c, block); break;
    }

    if (stereo)
        c.cabinet.ProcessStereoBlock(out0, out1, frames);
    else
        c.cabinet.ProcessBlock(0, out0, frames);
    for (unsigned n = 0; n < frames; ++n)
    {
        const float outGain = 0.5f * (fromGain + gainStep * static_cast<float>(n + 1));
        out0[n] *= outGain;
        if (stereo)
            out1[n] *= outGain;
    }
}

} // namespace Quorvel::dsp
