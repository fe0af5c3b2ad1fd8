#include "engine/vozarodu/Pedal.h"

#include "basictools/math/mapping/AnyPotardMapping.h"
#include "engine/vozarodu/ParamRemap.h"
#include "engine/vozarodu/PedalEqualizer.h"
#include "engine/vozarodu/PedalTapeEcho.h"
#include "engine/vozarodu/TempoSyncTable.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quorvel::VozarOduEngine {

namespace {

using Mapping = MappingTools::PotardMappingAlternative;
using dsp::ModuleParam;

constexpr unsigned kWetRecord = Pedal::kWet - Pedal::kFirstControl;
constexpr unsigned kInternalWetRecord = Pedal::kInternalWet - Pedal::kFirstControl;

void Remap(ModuleParam& record, unsigned kind, float low, float high, float curve = 1.0f)
{
    RemapParameter(record, kind, low, high, curve);
}

void MakeStepped(ModuleParam& record, unsigned count, float start)
{
    record = ModuleParam::Stepped(record.GetName(), count, start, 1.0f);
}

// The LFOs step through note values longest first, the delays shortest first.
const std::vector<float>& ReversedTempoSyncTable()
{
    static const std::vector<float> table(kTempoSyncTable.rbegin(), kTempoSyncTable.rend());
    return table;
}

void ConfigureLfoRates(dsp::LFO& lfo)
{
    lfo.SetSyncedRates(ReversedTempoSyncTable(), {});
    lfo.SetParameterValue(dsp::LFO::kRateSyncedType, 0.0f);
}

// Type values arrive as plain values from presets and as normalized ones from the host.
float ClampType(float plainValue)
{
    const float last = static_cast<float>(Pedal::kTypeCount - 1);
    return plainValue >= 0.0f ? std::min(std::floor(plainValue), last) : 0.0f; // NaN too
}

} // namespace

const std::array<uint32_t, Pedal::kMixLinkCount>& Pedal::MixLinks()
{
    using D = Distortion;
    static constexpr std::array<uint32_t, kMixLinkCount> links = {
        FirstIndex<kChorus>() + dsp::Chorus::kDryWet,
        FirstIndex<kFlanger>() + dsp::Chorus::kDryWet,
        FirstIndex<kCompressor>() + dsp::Compressor::kWet,
        FirstIndex<kPhaser>() + dsp::Phaser::kGain,
        FirstIndex<kDelay>() + dsp::Delay::kWet,
        // Each distortion model's own mix: the crusher's and the folder's wet, the overdrive's
        // and the shaper's wet, and the blend wrappers of the bus and tape distortions.
        FirstIndex<kDistortion>() + D::MemberOffset<D::kBitCrusher>() + 0,
        FirstIndex<kDistortion>() + D::MemberOffset<D::kTS808>() + 0,
        FirstIndex<kDistortion>() + D::MemberOffset<D::kWavefolder>() + 1,
        FirstIndex<kDistortion>() + D::MemberOffset<D::kWaveshaper>() + 2,
        FirstIndex<kDistortion>() + D::MemberOffset<D::kKelvorDisto>() + KelvorDisto::NumParams - 1,
        FirstIndex<kDistortion>() + D::MemberOffset<D::kTapeDisto>() + TapeDisto::NumParams - 1,
        FirstIndex<kParamEq>() + dsp::ParamEq<3>::kScale,
        FirstIndex<kDattorro>() + dsp::Reverb::kWet,
        FirstIndex<kStereoPan>() + dsp::StereoPan::kAmount,
        FirstIndex<kAnalogDelay>() + dsp::AnalogDelay::kDryWet,
        FirstIndex<kLimiter>() + dsp::Compressor::kWet,
        FirstIndex<kSpaceEcho>() + SpaceEchoWrapper::kWet,
        FirstIndex<kCryWah>() + CryWah::kDryWet,
        FirstIndex<kAnalogPhaser>() + AnalogPhaserWithDryWet::kDryWet,
        FirstIndex<kReverb>() + dsp::Reverb::kWet,
    };
    return links;
}

