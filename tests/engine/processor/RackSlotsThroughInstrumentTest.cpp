// Every slot of the effects rack as a player meets it: a type chosen through the parameters the
// host sees, before the first block, played at its starting values and then with its mix turned
// fully up, on a loud chord through the whole instrument (both sample layers, tone EQ, output
// amplifier, the rack, master gain), compared with the plain instrument.
#include "engine/processor/HarloweProcessorFactory.h"
#include "engine/vozarodu/VozarOdu.h"

#include "tests/engine/processor/PlayerTestSupport.h"
#include "tests/engine/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Quorvel::Processor;
using Quorvel::engine::SimpleSFZPlayer;
using Quorvel::engine::test::WaitFor;
using Quorvel::test::BlockHost;
using Quorvel::VozarOduEngine::VozarOdu;

using H = HarloweProcessor;
using Setting = std::pair<std::string, float>; // engine parameter name, normalized value

constexpr float kRate = 44100.0f;

// Normalized value of pedal type `type` (sixteen steps).
float PedalType(int type)
{
    return (static_cast<float>(type) + 0.5f) / 16.0f;
}

struct Render
{
    std::vector<float> left, right;
};

// One instrument at its starting values plus `select`, written before its first block.
class Instrument
{
public:
    explicit Instrument(const std::vector<Setting>& select)
        : mProcessor(std::make_unique<HarloweDsplibProcessor>()), mHost(*mProcessor)
    {
        mProcessor->SetHost(nullptr);
        mProcessor->GetInfoV6()->mLatency = mProcessor->GetInternalBlockSize(kRate);
        float rate = kRate;
        mProcessor->Initialize(&rate);
        mHost.SetSampleRate(kRate);
        mBlock = mProcessor->GetInternalBlockSize(kRate);
        for (int32_t id = 0; id < mProcessor->GetParameterCount(); ++id)
        {
            ParameterInfo info;
            if (mProcessor->GetParameterName(static_cast<uint32_t>(id), &info))
                mIds[info.mName] = static_cast<uint32_t>(id);
        }
        Set(select);
    }

    // Both players hold their full instrument and the reverb slot plays its impulse: what a
    // player hears a moment after choosing, where an offline run would be ahead of the loads.
    bool Ready()
    {
        auto& synth = mProcessor->GetSynth();
        const bool loaded = WaitFor([&] {
            return synth.Member<H::kDirectPlayer>().GetLoadState(SimpleSFZPlayer::kFullLayer) ==
                       SimpleSFZPlayer::kLoaded &&
                   synth.Member<H::kAcousticPlayer>().GetLoadState(SimpleSFZPlayer::kFullLayer) ==
                       SimpleSFZPlayer::kLoaded;
        });
        mHost.Block(mBlock); // the reverb slot takes its type and asks for its impulse
        auto& slot = synth.Member<H::kRig>().Member<VozarOdu::kReverb>();
        const auto& reverb = (slot.GetCurrentAlternative() == 0 ? slot.Legacy() : slot.Modern()).Reverb();
        // The build runs on the reverb's worker; the swap in fades over audio time, so that part
        // runs at full speed.
        bool reverbReady = WaitFor([&] {
            mHost.Block(mBlock);
            return reverb.Current() != nullptr || reverb.Next() != nullptr;
        });
        for (int n = 0; reverbReady && n < 5 * int(kRate / mBlock) && (reverb.Next() || reverb.Pending()); ++n)
            mHost.Block(mBlock);
        reverbReady = reverbReady && reverb.Current() != nullptr && !reverb.Next() && !reverb.Pending();
        return loaded && reverbReady;
    }

    void Set(const std::vector<Setting>& settings)
    {
        for (const auto& [name, value] : settings)
        {
            const auto found = mIds.find(name);
            ASSERT_NE(found, mIds.end()) << name;
            EXPECT_TRUE(mProcessor->SetParameter(found->second, value)) << name;
        }
    }

    // A loud chord held 0.6 s, then 0.4 s of its release.
    Render Chord()
    {
        static constexpr uint8_t kKeys[] = {41, 48, 55, 60, 64, 67};
        mHost.Clear();
        mHost.Block(mBlock, {{0x90, kKeys[0], 120}, {0x90, kKeys[1], 120}, {0x90, kKeys[2], 120},
                             {0x90, kKeys[3], 120}, {0x90, kKeys[4], 120}, {0x90, kKeys[5], 120}});
        Blocks(0.6);
        mHost.Block(mBlock, {{0x80, kKeys[0], 0}, {0x80, kKeys[1], 0}, {0x80, kKeys[2], 0},
                             {0x80, kKeys[3], 0}, {0x80, kKeys[4], 0}, {0x80, kKeys[5], 0}});
        Blocks(0.4);
        return {mHost.Left(), mHost.Right()};
    }

    void Blocks(double seconds) { mHost.Blocks(static_cast<unsigned>(seconds * kRate / mBlock), mBlock); }

private:
    std::unique_ptr<HarloweDsplibProcessor> mProcessor;
    BlockHost mHost;
    unsigned mBlock = 0;
    std::map<std::string, uint32_t> mIds;
};

