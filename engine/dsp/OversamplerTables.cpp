#include "engine/dsp/OversamplerTables.h"

#include <cstddef>

namespace Quorvel::dsp
{
namespace
{
OversamplerDesign FromRows(float gain, const std::vector<float>& b1, const std::vector<std::pair<float, float>>& a,
                           std::int32_t latency)
{
    OversamplerDesign d;
    d.gain = gain;
    d.b1 = b1;
    d.a = a;
    d.latency = latency;
    d.sectionCount = static_cast<std::int32_t>(b1.size());
    return d;
}

OversamplerDesign FromGenerated(const generated::GeneratedIirDesign& g, std::int32_t latency)
{
    std::vector<float> b1(std::begin(g.b1), std::end(g.b1));
    std::vector<std::pair<float, float>> a;
    for (const auto& section : g.a)
        a.emplace_back(section[0], section[1]);
    return FromRows(g.gain, b1, a, latency);
}

// Both zeros of every compact section sit at z = -1 (b1 = 2). The gains are the established
// ones, which set the DC gain to 1.
OversamplerDesign FromGenerated(const generated::GeneratedCompactIirDesign& g, float gain, std::int32_t latency)
{
    std::vector<std::pair<float, float>> a;
    for (const auto& section : g.a)
        a.emplace_back(section[0], section[1]);
    return FromRows(gain, std::vector<float>(a.size(), 2.0f), a, latency);
}

template <std::size_t HalfLength>
std::vector<float> Mirror(const float (&half)[HalfLength], std::size_t taps)
{
    std::vector<float> kernel(taps);
    for (std::size_t i = 0; i < taps; ++i)
        kernel[i] = half[i < HalfLength ? i : taps - 1 - i];
    return kernel;
}
} // namespace

const std::map<unsigned, OversamplerDesign>& IirDesignTable()
{
    static const std::map<unsigned, OversamplerDesign> table = [] {
        std::map<unsigned, OversamplerDesign> t;
        t[2] = FromRows(0.0030733873f,
                        {1.973124f, 1.7759712f, 1.4588346f, 1.1168094f, 0.8154649f, 0.58459824f, 0.43196863f,
                         0.35665116f},
                        {{0.34268466f, 0.034826297f},
                         {0.30661562f, 0.07150598f},
                         {0.24039252f, 0.14177981f},
                         {0.15409894f, 0.2408242f},
                         {0.05949486f, 0.36413756f},
                         {-0.032006964f, 0.509602f},
                         {-0.11019264f, 0.6793095f},
                         {-0.16560659f, 0.8815815f}},
                        4);
        t[4] = FromRows(0.000114154296f,
                        {1.8307447f, 0.88282466f, -0.02170803f, -0.59691143f, -0.9327802f, -1.1260582f, -1.2324493f,
                         -1.2798926f},
                        {{-0.5803948f, 0.089085124f},
                         {-0.65069985f, 0.14642158f},
                         {-0.7730327f, 0.24733238f},
                         {-0.9218443f, 0.37277958f},
                         {-1.0758214f, 0.5073763f},
                         {-1.2227141f, 0.6432739f},
                         {-1.3585988f, 0.7799275f},
                         {-1.4854703f, 0.92285824f}},
                        5);
        t[6] = FromGenerated(generated::kEllipticFactor6, 5);
        t[8] = FromGenerated(generated::kEllipticFactor8, 5);
        t[16] = FromGenerated(generated::kEllipticFactor16, 5);
        t[32] = FromGenerated(generated::kEllipticFactor32, 5);
        return t;
    }();
    return table;
}

const std::map<unsigned, OversamplerDesign>& CompactIirDesignTable()
{
    static const std::map<unsigned, OversamplerDesign> table = [] {
        std::map<unsigned, OversamplerDesign> t;
        t[2] = FromRows(0.043332368f, {2.0f, 2.0f}, {{-0.2672205f, 0.75615555f}, {-0.88430554f, 0.34995234f}}, 2);
        t[4] = FromGenerated(generated::kChebyshevFactor4, 3.5036232e-06f, 5);
        t[6] = FromGenerated(generated::kChebyshevFactor6, 1.4537447e-07f, 5);
        t[8] = FromGenerated(generated::kChebyshevFactor8, 1.5117791e-08f, 5);
        return t;
    }();
    return table;
}

const std::map<unsigned, std::vector<float>>& FirKernelTable()
{
    using namespace generated;
    static const std::map<unsigned, std::vector<float>> table{
        {2, Mirror(kFirHalfKernel2, 97)},     {4, Mirror(kFirHalfKernel4, 193)},
        {6, Mirror(kFirHalfKernel6, 289)},    {8, Mirror(kFirHalfKernel8, 385)},
        {16, Mirror(kFirHalfKernel16, 769)},  {32, Mirror(kFirHalfKernel32, 1537)},
    };
    return table;
}

const std::map<unsigned, std::vector<float>>& CompactFirKernelTable()
{
    using namespace generated;
    static const std::map<unsigned, std::vector<float>> table{
        {2, Mirror(kCompactFirHalfKernel2, 95)},     {4, Mirror(kCompactFirHalfKernel4, 207)},
        {6, Mirror(kCompactFirHalfKernel6, 279)},    {8, Mirror(kCompactFirHalfKernel8, 391)},
        {16, Mirror(kCompactFirHalfKernel16, 743)},  {32, Mirror(kCompactFirHalfKernel32, 1431)},
    };
    return table;
}

const OversamplerDesign& NullOversamplerDesign()
{
    static const OversamplerDesign design = FromRows(0.0f, {0.0f}, {{0.0f, 0.0f}}, 0);
    return design;
}

const std::vector<float>& UnityKernel()
{
    static const std::vector<float> kernel{1.0f};
    return kernel;
}
} // namespace Quorvel::dsp

namespace
{
// The tables are built while the library loads, as the engine expects, so that no
// oversampler set-up ever pays for them later.
[[maybe_unused]] const bool kTablesBuilt = (Quorvel::dsp::IirDesignTable(), Quorvel::dsp::CompactIirDesignTable(),
                                            Quorvel::dsp::FirKernelTable(), Quorvel::dsp::CompactFirKernelTable(),
                                            Quorvel::dsp::NullOversamplerDesign(), Quorvel::dsp::UnityKernel(), true);
} // namespace
