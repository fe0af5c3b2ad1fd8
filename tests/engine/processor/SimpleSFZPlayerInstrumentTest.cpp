#include "PlayerTestSupport.h"

#include "support/FlushDenormals.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <set>

using namespace Quorvel::engine;
using namespace Quorvel::engine::test;

namespace {

constexpr float kRate = 48000.0f;
constexpr unsigned kBlock = 128;
constexpr double kMiddleC = 261.6256;

// The frequency of the strongest component within ±40 cents of `nominal`: a fine scan of the
// windowed spectrum, refined by a parabola through the best point and its neighbours.
double PeakFrequency(const std::vector<float>& signal, double nominal)
{
    const double low = nominal * std::pow(2.0, -40.0 / 1200.0);
    const double high = nominal * std::pow(2.0, 40.0 / 1200.0);
    const double step = 0.05;
    std::vector<double> magnitudes;
    for (double f = low; f <= high; f += step)
        magnitudes.push_back(ToneAmplitude(signal, f, kRate));
    std::size_t best = 0;
    for (std::size_t i = 1; i < magnitudes.size(); ++i)
        if (magnitudes[i] > magnitudes[best])
            best = i;
    double offset = 0.0;
    if (best > 0 && best + 1 < magnitudes.size()) {
        const double a = magnitudes[best - 1], b = magnitudes[best], c = magnitudes[best + 1];
        const double denominator = a - 2.0 * b + c;
        if (denominator != 0.0)
            offset = 0.5 * (a - c) / denominator;
    }
    return low + (double(best) + offset) * step;
}

class RealInstrument : public testing::TestWithParam<const char*>
{
};

} // namespace

// The generated instrument loads in both layers and a middle C sounds at its pitch.
TEST_P(RealInstrument, MiddleCSoundsAtItsPitch)
{
    Quorvel::test::FlushDenormals ftz;
    const std::string path = std::string(HARLOWE_SOURCE_ROOT) + "/data/sample/Harlowe/sfz/" + GetParam();
    ASSERT_TRUE(fs::exists(path)) << path;
    LogLines log;
    SimpleSFZPlayer player("Player", 128);
    BlockRunner run(player, kBlock, kRate);
    player.SetInstrumentPath(path);
    ASSERT_TRUE(WaitFor(
        [&] {
            return player.GetLoadState(SimpleSFZPlayer::kFullLayer) == SimpleSFZPlayer::kLoaded &&
                   player.GetLoadState(SimpleSFZPlayer::kLightLayer) == SimpleSFZPlayer::kLoaded;
        },
        120.0));
    EXPECT_TRUE(log.Matching("SimpleSFZPlayer").empty());

    // Opcodes the engine does not honour (reported once each): listed for the record.
    std::set<std::string> unknown;
    for (const auto& line : log.Matching("unknown opcode")) {
        const auto start = line.find('\'');
        const auto end = line.find('\'', start + 1);
        if (start != std::string::npos && end != std::string::npos)
            unknown.insert(line.substr(start + 1, end - start - 1));
    }
    std::cerr << "[ unknown opcodes in " << GetParam() << ": ";
    for (const auto& name : unknown)
        std::cerr << name << ' ';
    std::cerr << "]\n";

    run.Render(0.02);
    run.Push(NoteOnWord(60, 100));
    run.Render(0.1); // past the attack
    const auto tone = run.Render(1.0);
    EXPECT_GT(Rms(tone), 1e-3);
    const double pitch = PeakFrequency(tone, kMiddleC);
    std::cerr << "[ middle C of " << GetParam() << ": " << pitch << " Hz ]\n";
    EXPECT_NEAR(1200.0 * std::log2(pitch / kMiddleC), 0.0, 5.0) << pitch << " Hz";
}

INSTANTIATE_TEST_SUITE_P(SimpleSFZPlayer, RealInstrument,
                         testing::Values("HRLW_Direct_sound.sfz", "HRLW_Acoustic_sounds.sfz"),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(std::filesystem::path(p).stem().string()); });