Pedal::Pedal(std::string name)
    : Base(std::move(name), {ModuleParam("Wet"), ModuleParam("InternalWet")}, "PassThrough", "Chorus",
           dsp::MemberArgs(), "Compressor", dsp::MemberArgs(), "Delay", "Distortion", "ParamEq", "Dattorro",
           "StereoPan", dsp::MemberArgs(), "Limiter", "SpaceEchoWrapper", "AutoWah", "AnalogPhaser", "Reverb")
{
    SetParameterNormalized(kCopyOnBypass, 1.0f);
    SetParameterNormalized(kCrossfadeOnBypass, 1.0f);
    for (uint32_t target : MixLinks())
        AddForwardTarget(kInternalWetRecord, target);
    // The types' own mix defaults differ; from here on they follow "InternalWet".
    SetParameterNormalized(kInternalWet, 0.0f);
    Configure();
}

Pedal::~Pedal() = default;

void Pedal::Configure()
{
    ConfigureChorus();
    ConfigureCompressor();
    ConfigureFlanger();
    ConfigurePhaser();
    ConfigureDelay();
    ConfigurePedalEqualizer(Get<kParamEq>());
    ConfigureReverbs();
    ConfigureStereoPan();
    ConfigurePedalTapeEcho(Get<kSpaceEcho>());
    Get<kLimiter>().ConfigureCompressor();
    ConfigureAnalogDelay();
    Get<kCryWah>().SetParameterValue(dsp::AutoWah::kWahType, 1.0f);
}

void Pedal::ConfigureChorus()
{
    using C = dsp::Chorus;
    C& chorus = Get<kChorus>();
    MakeStepped(chorus.GetParam(C::kVoices), 3, 1.0f);
    Remap(chorus.GetParam(C::kDelay), Mapping::kLinear, 0.6f, 20.0f);
    Remap(chorus.GetParam(C::kDepth), Mapping::kLinear, 0.0f, 10.0f);
    Remap(chorus.GetParam(C::kFreq), Mapping::kExponential, 0.1f, 5.0f, 1.0f);
    Remap(chorus.GetParam(C::kFeedback), Mapping::kLinear, 0.0f, 0.9f);
    chorus.SetParameterNormalized(C::kLPFOn, 0.0f);
    chorus.SetParameterNormalized(C::kHPFOn, 0.0f);
    chorus.SetParamsChanged(true);
}

void Pedal::ConfigureCompressor()
{
    using C = dsp::Compressor;
    auto& compressor = Get<kCompressor>();
    Remap(compressor.OwnRecord(C::kThreshold), Mapping::kLinear, -60.0f, 0.0f);
    Remap(compressor.OwnRecord(C::kRatio), Mapping::kExponential, 1.0f, 100.0f, 9.0f);
    Remap(compressor.OwnRecord(C::kAttack), Mapping::kExponential, 10.0f, 1000.0f, 10.0f);
    Remap(compressor.OwnRecord(C::kRelease), Mapping::kExponential, 1.0f, 2000.0f, 3.0f);
    Remap(compressor.OwnRecord(C::kOutputGain), Mapping::kBipolarExp, -36.0f, 36.0f, 2.0f);
    compressor.SetParamsChanged(true);
}

void Pedal::ConfigureFlanger()
{
    using F = dsp::Flanger;
    using C = dsp::Chorus;
    auto& flanger = Get<kFlanger>();
    Remap(flanger.OwnRecord(F::kMinDelay - C::NumParams), Mapping::kExponential, 0.001f, 10.0f, 3.0f);
    Remap(flanger.OwnRecord(F::kDepthFlanger - C::NumParams), Mapping::kExponential, 0.0f, 10.0f, 2.0f);
    C& chorus = flanger.GetChorus();
    Remap(chorus.GetParam(C::kFeedback), Mapping::kExponential, 0.0f, 0.99f, -1.0f);
    Remap(chorus.GetParam(C::kFreq), Mapping::kExponential, 0.001f, 10.0f, 3.0f);
    Remap(chorus.GetParam(C::kLPFfc), Mapping::kExponential, 1000.0f, 20000.0f, 4.0f);
    Remap(chorus.GetParam(C::kHPFfc), Mapping::kExponential, 30.0f, 800.0f, 4.0f);
    chorus.SetParameterValue(C::kLFOShape, 1.0f);
    chorus.SetParamsChanged(true);
    flanger.SetParamsChanged(true);
}

