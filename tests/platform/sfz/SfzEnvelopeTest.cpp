// The envelope renders decays and releases several frames at a time: whatever lengths the
// caller asks for (one frame per call takes only the per-frame form), its levels stay within
// -100 dB of the exact exponential (computed in double from the envelope's float coefficient)
// and its stages end within a frame of the exact end: a float recursion drifted by -84 dB over a
// few seconds.

#include "platform/sfz/SfzEnvelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Quorvel::sfz {
namespace {

constexpr float kRate = 48000.0f;

struct EnvelopeCase
{
    const char* name;
    float decay, sustain, release;
    int releaseFrame; // key up after this many frames
};

// Frames rendered `block` at a time (the last call shorter); -1 for frames after the envelope
// finished.
std::vector<float> RenderInBlocks(const EnvelopeCase& c, int block, int total)
{
    SfzEnvelope envelope;
    SfzEnvelope::Times times;
    times.decay = c.decay;
    times.sustain = c.sustain;
    times.release = c.release;
    envelope.Start(times, kRate);
    std::vector<float> out(std::size_t(total), -1.0f);
    int done = 0;
    while (done < total && !envelope.IsDone())
    {
        int n = std::min(block, total - done);
        if (done < c.releaseFrame)
            n = std::min(n, c.releaseFrame - done);
        else if (done == c.releaseFrame)
            envelope.Release();
        envelope.Render(out.data() + done, n);
        done += n;
    }
    // The rest of the block it ended in renders as zeros: marked too, as frames after the end.
    for (int i = done - 1; i >= 0 && out[std::size_t(i)] == 0.0f; --i)
        out[std::size_t(i)] = -1.0f;
    return out;
}

float Coefficient(float seconds)
{
    return std::exp(std::log(SfzEnvelope::kSilence) / std::max(1.0f, seconds * kRate));
}

// The same envelope in double precision: each stage an exact power of its float coefficient.
std::vector<float> Exact(const EnvelopeCase& c, int total)
{
    std::vector<float> out(std::size_t(total), -1.0f);
    const double decay = Coefficient(c.decay), sustain = c.sustain;
    const double release = Coefficient(std::max(c.release, SfzEnvelope::kMinRelease));
    const float end = SfzEnvelope::kSilence * (1.0f - c.sustain + SfzEnvelope::kSilence);
    const int keyUp = std::min(total, c.releaseFrame);
    double level = 1.0; // no attack or hold
    bool decaying = true;
    for (int i = 0; i < keyUp; ++i)
    {
        if (decaying)
        {
            level = sustain + (1.0 - sustain) * std::pow(decay, i + 1);
            out[std::size_t(i)] = float(level);
            if (float(level) - c.sustain <= end)
            {
                if (c.sustain == 0.0f)
                    return out; // the decay ended the note
                decaying = false, level = sustain;
            }
            continue;
        }
        out[std::size_t(i)] = float(level);
    }
    for (int i = keyUp, k = 1; i < total; ++i, ++k)
    {
        out[std::size_t(i)] = float(level * std::pow(release, k));
        if (out[std::size_t(i)] < SfzEnvelope::kSilence)
            break;
    }
    return out;
}

class GroupedEnvelope : public testing::TestWithParam<EnvelopeCase>
{
};

TEST_P(GroupedEnvelope, FollowsTheExactCurve)
{
    const EnvelopeCase& c = GetParam();
    const int total = int(4.0f * kRate);
    const std::vector<float> exact = Exact(c, total);
    const auto ended = [](const std::vector<float>& v) { return int(std::count(v.begin(), v.end(), -1.0f)); };
    for (int block : {1, 7, 8, 12, 32, 44, 1000})
    {
        const std::vector<float> rendered = RenderInBlocks(c, block, total);
        double worst = 0.0;
        for (std::size_t i = 0; i < exact.size(); ++i)
            if (exact[i] >= 0.0f && rendered[i] >= 0.0f)
                worst = std::max(worst, std::abs(double(rendered[i]) - double(exact[i])));
        EXPECT_LE(worst, 1e-5) << "blocks of " << block; // -100 dB of full scale
        EXPECT_NEAR(ended(rendered), ended(exact), 1) << "blocks of " << block;
    }
    // The case reaches the stage it is about: the envelope ended, or held its sustain level.
    if (c.sustain == 0.0f || c.releaseFrame < total)
        EXPECT_GT(ended(exact), 0);
    else
        EXPECT_FLOAT_EQ(exact.back(), c.sustain);
}

INSTANTIATE_TEST_SUITE_P(
    SfzEnvelope, GroupedEnvelope,
    testing::Values(EnvelopeCase{"DecayToSustain", 0.7f, 0.4f, 0.3f, 1 << 30},
                    EnvelopeCase{"DecayToSilenceEndsTheNote", 1.3f, 0.0f, 0.3f, 1 << 30},
                    EnvelopeCase{"ReleaseDuringDecay", 2.0f, 0.2f, 0.45f, 20011},
                    EnvelopeCase{"ReleaseFromSustain", 0.05f, 0.8f, 1.1f, 30000},
                    EnvelopeCase{"ShortestRelease", 0.05f, 1.0f, 0.0f, 4099}),
    [](const testing::TestParamInfo<EnvelopeCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Quorvel::sfz
