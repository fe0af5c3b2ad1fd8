#include "engine/modules/effects/LeslieSpeaker.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Quorvel::test {
namespace {

using dsp::LeslieSpeaker;
constexpr float kRate = 44100.0f;
constexpr unsigned kBlock = 64;

// The rate at which the level of `signal` swings: the strongest line, between fMin and fMax, in
// the Hann-windowed spectrum of its short-time RMS (hops of 128 samples), scanned finely.
double ModulationRate(const std::vector<float>& signal, std::size_t start, double rate, double fMin, double fMax)
{
    constexpr std::size_t kHop = 128;
    std::vector<double> envelope;
    for (std::size_t i = start; i + kHop <= signal.size(); i += kHop)
        envelope.push_back(Rms(signal.data() + i, kHop));
    double mean = 0.0;
    for (double e : envelope)
        mean += e;
    mean /= static_cast<double>(envelope.size());
    const double n = static_cast<double>(envelope.size());
    for (std::size_t k = 0; k < envelope.size(); ++k)
        envelope[k] = (envelope[k] - mean) * (0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(k) / n));
    const double envelopeRate = rate / kHop;
    double best = fMin, bestPower = -1.0;
    for (double f = fMin; f <= fMax; f += 0.005)
    {
        double re = 0.0, im = 0.0;
        const double w = 2.0 * M_PI * f / envelopeRate;
        for (std::size_t k = 0; k < envelope.size(); ++k)
        {
            re += envelope[k] * std::cos(w * static_cast<double>(k));
            im -= envelope[k] * std::sin(w * static_cast<double>(k));
        }
        if (const double power = re * re + im * im; power > bestPower)
        {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

void SetPlain(LeslieSpeaker& leslie, unsigned index, float value, float low, float high)
{
    leslie.SetParameterNormalized(index, (value - low) / (high - low));
}

struct RotorCase
{
    const char* name;
    bool fast;
    unsigned speedIndex;
    float speed;       // rotations per second
    float low, high;   // the speed parameter's range
    float drumMode;
    float balance;     // 0: horn alone, 1: drum alone
    double tone;       // Hz: inside the rotor's band
};

class LeslieRotors : public ::testing::TestWithParam<RotorCase>
{
};

// The rotor's turning shows as a swing of the level at its speed (the horn's mouth faces the
// listener once per turn), so the speed is measured from the output alone.
TEST_P(LeslieRotors, LevelSwingsAtTheRotorSpeed)
{
    const auto& c = GetParam();
    LeslieSpeaker leslie;
    leslie.SetParameterNormalized(LeslieSpeaker::kDryWet, 1.0f);
    leslie.SetParameterNormalized(LeslieSpeaker::kSlowFast, c.fast ? 1.0f : 0.0f);
    leslie.SetParameterNormalized(LeslieSpeaker::kHornAccel, 1.0f);
    leslie.SetParameterNormalized(LeslieSpeaker::kDrumAccel, 1.0f);
    leslie.SetParameterValue(LeslieSpeaker::kDrumRotorMode, c.drumMode);
    leslie.SetParameterNormalized(LeslieSpeaker::kHornDrumBalance, c.balance);
    SetPlain(leslie, c.speedIndex, c.speed, c.low, c.high);
    ModuleRunner runner(leslie, 2, 2, kBlock, kRate);

    const std::size_t settle = 2 * static_cast<std::size_t>(kRate);
    const auto tone = Signals::Sine(settle + 4096 * 128, c.tone, kRate, 0.25);
    const auto out = runner.Run({tone, tone});
    const double measured = ModulationRate(out[0], settle, kRate, 0.3, 9.0);
    EXPECT_NEAR(measured, c.speed, 0.02 * c.speed) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, LeslieRotors,
    ::testing::Values(
        RotorCase{"HornSlow", false, LeslieSpeaker::kHornSlowSpeed, 0.8f, 0.1f, 2.0f, 0.0f, 0.0f, 3000.0},
        RotorCase{"HornFast", true, LeslieSpeaker::kHornFastSpeed, 6.5f, 2.0f, 8.0f, 0.0f, 0.0f, 3000.0},
        RotorCase{"DrumFastOnlyInFastMode", true, LeslieSpeaker::kDrumFastSpeed, 5.0f, 2.0f, 8.0f, 1.0f, 1.0f,
                  120.0},
        RotorCase{"DrumFollowsSlow", false, LeslieSpeaker::kDrumSlowSpeed, 1.2f, 0.1f, 2.0f, 2.0f, 1.0f, 120.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LeslieSpeaker, BrakeStopsTheRotorsAndTheirSwing)
{
    LeslieSpeaker leslie;
    leslie.SetParameterNormalized(LeslieSpeaker::kDryWet, 1.0f);
    leslie.SetParameterNormalized(LeslieSpeaker::kSlowFast, 1.0f);
    leslie.SetParameterNormalized(LeslieSpeaker::kBrake, 1.0f);
    leslie.SetParameterNormalized(LeslieSpeaker::kHornAccel, 1.0f);
    ModuleRunner runner(leslie, 2, 2, kBlock, kRate);
    const std::size_t settle = 3 * static_cast<std::size_t>(kRate);
    const auto tone = Signals::Sine(settle + 2 * static_cast<std::size_t>(kRate), 3000.0, kRate, 0.25);
    const auto out = runner.Run({tone, tone});
    double low = 1e9, high = 0.0;
    for (std::size_t i = settle; i + 1024 <= out[0].size(); i += 1024)
    {
        const double level = Rms(out[0].data() + i, 1024);
        low = std::min(low, level);
        high = std::max(high, level);
    }
    EXPECT_GT(low, 0.0);
    EXPECT_LT(high / low, 1.02); // within 0.2 dB over two seconds
}

// A jump of "HornDrumBalance" from the horn to the drum glides at block rate (0.25 s): right
// after the jump the output is still the horn's, half a second later it is the drum's alone.
// Balance only weighs the rotors' outputs, so the three runs share every other state.
TEST(LeslieSpeaker, BalanceJumpGlidesOverAQuarterSecond)
{
    const auto tone = Signals::Sine(static_cast<std::size_t>(kRate), 5000.0, kRate, 0.25);
    auto render = [&](float startBalance, float endBalance) {
        LeslieSpeaker leslie;
        leslie.SetParameterNormalized(LeslieSpeaker::kDryWet, 1.0f);
        leslie.SetParameterNormalized(LeslieSpeaker::kHornDrumBalance, startBalance);
        ModuleRunner runner(leslie, 2, 2, kBlock, kRate);
        runner.Run({tone, tone});
        leslie.SetParameterNormalized(LeslieSpeaker::kHornDrumBalance, endBalance);
        return runner.Run({tone, tone})[0];
    };
    const auto horn = render(0.0f, 0.0f);
    const auto drum = render(1.0f, 1.0f);
    const auto jump = render(0.0f, 1.0f);
    auto distance = [](const std::vector<float>& a, const std::vector<float>& b, std::size_t from, std::size_t n) {
        double sum = 0.0;
        for (std::size_t i = from; i < from + n; ++i)
            sum += (a[i] - b[i]) * (a[i] - b[i]);
        return std::sqrt(sum / static_cast<double>(n));
    };
    const double apart = distance(horn, drum, 0, 2 * kBlock);
    ASSERT_GT(apart, 1e-3);
    EXPECT_LT(distance(jump, horn, 0, 2 * kBlock), 0.1 * apart);
    // The core alone would have arrived after 0.1 s; the module's smoother is still 5 % away.
    const auto middle = static_cast<std::size_t>(0.15 * kRate);
    EXPECT_GT(distance(jump, horn, middle, 1024), 0.5 * distance(horn, drum, middle, 1024));
    EXPECT_GT(distance(jump, drum, middle, 1024), 0.02 * distance(horn, drum, middle, 1024));
    const auto late = static_cast<std::size_t>(0.6 * kRate);
    EXPECT_LT(distance(jump, drum, late, 4096), 1e-4 * distance(horn, drum, late, 4096));
}

struct ModelRow
{
    int model;
    float values[15]; // parameters 15 .. 26, then 29, 30, 31
};

TEST(LeslieSpeaker, MeasuredModelsSetTheVoicingAndDefaultIsModelThreeAtOnce)
{
    const ModelRow rows[] = {
        {3, {812, 2.27f, 567, 2.73f, 1700, 2.45f, 11.7f, 180, 2.25f, 8, 2816, 2.05f, 1, 1.05f, -0.4f}},
        {4, {812, 2.2f, 600, 0.885f, 1700, 2.45f, 11.7f, 155, 2.25f, 6, 4037, 2, 0.942f, 0.312f, 4.1f}},
        {5, {888, 2.27f, 394, 2.01f, 1189, 1.69f, 0, 158, 2.75f, 5.58f, 2686, 1.86f, 1, 1.1f, 5.32f}},
    };
    for (const auto& row : rows)
    {
        LeslieSpeaker leslie;
        if (row.model != 3)
            leslie.SetParameterValue(LeslieSpeaker::kModel, static_cast<float>(row.model));
        leslie.SetParameterNormalized(LeslieSpeaker::kDryWet, 1.0f);
        ModuleRunner runner(leslie, 2, 2, kBlock, kRate);
        const auto noise = Signals::Noise(kBlock, 3, 0.5);
        const auto out = runner.Run({noise, noise});
        for (unsigned k = 0; k < 15; ++k)
        {
            const unsigned index =
                k < 12 ? LeslieSpeaker::kHornCrossOvHPFreq + k : LeslieSpeaker::kLinearGainDrum + k - 12;
            EXPECT_NEAR(leslie.GetParameterValue(index), row.values[k], 1e-3)
                << "model " << row.model << " index " << index;
        }
        EXPECT_EQ(leslie.GetParameterValue(LeslieSpeaker::kTestModelUseComb), 0.0f);
        // Switched in the first block without a fade: the wet signal sounds from the start.
        EXPECT_GT(Rms(out[0]), 1e-3) << "model " << row.model;
    }
}

TEST(LeslieSpeaker, CoreVoicingsForceUnityRotorGainsAndNoMakeUp)
{
    for (int model : {0, 1, 2})
    {
        LeslieSpeaker leslie;
        leslie.SetParameterValue(LeslieSpeaker::kLinearGainDrum, 5.0f);
        leslie.SetParameterValue(LeslieSpeaker::kLinearGainHorn, 0.2f);
        leslie.SetParameterValue(LeslieSpeaker::kMainGaindB, 12.0f);
        leslie.SetParameterValue(LeslieSpeaker::kModel, static_cast<float>(model));
        ModuleRunner runner(leslie, 2, 2, kBlock, kRate);
        runner.Run({Signals::Silence(kBlock)});
        EXPECT_EQ(leslie.GetParameterValue(LeslieSpeaker::kLinearGainDrum), 1.0f);
        EXPECT_EQ(leslie.GetParameterValue(LeslieSpeaker::kLinearGainHorn), 1.0f);
        EXPECT_EQ(leslie.GetParameterValue(LeslieSpeaker::kMainGaindB), 0.0f);
    }
}

// Switching 3 -> 4 at 44.1 kHz: the wet part fades to nothing over 4410 samples, the new model
// applies at the block after that and fades back in; the dry part is never touched.
TEST(LeslieSpeaker, ModelSwitchFadesTheWetSignalOutAndInAroundTheSwitch)
{
    LeslieSpeaker leslie;
    leslie.SetParameterNormalized(LeslieSpeaker::kDryWet, 0.5f);
    ModuleRunner runner(leslie, 2, 2, kBlock, kRate);
    const auto warm = Signals::Noise(64 * kBlock, 7, 0.3);
    const auto warmOut = runner.Run({warm, warm});
    auto wetOf = [](const std::vector<float>& out, const std::vector<float>& in) {
        std::vector<float> wet(out.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            wet[i] = out[i] - 0.5f * in[i];
        return wet;
    };
    const double steady = Rms(wetOf(warmOut[0], warm), 1024);

    leslie.SetParameterValue(LeslieSpeaker::kModel, 4.0f);
    const std::size_t fadeBlocks = 4410 / kBlock; // 68 whole blocks, the ramp ends in the 69th
    const auto fading = Signals::Noise(fadeBlocks * kBlock, 8, 0.3);
    const auto fadingOut = runner.Run({fading, fading});
    EXPECT_FLOAT_EQ(leslie.GetParameterValue(LeslieSpeaker::kMainGaindB), -0.4f); // not switched yet
    const auto fadingWet = wetOf(fadingOut[0], fading);
    EXPECT_NEAR(Rms(fadingWet, 2205 - 256, 512) / steady, 0.5, 0.12); // half way down
    EXPECT_LT(Rms(fadingWet, fadingWet.size() - 128, 128) / steady, 0.06);

    const auto rest = Signals::Noise(2 * kBlock + 8192, 9, 0.3);
    const auto restOut = runner.Run({rest, rest});
    EXPECT_FLOAT_EQ(leslie.GetParameterValue(LeslieSpeaker::kMainGaindB), 4.1f);
    // The block in which the ramp lands on 0: the output is the dry half alone.
    for (unsigned i = 4410 - fadeBlocks * kBlock; i < kBlock; ++i)
        EXPECT_NEAR(restOut[0][i], 0.5f * rest[i], 1e-6f) << i;
    const auto restWet = wetOf(restOut[0], rest);
    EXPECT_LT(Rms(restWet, kBlock, 128) / steady, 0.1);            // fading in from nothing
    EXPECT_GT(Rms(restWet, 2 * kBlock + 4410, 2048) / steady, 0.3); // back to full
}

TEST(LeslieSpeaker, DryWetZeroPassesTheInputUnchanged)
{
    LeslieSpeaker leslie;
    leslie.SetParameterNormalized(LeslieSpeaker::kDryWet, 0.0f);
    leslie.SetParameterNormalized(LeslieSpeaker::kSlowFast, 1.0f);
    ModuleRunner runner(leslie, 2, 2, kBlock, kRate);
    const auto left = Signals::Noise(8192, 1, 0.8), right = Signals::Sine(8192, 440.0, kRate, 0.8);
    const auto out = runner.Run({left, right});
    EXPECT_EQ(out[0], left);
    EXPECT_EQ(out[1], right);
}

struct GainCase
{
    int model;
    float mainGainDb; // written after the model switch
    double ratio;     // output level against the model's own make-up gain
};

// "MainGaindB" scales the wet signal: a user value after the switch, and the measured cabinets'
// own trims (a model whose trim is replaced by 0 dB comes out quieter by that trim).
TEST(LeslieSpeaker, MainGainScalesTheWetSignal)
{
    const GainCase cases[] = {
        {0, 6.0f, std::pow(10.0, 6.0 / 20.0)},
        {1, -20.0f, 0.1},
        {5, 0.0f, std::pow(10.0, -5.32 / 20.0)},
        {4, 0.0f, std::pow(10.0, -4.1 / 20.0)},
    };
    for (const auto& c : cases)
    {
        auto render = [&](bool change) {
            LeslieSpeaker leslie;
            leslie.SetParameterValue(LeslieSpeaker::kModel, static_cast<float>(c.model));
            leslie.SetParameterNormalized(LeslieSpeaker::kDryWet, 1.0f);
            ModuleRunner runner(leslie, 2, 2, kBlock, kRate);
            const auto first = Signals::Noise(kBlock, 11, 0.3);
            runner.Run({first, first});
            if (change)
                leslie.SetParameterValue(LeslieSpeaker::kMainGaindB, c.mainGainDb);
            const auto rest = Signals::Noise(16 * kBlock, 12, 0.3);
            return runner.Run({rest, rest});
        };
        const auto reference = render(false);
        const auto changed = render(true);
        // The first block ramps to the new gain; from then on every sample is scaled.
        for (std::size_t i = kBlock; i < reference[0].size(); i += 97)
            for (unsigned ch = 0; ch < 2; ++ch)
                EXPECT_NEAR(changed[ch][i], c.ratio * reference[ch][i], 1e-5 + 1e-4 * std::fabs(reference[ch][i]))
                    << "model " << c.model << " sample " << i;
    }
}

TEST(LeslieSpeaker, MonoSourceFeedsBothSides)
{
    const auto in = Signals::Noise(4096, 4, 0.4);
    LeslieSpeaker stereo, mono;
    for (auto* leslie : {&stereo, &mono})
        leslie->SetParameterNormalized(LeslieSpeaker::kDryWet, 0.7f);
    ModuleRunner stereoRunner(stereo, 2, 2, kBlock, kRate);
    ModuleRunner monoRunner(mono, 1, 2, kBlock, kRate);
    EXPECT_EQ(monoRunner.Run({in}), stereoRunner.Run({in, in}));
}

// Plain values written by an owner are not clamped by the "Model" record; they select the
// nearest model instead of reading past the model tables.
TEST(LeslieSpeaker, OutOfRangeModelsSelectTheNearestModel)
{
    struct Case
    {
        float written;
        float equivalent;
    };
    const Case cases[] = {{17.0f, 5.0f}, {-4.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {4.7f, 4.0f}};
    const auto in = Signals::Noise(4096, 5, 0.4);
    for (const auto& c : cases)
    {
        auto render = [&](float model) {
            LeslieSpeaker leslie;
            leslie.SetParameterValue(LeslieSpeaker::kModel, model);
            leslie.SetParameterNormalized(LeslieSpeaker::kDryWet, 1.0f);
            ModuleRunner runner(leslie, 2, 2, kBlock, kRate);
            return runner.Run({in, in});
        };
        EXPECT_EQ(render(c.written), render(c.equivalent)) << c.written;
    }
}

TEST(LeslieSpeaker, SilenceInGivesSilenceOutInEveryModel)
{
    for (int model = 0; model < 6; ++model)
    {
        LeslieSpeaker leslie;
        leslie.SetParameterValue(LeslieSpeaker::kModel, static_cast<float>(model));
        leslie.SetParameterNormalized(LeslieSpeaker::kDryWet, 1.0f);
        leslie.SetParameterNormalized(LeslieSpeaker::kSlowFast, 1.0f);
        leslie.SetParameterNormalized(LeslieSpeaker::kClickVolume, 1.0f);
        ModuleRunner runner(leslie, 2, 2, kBlock, kRate);
        const auto out = runner.Run({Signals::Silence(8192), Signals::Silence(8192)});
        EXPECT_EQ(Peak(out[0]), 0.0) << model;
        EXPECT_EQ(Peak(out[1]), 0.0) << model;
    }
}

TEST(LeslieSpeaker, ResetSilencesTheRotorLines)
{
    LeslieSpeaker leslie;
    leslie.SetParameterNormalized(LeslieSpeaker::kDryWet, 1.0f);
    ModuleRunner runner(leslie, 2, 2, kBlock, kRate);
    const auto loud = Signals::Noise(4096, 6, 0.8);
    runner.Run({loud, loud});
    leslie.ResetModule(true);
    const auto out = runner.Run({Signals::Silence(4096), Signals::Silence(4096)});
    EXPECT_EQ(Peak(out[0]), 0.0);
    EXPECT_EQ(Peak(out[1]), 0.0);
}

} // namespace
} // namespace Quorvel::test