void Pedal::ConfigurePhaser()
{
    using P = dsp::Phaser;
    constexpr unsigned own = dsp::LFO::NumParams;
    auto& phaser = Get<kPhaser>();
    Remap(phaser.OwnRecord(P::kFreq - own), Mapping::kExponential, 30.0f, 15000.0f, 6.0f);
    Remap(phaser.OwnRecord(P::kFeedback - own), Mapping::kLinear, 0.0f, 0.99f);
    Remap(phaser.OwnRecord(P::kLFOAmount - own), Mapping::kExponential, 0.0f, 1.0f, 2.6f);
    Remap(phaser.OwnRecord(P::kStereo - own), Mapping::kLinear, 0.0f, 180.0f);
    dsp::LFO& lfo = phaser.GetLfo();
    Remap(lfo.GetParam(dsp::LFO::kRateUnSynced), Mapping::kExponential, 0.1f, 10.0f, 6.0f);
    ConfigureLfoRates(lfo);
    lfo.SetParamsChanged(true);
    phaser.SetParamsChanged(true);
}

void Pedal::ConfigureDelay()
{
    using D = dsp::Delay;
    auto& delay = Get<kDelay>();
    Remap(delay.GetParam(D::kDelayTimeMs), Mapping::kExponential, 2.0f, 2000.0f, 3.0f);
    Remap(delay.GetParam(D::kHPFreq), Mapping::kExponential, 20.0f, 10000.0f, 6.0f);
    Remap(delay.GetParam(D::kLPFreq), Mapping::kExponential, 250.0f, 20000.0f, 6.0f);
    Remap(delay.GetParam(D::kStereoWidth), Mapping::kLinear, 0.0f, 0.2f);
    delay.SetSyncTable(kTempoSyncTable.data(), static_cast<unsigned>(kTempoSyncTable.size()));
    delay.SetParameterValue(D::kRateSyncedType, 0.0f);
    delay.SetParamsChanged(true);
}

void Pedal::ConfigureReverbs()
{
    using R = dsp::Reverb;
    using Core = dsp::DattorroCore;
    constexpr unsigned own = R::kPlateParamCount;
    for (Type type : {kDattorro, kReverb})
    {
        auto& reverb = type == kDattorro ? Get<kDattorro>() : Get<kReverb>();
        Core& plate = reverb.Plate();
        Remap(plate.GetParam(Core::kPredelay), Mapping::kExponential, 0.0f, 0.2f, 3.0f);
        Remap(plate.GetParam(Core::kDecay), Mapping::kLinear, 0.0f, 0.925f);
        Remap(plate.GetParam(Core::kSize), Mapping::kLinear, 0.1f, type == kDattorro ? 1.9f : 1.5f);
        if (type == kReverb)
            reverb.SetParameterValue(Core::kExcursion, 0.45f);
        Remap(reverb.OwnRecord(R::kLPBandWith - own), Mapping::kExponential, 100.0f, 20000.0f, 6.0f);
        Remap(reverb.OwnRecord(R::kHPBandWith - own), Mapping::kExponential, 30.0f, 10000.0f, 6.0f);
        Remap(reverb.OwnRecord(R::kWet - own), Mapping::kBipolarExp, 0.0f, 1.0f, -3.0f);
        plate.SetParamsChanged(true);
        reverb.SetParamsChanged(true);
    }
}

