// Voices leave out filter stages whose settings change nothing audible: what a player hears
// must not change, neither while a stage is left out nor when a control brings it back.

#include "SfzTestSupport.h"
#include "platform/sfz/SfzFilters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Quorvel::sfz::test {
namespace {

constexpr double kRate = 48000.0;

struct Fixture
{
    TempFolder folder;

    void Sine(const std::string& name, double frequency, int channels = 1)
    {
        SineSpec spec;
        spec.frequency = frequency;
        spec.seconds = 2.0;
        spec.channels = channels;
        WriteSine(folder.Path() / name, spec);
    }
    fs::path Sfz(const std::string& text) const { return folder.WriteText("inst.sfz", text); }
};

std::size_t At(double seconds)
{
    return static_cast<std::size_t>(seconds * kRate);
}

std::vector<float> RenderNote(const fs::path& sfz, bool right)
{
    Engine engine;
    EXPECT_TRUE(engine.Load(sfz));
    engine.Send(NoteOn(69, 100));
    return engine.Render(0.5, right);
}

struct NeutralCase
{
    const char* name;
    const char* opcodes;
};

class NeutralStage : public ::testing::TestWithParam<NeutralCase>
{
};

// A stage at neutral settings renders what the region renders without it, to -90 dB.
TEST_P(NeutralStage, RendersLikeTheRegionWithoutIt)
{
    for (const int channels : {1, 2})
    {
        Fixture f;
        f.Sine("s.wav", 440.0, channels);
        const std::string base = "<region> sample=s.wav key=69 ";
        for (const bool right : {false, true})
        {
            const auto plain = RenderNote(f.Sfz(base + "\n"), right);
            const auto withStage = RenderNote(f.Sfz(base + GetParam().opcodes + "\n"), right);
            ASSERT_EQ(plain.size(), withStage.size());
            double peak = 0.0, difference = 0.0;
            for (std::size_t i = 0; i < plain.size(); ++i)
            {
                peak = std::max(peak, double(std::abs(plain[i])));
                difference = std::max(difference, double(std::abs(plain[i] - withStage[i])));
            }
            ASSERT_GT(peak, 0.1);
            EXPECT_LT(difference, peak * std::pow(10.0, -90.0 / 20.0)) << channels << " channel(s), right " << right;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sfz, NeutralStage,
    ::testing::Values(NeutralCase{"OpenLowpass", "fil_type=lpf_2p cutoff=22000"},
                      NeutralCase{"LowpassAtTopOfHearing", "fil_type=lpf_2p cutoff=19500"},
                      NeutralCase{"OpenOnePoleLowpass", "fil_type=lpf_1p cutoff=23000"},
                      NeutralCase{"HighpassAtFloor", "fil_type=hpf_2p cutoff=20"},
                      NeutralCase{"BothFiltersOpen", "fil_type=lpf_2p cutoff=20000 fil2_type=hpf_2p cutoff2=20"},
                      NeutralCase{"FlatEqBands", "eq1_freq=440 eq1_gain_oncc275=12 eq2_freq=2000 eq2_gain_oncc276=12"}),
    [](const auto& info) { return std::string(info.param.name); });

// What is left out would have taken less than 0.3 dB off anything from 100 Hz to 15 kHz.
TEST(SfzFilterSkip, NeutralSettingsAreFlatAcrossTheHearingRange)
{
    struct Setting
    {
        FilterType type;
        float cutoff;
    };
    const Setting settings[] = {{FilterType::Lowpass2, 19500.0f}, {FilterType::Lowpass2, 0.45f * float(kRate)},
                                {FilterType::Lowpass1, 0.45f * float(kRate)}, {FilterType::Highpass2, 20.0f},
                                {FilterType::Highpass1, 20.0f}};
    for (const Setting& s : settings)
    {
        ASSERT_TRUE(SfzVoiceFilter::IsNeutral(s.type, s.cutoff, 0.0f, float(kRate)));
        EXPECT_FALSE(SfzVoiceFilter::IsNeutral(s.type, s.cutoff, 3.0f, float(kRate))) << "resonant";
        SfzVoiceFilter filter;
        filter.Configure(s.type, s.cutoff, 0.0f, float(kRate));
        for (const double frequency : {100.0, 300.0, 1000.0, 5000.0, 10000.0, 15000.0})
        {
            std::vector<float> x(48000);
            for (std::size_t i = 0; i < x.size(); ++i)
                x[i] = float(std::sin(2.0 * M_PI * frequency * double(i) / kRate));
            const double in = ToneMagnitude(x, frequency, kRate, 24000);
            SfzVoiceFilter::State state;
            filter.Process(state, x.data(), int(x.size()));
            EXPECT_NEAR(DbRatio(ToneMagnitude(x, frequency, kRate, 24000), in), 0.0, 0.3)
                << int(s.type) << " at " << s.cutoff << " Hz, tone " << frequency << " Hz";
        }
    }
    EXPECT_FALSE(SfzVoiceFilter::IsNeutral(FilterType::Lowpass2, 15000.0f, 0.0f, float(kRate)));
    EXPECT_FALSE(SfzVoiceFilter::IsNeutral(FilterType::Highpass2, 25.0f, 0.0f, float(kRate)));
    EXPECT_FALSE(SfzVoiceFilter::IsNeutral(FilterType::Bandpass2, 20000.0f, 0.0f, float(kRate)));
}

struct TransitionCase
{
    const char* name;
    const char* opcodes;
    int before, after; // controller 258 values (0..127)
    int channels;
};

class FilterTransition : public ::testing::TestWithParam<TransitionCase>
{
};

// A control moving a stage into or out of neutral mid-note makes no step larger than the
// largest the note makes on either side of the move. (Blending in a phase shift adds a trace
// that shrinks with the fade's length; a click would be many times the signal's own step.)
TEST_P(FilterTransition, MakesNoStepBeyondTheSignals)
{
    const TransitionCase& c = GetParam();
    for (const double tone : {300.0, 3000.0})
    {
        Fixture f;
        f.Sine("s.wav", tone, c.channels);
        Engine engine;
        ASSERT_TRUE(engine.Load(f.Sfz(std::string("<region> sample=s.wav key=69 amp_veltrack=0 ") + c.opcodes + "\n")));
        engine.Set(258, c.before / 127.0);
        engine.Send(NoteOn(69, 127));
        auto out = engine.Render(0.2);
        const std::size_t moved = out.size();
        engine.Set(258, c.after / 127.0);
        const auto rest = engine.Render(0.2);
        out.insert(out.end(), rest.begin(), rest.end());
        const std::size_t settle = At(0.05);
        const double own = std::max(LargestStep(out, moved - At(0.15), moved - settle),
                                    LargestStep(out, moved + settle, out.size()));
        ASSERT_GT(own, 0.0);
        EXPECT_LE(LargestStep(out, moved - settle, moved + settle), own * 1.01) << tone << " Hz";

    }
}

INSTANTIATE_TEST_SUITE_P(
    Sfz, FilterTransition,
    ::testing::Values(TransitionCase{"OpenToOneKilohertz", "fil_type=lpf_2p cutoff=1000 cutoff_oncc258=9600", 127, 0, 1},
                      TransitionCase{"OneKilohertzToOpen", "fil_type=lpf_2p cutoff=1000 cutoff_oncc258=9600", 0, 127, 1},
                      TransitionCase{"OpenToOneKilohertzStereo", "fil_type=lpf_2p cutoff=1000 cutoff_oncc258=9600", 127, 0, 2},
                      TransitionCase{"SecondOfTwoOpensUp",
                                     "fil_type=lpf_2p cutoff=5000 fil2_type=lpf_2p cutoff2=1000 cutoff2_oncc258=9600", 0, 127, 2},
                      TransitionCase{"OnePoleOpenToOneKilohertz", "fil_type=lpf_1p cutoff=1000 cutoff_oncc258=9600", 127, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Quorvel::sfz::test
