#include "engine/modules/SharedEngineTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{
using namespace Quorvel::dsp;

// Runs a constant through the design in the oversampler's section form, in single precision,
// until it settles: the steady output is the gain at 0 Hz.
float SettledDcGain(const OversamplerDesign& d)
{
    std::vector<float> s1(d.b1.size(), 0.0f), s2(d.b1.size(), 0.0f);
    float y = 0.0f;
    for (int n = 0; n < 200000; ++n)
    {
        float x = d.gain;
        for (std::size_t k = 0; k < d.b1.size(); ++k)
        {
            y = x + s1[k];
            s1[k] = d.b1[k] * x + s2[k] - d.a[k].first * y;
            s2[k] = x - d.a[k].second * y;
            x = y;
        }
    }
    return y;
}

TEST(SharedEngineTables, TempoSyncRatiosAndTheLargestValueBelowOne)
{
    const std::vector<float>& ratios = EngineTables::TempoSyncRatios();
    ASSERT_EQ(ratios.size(), 9u);
    EXPECT_EQ(ratios[0], 8.0f);
    EXPECT_EQ(ratios[3], 1.0f);
    EXPECT_EQ(ratios[8], 0.03125f);
    for (std::size_t i = 1; i < ratios.size(); ++i)
        EXPECT_EQ(ratios[i], ratios[i - 1] * 0.5f);
    EXPECT_EQ(EngineTables::kLargestBelowOne, std::nextafter(1.0f, 0.0f));
    EXPECT_LT(EngineTables::kLargestBelowOne, 1.0f);
}

TEST(SharedEngineTables, EveryIirDesignPassesDcAtUnityWithItsStatedLatency)
{
    struct Set
    {
        const char* name;
        const std::map<unsigned, OversamplerDesign>& designs;
        std::map<unsigned, int> latencies;
    };
    const Set sets[] = {
        {"A", EngineTables::IirDesignsA(), {{2, 2}, {4, 5}, {6, 5}, {8, 5}}},
        {"B", EngineTables::IirDesignsB(), {{2, 4}, {4, 5}, {6, 5}, {8, 5}, {16, 5}, {32, 5}}},
    };
    for (const Set& set : sets)
    {
        ASSERT_EQ(set.designs.size(), set.latencies.size()) << set.name;
        for (const auto& [factor, latency] : set.latencies)
        {
            const OversamplerDesign& d = set.designs.at(factor);
            EXPECT_EQ(d.latency, latency) << set.name << " x" << factor;
            EXPECT_EQ(d.sectionCount, static_cast<int>(d.b1.size())) << set.name << " x" << factor;
            EXPECT_NEAR(SettledDcGain(d), 1.0f, 2e-3f) << set.name << " x" << factor;
        }
    }
    // Set A puts both zeros of every section at half the sample rate.
    for (const auto& [factor, d] : EngineTables::IirDesignsA())
        for (float b1 : d.b1)
            EXPECT_EQ(b1, 2.0f) << factor;
}

TEST(SharedEngineTables, FirDesignsAreSymmetricWithFortyEightTapsPerFactor)
{
    for (unsigned factor : {2u, 4u, 6u, 8u, 16u, 32u})
    {
        const std::vector<float>& h = EngineTables::FindFirDesign(factor);
        ASSERT_EQ(h.size(), 48u * factor + 1u) << factor;
        for (std::size_t n = 0; n < h.size() / 2; ++n)
            ASSERT_EQ(h[n], h[h.size() - 1 - n]) << factor;
        EXPECT_NEAR(h[h.size() / 2] * static_cast<float>(factor), 0.947f, 0.01f) << factor;
    }
}

TEST(SharedEngineTables, FactorsWithoutADesignGiveTheDefaults)
{
    const OversamplerDesign& iir = EngineTables::FindIirDesign(EngineTables::IirDesignsB(), 3);
    EXPECT_EQ(&iir, &EngineTables::DefaultIirDesign());
    EXPECT_EQ(iir.gain, 0.0f);
    EXPECT_EQ(iir.latency, 0);
    EXPECT_EQ(EngineTables::FindFirDesign(3), std::vector<float>{1.0f});
    // Above 32 the lookup clamps to the largest factor.
    EXPECT_EQ(&EngineTables::FindIirDesign(EngineTables::IirDesignsB(), 64), &EngineTables::IirDesignsB().at(32));
    EXPECT_EQ(EngineTables::FindFirDesign(1000).size(), 48u * 32u + 1u);
}
} // namespace
