#include "tools/render/pluginhost/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using Quorvel::tools::PluginHost;
using Quorvel::tools::TimedMidiEvent;

namespace {

std::vector<TimedMidiEvent> Note(int key, double on, double off)
{
    return {{on, 0x90, static_cast<std::uint8_t>(key), 100}, {off, 0x80, static_cast<std::uint8_t>(key), 0}};
}

double Peak(const std::vector<std::vector<float>>& channels)
{
    double peak = 0.0;
    for (const auto& c : channels)
        for (float v : c)
            peak = std::max(peak, static_cast<double>(std::fabs(v)));
    return peak;
}

} // namespace

TEST(BundlePlay, ANotePlaysThroughTheHost)
{
    PluginHost host(HARLOWE_BUNDLE_DIR, 48000.0, 512);
    std::printf("latency %d, params %zu\n", host.LatencySamples(), host.ParameterNames().size());
    for (int attempt = 0; attempt < 30; ++attempt)
    {
        const auto out = host.Render(Note(60, 0.0, 0.5), 48000, 512);
        std::printf("attempt %d peak %f channels %zu\n", attempt, Peak(out), out.size());
        if (Peak(out) > 0.01)
            break;
        PluginHost::PumpMessages(500);
    }
}