double Peak(const Render& r)
{
    double peak = 0.0;
    for (const auto* channel : {&r.left, &r.right})
        for (float x : *channel)
            peak = std::max(peak, std::isfinite(x) ? std::fabs(double(x)) : 1e9);
    return peak;
}

// Level of what the render changed against the plain instrument's, in dB of the latter.
double ChangeDb(const Render& r, const Render& plain)
{
    double change = 0.0, level = 0.0;
    for (std::size_t i = 0; i < plain.left.size() && i < r.left.size(); ++i)
    {
        change += std::pow(double(r.left[i]) - plain.left[i], 2.0) + std::pow(double(r.right[i]) - plain.right[i], 2.0);
        level += std::pow(double(plain.left[i]), 2.0) + std::pow(double(plain.right[i]), 2.0);
    }
    return 10.0 * std::log10(std::max(change, 1e-300) / level);
}

// Measured (44.1 kHz, this chord, plain instrument peaking at -18.5 dBFS): at full mix the
// chorus changes the chord by +2.8 dB of its level, the phaser -13.6, the delay +1.2, the plate
// +0.1, the rotary speaker +12.4 (peak -5 dBFS), the reverb slot's two types +4.0 and +0.8; the
// valve combo at its starting values plays 70 dB below the plain instrument.
struct SlotCase
{
    const char* name;
    std::vector<Setting> select;  // the type, before the first block
    std::vector<Setting> fullMix; // the slot's mix turned fully up, between the two chords
    bool changes;                 // whether the slot's effect changes the instrument at full mix
};

// The plain instrument's two chords, rendered once for every case.
class RackSlot : public ::testing::TestWithParam<SlotCase>
{
protected:
    static void SetUpTestSuite()
    {
        Instrument plain({});
        ASSERT_TRUE(plain.Ready());
        sPlainFirst = plain.Chord();
        plain.Blocks(0.3);
        sPlainSecond = plain.Chord();
    }
    static void TearDownTestSuite()
    {
        sPlainFirst = {};
        sPlainSecond = {};
    }

    static inline Render sPlainFirst, sPlainSecond;
};

TEST_P(RackSlot, ItsTypeStaysBelowFullScaleAndItsFullMixIsHeard)
{
    const SlotCase& c = GetParam();
    ASSERT_FALSE(sPlainSecond.left.empty());
    Instrument instrument(c.select);
    ASSERT_TRUE(instrument.Ready());
    const Render starting = instrument.Chord();
    EXPECT_LT(Peak(starting), 1.0) << "at the starting values the chord stays below full scale";

    instrument.Set(c.fullMix);
    instrument.Blocks(0.3);
    const Render full = instrument.Chord();
    ASSERT_EQ(full.left.size(), sPlainSecond.left.size());
    EXPECT_LT(Peak(full), 1e9) << "not a number";
    const double change = ChangeDb(full, sPlainSecond);
    if (c.changes)
        EXPECT_GT(change, -20.0) << "the effect at full mix is heard";
    else
        EXPECT_LT(change, -80.0) << "the empty type leaves the instrument as it is";
}

INSTANTIATE_TEST_SUITE_P(
    EachSlot, RackSlot,
    ::testing::Values(
        SlotCase{"Pedal1Chorus", {{"VozarOdu_Pedal1_ModuleType", PedalType(1)}}, {{"VozarOdu_Pedal1_Wet", 1.0f}}, true},
        SlotCase{"Pedal2Phaser", {{"VozarOdu_Pedal2_ModuleType", PedalType(4)}}, {{"VozarOdu_Pedal2_Wet", 1.0f}}, true},
        SlotCase{"Pedal3Delay", {{"VozarOdu_Pedal3_ModuleType", PedalType(5)}}, {{"VozarOdu_Pedal3_Wet", 1.0f}}, true},
        SlotCase{"Pedal4PlateReverb",
                 {{"VozarOdu_Pedal4_ModuleType", PedalType(8)}},
                 {{"VozarOdu_Pedal4_Wet", 1.0f}},
                 true},
        SlotCase{"AmplifierPassThrough", {{"VozarOdu_Amplifier_ModuleType", 0.0f}}, {}, false},
        SlotCase{"AmplifierValveCombo", {{"VozarOdu_Amplifier_ModuleType", 0.5f}}, {}, true},
        SlotCase{"AmplifierRotarySpeaker",
                 {{"VozarOdu_Amplifier_ModuleType", 1.0f}},
                 {{"VozarOdu_Amplifier_LeslieSpeaker_DryWet", 1.0f}},
                 true},
        SlotCase{"ReverbLegacy",
                 {{"VozarOdu_ConvoReverbVariant_ModuleType", 0.0f}},
                 {{"VozarOdu_ConvoReverbVariant_LegacyReverb_Wet", 1.0f}},
                 true},
        SlotCase{"ReverbModern",
                 {{"VozarOdu_ConvoReverbVariant_ModuleType", 1.0f}},
                 {{"VozarOdu_ConvoReverbVariant_Reverb_Wet", 1.0f}},
                 true}),
    [](const ::testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

} // namespace
