#include "engine/vozarodu/Pedal.h"

#include "RigTestSupport.h"
#include "engine/modules/ContainerTable.h"
#include "engine/modules/LogCapture.h"
#include "engine/vozarodu/TempoSyncTable.h"
#include "support/AllocationCounter.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::VozarOduEngine {
namespace {

using test::BlockFeeder;
using test::Sine;
using dsp::ModuleParam;
constexpr float kRate = 44100.0f;
constexpr unsigned kBlock = 44;

// The rig builds its four slots on the heap side of its own allocation; a slot is large.
std::unique_ptr<Pedal> MakePedal(const char* name = "Pedal1")
{
    return std::make_unique<Pedal>(name);
}

// ---------------------------------------------------------------------------------------------
// The flat parameter table: the rig's ids are these indices plus the slot's offset.

struct NameRow
{
    unsigned mIndex;
    const char* mName;
};

constexpr NameRow kNames[] = {
    {0, "Pedal1_PassThrough_Dummy"},
    {1, "Pedal1_Chorus_DryWet"},
    {16, "Pedal1_Chorus_HPFOn"},
    {17, "Pedal1_Flanger_Chorus_DryWet"},
    {33, "Pedal1_Flanger_MinDelay"},
    {34, "Pedal1_Flanger_DepthFlanger"},
    {35, "Pedal1_Compressor_ConfOnlyComputeGain"},
    {36, "Pedal1_Compressor_Wet"},
    {57, "Pedal1_Compressor_GRLimit"},
    {58, "Pedal1_Phaser_LFO_Mode"},
    {83, "Pedal1_Phaser_Gain"},
    {89, "Pedal1_Phaser_LFOWaveform"},
    {90, "Pedal1_Delay_DelayTimeMs"},
    {102, "Pedal1_Delay_VibratoMaxAmount"},
    {103, "Pedal1_Distortion_BitCrusher_Wet"},
    {158, "Pedal1_Distortion_TapeDisto_DryWet"},
    {163, "Pedal1_Distortion_FadeOnModuleChange"},
    {164, "Pedal1_ParamEq_Stereo"},
    {165, "Pedal1_ParamEq_Scale"},
    {182, "Pedal1_Dattorro_DattorroCore_Predelay"},
    {197, "Pedal1_Dattorro_Wet"},
    {199, "Pedal1_Dattorro_MSMix"},
    {200, "Pedal1_StereoPan_LFO_Mode"},
    {230, "Pedal1_StereoPan_Amount"},
    {235, "Pedal1_StereoPan_Invert"},
    {236, "Pedal1_AnalogDelay_LFO_Mode"},
    {268, "Pedal1_AnalogDelay_DryWet"},
    {269, "Pedal1_Limiter_Compressor_ConfOnlyComputeGain"},
    {296, "Pedal1_Limiter_FadeOnModuleChange"},
    {297, "Pedal1_SpaceEchoWrapper_SpaceEcho_SingleHead"},
    {310, "Pedal1_SpaceEchoWrapper_Wet"},
    {311, "Pedal1_AutoWah_AutoWah_CryWah_Cutoff"},
    {330, "Pedal1_AutoWah_DryWet"},
    {331, "Pedal1_AnalogPhaser_AnalogPhaser_BiPhase1_PhaserMutron_MultiModeBiquad_MultiModeFilter_Stereo"},
    {430, "Pedal1_AnalogPhaser_DryWet"},
    {431, "Pedal1_Reverb_DattorroCore_Predelay"},
    {446, "Pedal1_Reverb_Wet"},
    {448, "Pedal1_Reverb_MSMix"},
    {449, "Pedal1_ModuleType"},
    {450, "Pedal1_Bypass"},
    {451, "Pedal1_CopyOnBypass"},
    {452, "Pedal1_CrossfadeOnBypass"},
    {453, "Pedal1_FadeOnModuleChange"},
    {454, "Pedal1_Wet"},
    {455, "Pedal1_InternalWet"},
};

TEST(PedalTable, FlatIndicesAndNamesFollowTheTypeOrder)
{
    auto pedal = MakePedal();
    EXPECT_EQ(pedal->GetParameterCount(), 456u);
    engine::test::ExpectMatchesRow(*pedal, Pedal::NumParams, pedal->GetParameterCount(), "Pedal");
    for (const NameRow& row : kNames)
        EXPECT_EQ(engine::test::NameOf(*pedal, row.mIndex), row.mName) << row.mIndex;

    // Every name is distinct: the rig's parameter ids are looked up by them.
    std::vector<std::string> names;
    for (unsigned i = 0; i < Pedal::NumParams; ++i)
        names.push_back(engine::test::NameOf(*pedal, i));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST(PedalTable, InputsAreSharedThenOwnedInTypeOrder)
{
    auto pedal = MakePedal();
    EXPECT_EQ(pedal->GetInputCount(), Pedal::kInputCount);
    EXPECT_EQ(pedal->GetOutputCount(), 2u);
    const auto& layout = engine::test::PedalInputLayout();
    ASSERT_EQ(layout.size(), static_cast<std::size_t>(Pedal::kTypeCount));
    for (unsigned k = 0; k < Pedal::kTypeCount; ++k)
    {
        ASSERT_EQ(pedal->GetAlternativeInputCount(k), layout[k].size()) << k;
        for (unsigned i = 0; i < layout[k].size(); ++i)
            EXPECT_EQ(pedal->AlternativeInputChannel(k, i), layout[k][i]) << k << " " << i;
    }
}

TEST(PedalTable, NewSlotStartsAsPassThroughWithCopyAndCrossfadeOnBypass)
{
    auto pedal = MakePedal();
    const struct
    {
        unsigned mIndex;
        float mNormalized;
    } expected[] = {{Pedal::kModuleType, 0.0f}, {Pedal::kBypass, 0.0f},  {Pedal::kCopyOnBypass, 1.0f},
                    {Pedal::kCrossfadeOnBypass, 1.0f}, {Pedal::kFadeOnModuleChange, 0.0f},
                    {Pedal::kWet, 0.0f},         {Pedal::kInternalWet, 0.0f}};
    for (const auto& e : expected)
        EXPECT_EQ(pedal->GetParameterNormalized(e.mIndex), e.mNormalized) << e.mIndex;
    EXPECT_EQ(pedal->GetCurrentAlternative(), 0u);
}

TEST(PedalTable, IndexBeyondTheLastIsRefusedAndLogged)
{
    auto pedal = MakePedal();
    engine::test::LogCapture log;
    EXPECT_EQ(engine::test::NameOf(*pedal, 456), "");
    const auto lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("ModuleContainer::GetParameterName: paramId 456 out of bounds. Accessing 8 "
                                "additional parameters but only 7 ModuleParam are initialized"),
              std::string::npos)
        << lines.back();
    pedal->SetParameterNormalized(456, 1.0f);
    EXPECT_EQ(pedal->GetParameterNormalized(456), 0.0f);
    EXPECT_EQ(pedal->GetParameterNormalized(Pedal::kInternalWet), 0.0f);
}

// The mix control of each type, by flat index: "InternalWet" reaches all of them.
constexpr uint32_t kMixIndices[] = {1,   17,  36,  83,  92,  103, 119, 127, 140, 153,
                                    158, 165, 197, 230, 268, 270, 310, 330, 430, 446};

TEST(PedalTable, InternalWetSetsEveryTypesMix)
{
    auto pedal = MakePedal();
    ASSERT_EQ(Pedal::MixLinks().size(), std::size(kMixIndices));
    for (std::size_t i = 0; i < std::size(kMixIndices); ++i)
        EXPECT_EQ(Pedal::MixLinks()[i], kMixIndices[i]) << i;
    pedal->SetParameterNormalized(Pedal::kInternalWet, 0.7f);
    for (uint32_t index : kMixIndices)
        EXPECT_FLOAT_EQ(pedal->GetParameterNormalized(index), 0.7f) << engine::test::NameOf(*pedal, index);
    // Nothing else moved: the neighbours of the mixes keep their values.
    auto fresh = MakePedal();
    for (uint32_t index : kMixIndices)
        for (uint32_t neighbour : {index - 1, index + 1})
        {
            const bool isMix = std::find(std::begin(kMixIndices), std::end(kMixIndices), neighbour) != std::end(kMixIndices);
            if (!isMix && neighbour < Pedal::kInternalWet)
            {
                EXPECT_EQ(pedal->GetParameterNormalized(neighbour), fresh->GetParameterNormalized(neighbour)) << neighbour;
            }
        }
}

// ---------------------------------------------------------------------------------------------
// Type selection

TEST(PedalSelector, TypeValuesAreClampedToTheSixteenTypes)
{
    const struct
    {
        float mValue;
        bool mNormalized;
        uint64_t mExpected;
    } cases[] = {{1.0f, true, 15},  {0.0f, true, 0},    {20.0f, false, 15},
                 {-3.0f, false, 0}, {2.7f, false, 2},   {std::numeric_limits<float>::quiet_NaN(), false, 0},
                 {std::numeric_limits<float>::quiet_NaN(), true, 0}, {5.0f, false, 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mValue << (c.mNormalized ? " normalized" : " plain"));
        auto pedal = MakePedal();
        pedal->SetParameterValue(Pedal::kModuleType, 8.0f);
        if (c.mNormalized)
            pedal->SetParameterNormalized(Pedal::kModuleType, c.mValue);
        else
            pedal->SetParameterValue(Pedal::kModuleType, c.mValue);
        BlockFeeder feeder(*pedal, Pedal::kInputCount, kBlock, kRate);
        const auto in = Sine(300.0, 0.5, 4 * kBlock, kRate);
        std::vector<float> left, right;
        ASSERT_TRUE(feeder.Run(in, in, left, right));
        EXPECT_EQ(pedal->GetCurrentAlternative(), c.mExpected);
        const float plain = pedal->GetParameterNormalized(Pedal::kModuleType) * 15.0f;
        EXPECT_NEAR(plain, static_cast<float>(c.mExpected), 1e-4f);
    }
}

TEST(PedalSelector, TheTwoReverbTypesKeepSeparateSettings)
{
    auto pedal = MakePedal();
    pedal->SetParameterNormalized(Pedal::FirstIndex<Pedal::kDattorro>() + dsp::DattorroCore::kDecay, 0.25f);
    pedal->SetParameterNormalized(Pedal::FirstIndex<Pedal::kReverb>() + dsp::DattorroCore::kDecay, 0.75f);
    EXPECT_FLOAT_EQ(pedal->Get<Pedal::kDattorro>().GetParameterNormalized(dsp::DattorroCore::kDecay), 0.25f);
    EXPECT_FLOAT_EQ(pedal->Get<Pedal::kReverb>().GetParameterNormalized(dsp::DattorroCore::kDecay), 0.75f);
    EXPECT_EQ(engine::test::NameOf(pedal->Get<Pedal::kDattorro>(), 0), "Dattorro_DattorroCore_Predelay");
    EXPECT_EQ(engine::test::NameOf(pedal->Get<Pedal::kReverb>(), 0), "Reverb_DattorroCore_Predelay");
}


// ---------------------------------------------------------------------------------------------
// The pedal configuration of the types: plain values as built, or after a normalized write
// through the slot's flat index.

constexpr float kNone = -1.0f;
struct SettingCase
{
    const char* mName;
    unsigned mIndex;
    float mWrite; // normalized value written through the slot, or kNone
    float mPlain;
    std::function<ModuleParam&(Pedal&)> mRecord;
};

template <Pedal::Type T>
std::function<ModuleParam&(Pedal&)> Own(unsigned k)
{
    return [k](Pedal& p) -> ModuleParam& { return p.Get<T>().OwnRecord(k); };
}
template <Pedal::Type T>
std::function<ModuleParam&(Pedal&)> Unit(unsigned k)
{
    return [k](Pedal& p) -> ModuleParam& { return p.Get<T>().GetParam(k); };
}
template <Pedal::Type T>
std::function<ModuleParam&(Pedal&)> Lfo(unsigned k)
{
    return [k](Pedal& p) -> ModuleParam& { return p.Get<T>().GetLfo().GetParam(k); };
}
std::function<ModuleParam&(Pedal&)> FlangerChorus(unsigned k)
{
    return [k](Pedal& p) -> ModuleParam& { return p.Get<Pedal::kFlanger>().GetChorus().GetParam(k); };
}
template <Pedal::Type T>
std::function<ModuleParam&(Pedal&)> Plate(unsigned k)
{
    return [k](Pedal& p) -> ModuleParam& { return p.Get<T>().Plate().GetParam(k); };
}

using C = dsp::Chorus;
using Comp = dsp::Compressor;
using L = dsp::LFO;
using Core = dsp::DattorroCore;
constexpr unsigned kLfoOwn = dsp::LFO::NumParams;

const std::vector<SettingCase>& SettingCases()
{
    static const std::vector<SettingCase> cases = {
        {"ChorusVoicesFresh", 8, kNone, 1.0f, Unit<Pedal::kChorus>(C::kVoices)},
        {"ChorusVoicesTop", 8, 1.0f, 3.0f, Unit<Pedal::kChorus>(C::kVoices)},
        {"ChorusDelayFresh", 2, kNone, 0.6f, Unit<Pedal::kChorus>(C::kDelay)},
        {"ChorusDelayTop", 2, 1.0f, 20.0f, Unit<Pedal::kChorus>(C::kDelay)},
        {"ChorusDepthFresh", 3, kNone, 0.0f, Unit<Pedal::kChorus>(C::kDepth)},
        {"ChorusDepthTop", 3, 1.0f, 10.0f, Unit<Pedal::kChorus>(C::kDepth)},
        {"ChorusFreqFresh", 4, kNone, 0.1f, Unit<Pedal::kChorus>(C::kFreq)},
        {"ChorusFreqTop", 4, 1.0f, 5.0f, Unit<Pedal::kChorus>(C::kFreq)},
        {"ChorusFeedbackTop", 5, 1.0f, 0.9f, Unit<Pedal::kChorus>(C::kFeedback)},
        {"ChorusLowPassOff", 15, kNone, 0.0f, Unit<Pedal::kChorus>(C::kLPFOn)},
        {"ChorusHighPassOff", 16, kNone, 0.0f, Unit<Pedal::kChorus>(C::kHPFOn)},
        {"FlangerMinDelayFresh", 33, kNone, 0.001f, Own<Pedal::kFlanger>(dsp::Flanger::kMinDelay - C::NumParams)},
        {"FlangerMinDelayTop", 33, 1.0f, 10.0f, Own<Pedal::kFlanger>(dsp::Flanger::kMinDelay - C::NumParams)},
        {"FlangerDepthTop", 34, 1.0f, 10.0f, Own<Pedal::kFlanger>(dsp::Flanger::kDepthFlanger - C::NumParams)},
        {"FlangerFeedbackTop", 21, 1.0f, 0.99f, FlangerChorus(C::kFeedback)},
        {"FlangerFreqTop", 20, 1.0f, 10.0f, FlangerChorus(C::kFreq)},
        {"FlangerLowPassTop", 29, 1.0f, 20000.0f, FlangerChorus(C::kLPFfc)},
        {"FlangerHighPassFresh", 30, kNone, 30.0f, FlangerChorus(C::kHPFfc)},
        {"FlangerLfoShape", 25, kNone, 1.0f, FlangerChorus(C::kLFOShape)},
        {"CompressorThresholdFresh", 42, kNone, -60.0f, Own<Pedal::kCompressor>(Comp::kThreshold)},
        {"CompressorThresholdTop", 42, 1.0f, 0.0f, Own<Pedal::kCompressor>(Comp::kThreshold)},
        {"CompressorAttackFresh", 40, kNone, 10.0f, Own<Pedal::kCompressor>(Comp::kAttack)},
        {"CompressorAttackTop", 40, 1.0f, 1000.0f, Own<Pedal::kCompressor>(Comp::kAttack)},
        {"CompressorReleaseTop", 41, 1.0f, 2000.0f, Own<Pedal::kCompressor>(Comp::kRelease)},
        {"CompressorRatioTop", 43, 1.0f, 100.0f, Own<Pedal::kCompressor>(Comp::kRatio)},
        {"CompressorOutputFresh", 39, kNone, -36.0f, Own<Pedal::kCompressor>(Comp::kOutputGain)},
        {"CompressorOutputCentre", 39, 0.5f, 0.0f, Own<Pedal::kCompressor>(Comp::kOutputGain)},
        {"PhaserFreqFresh", 84, kNone, 30.0f, Own<Pedal::kPhaser>(dsp::Phaser::kFreq - kLfoOwn)},
        {"PhaserFreqTop", 84, 1.0f, 15000.0f, Own<Pedal::kPhaser>(dsp::Phaser::kFreq - kLfoOwn)},
        {"PhaserFeedbackTop", 86, 1.0f, 0.99f, Own<Pedal::kPhaser>(dsp::Phaser::kFeedback - kLfoOwn)},
        {"PhaserLfoAmountTop", 87, 1.0f, 1.0f, Own<Pedal::kPhaser>(dsp::Phaser::kLFOAmount - kLfoOwn)},
        {"PhaserStereoTop", 88, 1.0f, 180.0f, Own<Pedal::kPhaser>(dsp::Phaser::kStereo - kLfoOwn)},
        {"PhaserRateFresh", 60, kNone, 0.1f, Lfo<Pedal::kPhaser>(L::kRateUnSynced)},
        {"PhaserRateTop", 60, 1.0f, 10.0f, Lfo<Pedal::kPhaser>(L::kRateUnSynced)},
        {"PhaserRateSyncedTop", 61, 1.0f, 24.0f, Lfo<Pedal::kPhaser>(L::kRateSynced)},
        {"PhaserRateSyncedType", 63, kNone, 0.0f, Lfo<Pedal::kPhaser>(L::kRateSyncedType)},
        {"DelayTimeFresh", 90, kNone, 2.0f, Unit<Pedal::kDelay>(dsp::Delay::kDelayTimeMs)},
        {"DelayTimeTop", 90, 1.0f, 2000.0f, Unit<Pedal::kDelay>(dsp::Delay::kDelayTimeMs)},
        {"DelayHighPassTop", 93, 1.0f, 10000.0f, Unit<Pedal::kDelay>(dsp::Delay::kHPFreq)},
        {"DelayLowPassFresh", 94, kNone, 250.0f, Unit<Pedal::kDelay>(dsp::Delay::kLPFreq)},
        {"DelayWidthTop", 95, 1.0f, 0.2f, Unit<Pedal::kDelay>(dsp::Delay::kStereoWidth)},
        {"DelaySyncedTop", 100, 1.0f, 24.0f, Unit<Pedal::kDelay>(dsp::Delay::kDelayTimeSynced)},
        {"DattorroPredelayTop", 182, 1.0f, 0.2f, Plate<Pedal::kDattorro>(Core::kPredelay)},
        {"DattorroDecayTop", 185, 1.0f, 0.925f, Plate<Pedal::kDattorro>(Core::kDecay)},
        {"DattorroSizeFresh", 192, kNone, 0.1f, Plate<Pedal::kDattorro>(Core::kSize)},
        {"DattorroSizeTop", 192, 1.0f, 1.9f, Plate<Pedal::kDattorro>(Core::kSize)},
        {"ReverbSizeTop", 441, 1.0f, 1.5f, Plate<Pedal::kReverb>(Core::kSize)},
        {"ReverbExcursion", 438, kNone, 0.45f, Plate<Pedal::kReverb>(Core::kExcursion)},
        {"DattorroLowPassFresh", 195, kNone, 100.0f, Own<Pedal::kDattorro>(dsp::Reverb::kLPBandWith - 13)},
        {"ReverbHighPassTop", 445, 1.0f, 10000.0f, Own<Pedal::kReverb>(dsp::Reverb::kHPBandWith - 13)},
        {"ReverbWetTop", 446, 1.0f, 1.0f, Own<Pedal::kReverb>(dsp::Reverb::kWet - 13)},
        {"StereoPanRateTop", 202, 1.0f, 20.0f, Lfo<Pedal::kStereoPan>(L::kRateUnSynced)},
        {"StereoPanWaveformTop", 214, 1.0f, 4.0f, Lfo<Pedal::kStereoPan>(L::kWaveform)},
        {"AnalogDelayLfoRateFresh", 264, kNone, 1.0f, Own<Pedal::kAnalogDelay>(dsp::AnalogDelay::kLFORateUnSynced - kLfoOwn)},
        {"AnalogDelayLfoRateTop", 264, 1.0f, 10.0f, Own<Pedal::kAnalogDelay>(dsp::AnalogDelay::kLFORateUnSynced - kLfoOwn)},
        {"AnalogDelayGeneratorRateTop", 238, 1.0f, 10.0f, Lfo<Pedal::kAnalogDelay>(L::kRateUnSynced)},
        {"AnalogDelaySyncedTop", 262, 1.0f, 24.0f, Own<Pedal::kAnalogDelay>(dsp::AnalogDelay::kDelayTimeSynced - kLfoOwn)},
        {"TapeEchoModeFresh", 299, kNone, 1.0f, [](Pedal& p) -> ModuleParam& { return p.Get<Pedal::kSpaceEcho>().Echo().GetParam(2); }},
        {"TapeEchoModeTop", 299, 1.0f, 11.0f, [](Pedal& p) -> ModuleParam& { return p.Get<Pedal::kSpaceEcho>().Echo().GetParam(2); }},
    };
    return cases;
}

class PedalSettings : public ::testing::TestWithParam<SettingCase>
{
};

TEST_P(PedalSettings, TypeRecordsMapAsTheSlotSetsThem)
{
    const SettingCase& c = GetParam();
    auto pedal = MakePedal();
    if (c.mWrite != kNone)
        pedal->SetParameterNormalized(c.mIndex, c.mWrite);
    EXPECT_NEAR(c.mRecord(*pedal).GetPlainValue(), c.mPlain, 1e-3f * std::fabs(c.mPlain) + 1e-5f);
}

TEST(PedalSettings, AutoWahStartsOnItsSecondWahType)
{
    auto pedal = MakePedal();
    dsp::AutoWah reference("AutoWah");
    reference.SetParameterValue(dsp::AutoWah::kWahType, 1.0f);
    EXPECT_FLOAT_EQ(pedal->GetParameterNormalized(Pedal::FirstIndex<Pedal::kCryWah>() + dsp::AutoWah::kWahType),
                    reference.GetParameterNormalized(dsp::AutoWah::kWahType));
    EXPECT_NE(reference.GetParameterNormalized(dsp::AutoWah::kWahType), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Types, PedalSettings, ::testing::ValuesIn(SettingCases()),
                         [](const auto& info) { return std::string(info.param.mName); });

// The tempo-synced types step through the rack's 25 note values: the delays shortest first,
// the LFOs longest first.
TEST(PedalSettings, TempoTablesAreTheRacksOrReversed)
{
    auto pedal = MakePedal();
    for (dsp::LFO* lfo : {&pedal->Get<Pedal::kPhaser>().GetLfo(), &pedal->Get<Pedal::kStereoPan>().GetLfo(),
                          &pedal->Get<Pedal::kAnalogDelay>().GetLfo()})
    {
        const auto& rates = lfo->GetSyncedRates();
        ASSERT_EQ(rates.size(), 25u);
        EXPECT_EQ(rates.front(), 8.0f);
        EXPECT_EQ(rates.back(), 1.0f / 32.0f);
        EXPECT_EQ(lfo->GetParam(dsp::LFO::kRateSynced).GetStepCount(), 25.0f);
    }
    EXPECT_EQ(pedal->Get<Pedal::kDelay>().GetParam(dsp::Delay::kDelayTimeSynced).GetStepCount(), 25.0f);
}

} // namespace
} // namespace Quorvel::VozarOduEngine
