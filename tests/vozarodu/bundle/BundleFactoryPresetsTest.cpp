// Every factory preset, handed to a fresh instance as the host state, as a host opening a
// project does: the demo phrase plays finite at a proper level, and the tremolo presets swing.
#include "support/ParamNames.h"
#include "tools/render/DemoPhrase.h"
#include "tools/render/pluginhost/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Quorvel::tools::DemoPhrase;
using Quorvel::tools::PluginHost;

namespace {

namespace fs = std::filesystem;
using Channels = std::vector<std::vector<float>>;

constexpr double kRate = 48000.0;

std::vector<std::uint8_t> ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> FactoryPresets()
{
    std::vector<fs::path> files;
    const fs::path folder = fs::path(HARLOWE_SOURCE_ROOT) / "data/preset/Harlowe/Factory/Factory";
    std::error_code error; // a missing bank is reported by the test below, not at start-up
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The demo phrase through a fresh instance given `preset` as its state (a preset file is a state).
Channels RenderDemo(const fs::path& preset)
{
    PluginHost host(HARLOWE_BUNDLE_DIR, kRate, 512);
    host.SetComponentState(ReadBytes(preset));
    // The state is applied on the plug-in's message thread and the samples stream in meanwhile.
    PluginHost::PumpMessages(1500);
    double end = 0.0;
    for (const auto& e : DemoPhrase())
        end = std::max(end, e.seconds);
    return host.Render(DemoPhrase(), static_cast<std::size_t>((end + 2.0) * kRate), 512);
}

double PeakDb(const Channels& out)
{
    double peak = 0.0;
    for (const auto& c : out)
        for (float v : c)
            peak = std::max(peak, static_cast<double>(std::fabs(v)));
    return 20.0 * std::log10(std::max(peak, 1e-12));
}

bool AllFinite(const Channels& out)
{
    for (const auto& c : out)
        for (float v : c)
            if (!std::isfinite(v))
                return false;
    return true;
}

// A held note through a fresh instance given `preset` as its state.
std::vector<float> RenderHeldNote(const fs::path& preset)
{
    PluginHost host(HARLOWE_BUNDLE_DIR, kRate, 512);
    host.SetComponentState(ReadBytes(preset));
    PluginHost::PumpMessages(1500);
    return host.Render({{0.0, 0x90, 48, 100}, {3.5, 0x80, 48, 0}}, static_cast<std::size_t>(kRate * 3.5), 512)[0];
}

// How far the level of a decaying note strays from a straight decay (dB, standard deviation of
// the residual of a line fitted to the 10 ms levels in dB between 0.5 and 3 s): a tremolo's
// swing stands out against a plain decay.
double ModulationDb(const std::vector<float>& x)
{
    const std::size_t window = static_cast<std::size_t>(kRate * 0.01);
    std::vector<double> t, db;
    for (std::size_t start = static_cast<std::size_t>(kRate * 0.5); start + window <= static_cast<std::size_t>(kRate * 3.0);
         start += window)
    {
        double sum = 0.0;
        for (std::size_t i = start; i < start + window; ++i)
            sum += static_cast<double>(x[i]) * x[i];
        t.push_back(static_cast<double>(start) / kRate);
        db.push_back(10.0 * std::log10(std::max(sum / static_cast<double>(window), 1e-20)));
    }
    const double n = static_cast<double>(t.size());
    double mt = 0.0, md = 0.0;
    for (std::size_t i = 0; i < t.size(); ++i)
    {
        mt += t[i] / n;
        md += db[i] / n;
    }
    double stt = 0.0, std_ = 0.0;
    for (std::size_t i = 0; i < t.size(); ++i)
    {
        stt += (t[i] - mt) * (t[i] - mt);
        std_ += (t[i] - mt) * (db[i] - md);
    }
    const double slope = std_ / stt;
    double residual = 0.0;
    for (std::size_t i = 0; i < t.size(); ++i)
    {
        const double r = db[i] - (md + slope * (t[i] - mt));
        residual += r * r / n;
    }
    return std::sqrt(residual);
}

} // namespace

class BundleFactoryPreset : public ::testing::TestWithParam<fs::path>
{
};

TEST_P(BundleFactoryPreset, RendersTheDemoFiniteBetweenMinusSixAndMinusOneDbfs)
{
    const Channels out = RenderDemo(GetParam());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(AllFinite(out));
    const double peak = PeakDb(out);
    std::printf("%s: peak %.2f dBFS\n", GetParam().filename().c_str(), peak);
    EXPECT_GE(peak, -6.0);
    EXPECT_LE(peak, -1.0);
}

INSTANTIATE_TEST_SUITE_P(Bank, BundleFactoryPreset, ::testing::ValuesIn(FactoryPresets()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                             return Quorvel::test::NamePiece(info.param.filename().string());
                         });

TEST(BundleFactoryPresets, TheBankIsThere)
{
    EXPECT_GE(FactoryPresets().size(), 10u);
}

// A tremolo preset's level swings clearly more than a plain decay wavers (a gentle tremolo's 4 dB
// from peak to trough is about 1.4 dB of spread).
TEST(BundleFactoryPresets, TremoloPresetsSwingWhereTheDryOneDoesNot)
{
    const fs::path folder = fs::path(HARLOWE_SOURCE_ROOT) / "data/preset/Harlowe/Factory/Factory";
    const double dry = ModulationDb(RenderHeldNote(folder / "Dry Pickup"));
    for (const char* name : {"Gentle Tremolo", "Deep Tremolo"})
    {
        const double swing = ModulationDb(RenderHeldNote(folder / name));
        std::printf("%s: %.2f dB against %.2f dB\n", name, swing, dry);
        EXPECT_GT(swing, dry + 0.5) << name << ": " << swing << " dB against the dry preset's " << dry << " dB";
    }
}