void Pedal::ConfigureStereoPan()
{
    auto& pan = Get<kStereoPan>();
    dsp::LFO& lfo = pan.GetLfo();
    Remap(lfo.GetParam(dsp::LFO::kRateUnSynced), Mapping::kExponential, 0.1f, 20.0f, 6.0f);
    MakeStepped(lfo.GetParam(dsp::LFO::kWaveform), 5, 0.0f);
    ConfigureLfoRates(lfo);
    lfo.SetParamsChanged(true);
    pan.SetParamsChanged(true);
}

void Pedal::ConfigureAnalogDelay()
{
    using A = dsp::AnalogDelay;
    constexpr unsigned own = dsp::LFO::NumParams;
    auto& delay = Get<kAnalogDelay>();
    Remap(delay.OwnRecord(A::kLFORateUnSynced - own), Mapping::kExponential, 1.0f, 10.0f, 4.5f);
    dsp::LFO& lfo = delay.GetLfo();
    Remap(lfo.GetParam(dsp::LFO::kRateUnSynced), Mapping::kExponential, 1.0f, 10.0f, 4.5f);
    ConfigureLfoRates(lfo);
    delay.SetSyncTable(kTempoSyncTable.data(), static_cast<unsigned>(kTempoSyncTable.size()));
    lfo.SetParamsChanged(true);
    delay.SetParamsChanged(true);
}

float Pedal::LongestEchoSeconds(uint64_t type)
{
    // The lines' capacities: the delay's 4 s (its right line 20 % longer for the stereo
    // width), the bucket brigade's 1.5 s and its modulation, the tape loop's 16 s with one head.
    switch (type)
    {
    case kDelay:
        return 5.0f;
    case kAnalogDelay:
        return 2.0f;
    case kSpaceEcho:
        return 16.5f;
    default:
        return 0.0f; // the other types' memories are far shorter than the hold
    }
}

bool Pedal::SetParameterNormalized(unsigned index, float value)
{
    if (index == kModuleType && !(value >= 0.0f))
        value = 0.0f; // NaN and negative values: the first type
    return Base::SetParameterNormalized(index, value);
}

bool Pedal::SetParameterValue(unsigned index, float plainValue)
{
    if (index == kModuleType)
        plainValue = ClampType(plainValue);
    return Base::SetParameterValue(index, plainValue);
}

void Pedal::Init(unsigned maxBlockSize, float sampleRate)
{
    // The mixes take the wet value before the types are reset, so that each type starts at its
    // mix instead of gliding to it from an older one.
    SetParameterNormalized(kInternalWet, ClampedWet());
    Base::Init(maxBlockSize, sampleRate);
}

float Pedal::ClampedWet()
{
    return SlotWetGlide::Clamp(GetAdditionalParam(kWetRecord).GetNormalizedValue());
}

void Pedal::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    Base::SetSampleRate(maxBlockSize, sampleRate);
    mWet.SetSampleRate(maxBlockSize, sampleRate);
}

void Pedal::Reset(bool hard)
{
    Base::Reset(hard);
    mWet.JumpTo(ClampedWet());
    SetParameterNormalized(kInternalWet, mWet.Current());
}

bool Pedal::UpdateParameters(const dsp::ModuleProcessContext& context)
{
    if (Changed(Base::kBypass) && IsOn(Base::kBypass))
    {
        Get<kLimiter>().ResetModule(false);
        Get<kCompressor>().ResetModule(false);
        Get<kDistortion>().ResetModule(false);
    }
    if (IsAdditionalParamChanged(kWetRecord))
        mWet.SetTarget(ClampedWet());
    if (mWet.Step())
        SetParameterNormalized(kInternalWet, mWet.Current());
    Base::UpdateParameters(context);
    return true;
}

bool Pedal::Process(const dsp::ModuleProcessContext& context)
{
    MonoInputContext<kInputCount> mono;
    return Base::Process(mono.Resolve(context));
}

} // namespace Quorvel::VozarOduEngine
