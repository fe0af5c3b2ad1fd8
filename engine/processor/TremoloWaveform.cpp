#include "engine/processor/TremoloWaveform.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace Quorvel::dsp {

namespace {

// The wave is known only at a few points: its value every 128 samples, its two extremes (flat
// there) and its two zero crossings. The table is the smoothest periodic curve through them: a
// Fourier series with its curvature energy (sum of k^4 |c_k|^2) minimised under those
// constraints, solved once in double precision.
constexpr int kSize = 2048;
constexpr double kPeriod = kSize - 1; // sample 2047 is sample 0 again
constexpr int kHarmonics = 48;

struct Constraint
{
    double position; // in samples
    int derivative;  // 0: value, 1: slope
    double value;
};

const Constraint kConstraints[] = {
    {0, 0, 0.97371},     {128, 0, 0.96139},   {256, 0, 0.76388},   {384, 0, 0.50876},
    {512, 0, 0.22231},   {640, 0, -0.08401},  {768, 0, -0.41503},  {896, 0, -0.73327},
    {1024, 0, -0.96813}, {1152, 0, -0.97127}, {1280, 0, -0.79001}, {1408, 0, -0.52012},
    {1536, 0, -0.23282}, {1664, 0, 0.07974},  {1792, 0, 0.41126},  {1920, 0, 0.73662},
    {41, 0, 1.0},        {41, 1, 0.0},        {1082, 0, -0.9959981}, {1082, 1, 0.0},
    // Positive on 49.9 % of the cycle: samples 0-607 and 1634-2047.
    {607.5, 0, 0.0},     {1633.5, 0, 0.0},
};
constexpr int kConstraintCount = static_cast<int>(sizeof(kConstraints) / sizeof(kConstraints[0]));
constexpr int kUnknowns = 2 * kHarmonics + 1; // c0, then cos and sin of each harmonic

// Row of the constraint matrix: the basis functions (or their slopes) at a position.
void Basis(const Constraint& c, double* row)
{
    const double w = 2.0 * M_PI / kPeriod;
    row[0] = c.derivative == 0 ? 1.0 : 0.0;
    for (int k = 1; k <= kHarmonics; ++k)
    {
        const double a = w * k * c.position;
        if (c.derivative == 0)
        {
            row[2 * k - 1] = std::cos(a);
            row[2 * k] = std::sin(a);
        }
        else
        {
            row[2 * k - 1] = -w * k * std::sin(a);
            row[2 * k] = w * k * std::cos(a);
        }
    }
}

// Solves m x = b in place (Gaussian elimination with partial pivoting; m is small and
// well-conditioned).
void Solve(std::vector<double>& m, std::vector<double>& b, int n)
{
    for (int col = 0; col < n; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < n; ++r)
            if (std::fabs(m[r * n + col]) > std::fabs(m[pivot * n + col]))
                pivot = r;
        if (pivot != col)
        {
            for (int k = 0; k < n; ++k)
                std::swap(m[col * n + k], m[pivot * n + k]);
            std::swap(b[col], b[pivot]);
        }
        for (int r = col + 1; r < n; ++r)
        {
            const double f = m[r * n + col] / m[col * n + col];
            for (int k = col; k < n; ++k)
                m[r * n + k] -= f * m[col * n + k];
            b[r] -= f * b[col];
        }
    }
    for (int r = n - 1; r >= 0; --r)
    {
        double s = b[r];
        for (int k = r + 1; k < n; ++k)
            s -= m[r * n + k] * b[k];
        b[r] = s / m[r * n + r];
    }
}

std::array<float, kSize> Build()
{
    // Weights of the energy: k^4 for the harmonics, a small one for the mean.
    std::vector<double> inverseWeight(kUnknowns);
    inverseWeight[0] = 1e3;
    for (int k = 1; k <= kHarmonics; ++k)
        inverseWeight[2 * k - 1] = inverseWeight[2 * k] = 1.0 / std::pow(static_cast<double>(k), 4.0);

    std::vector<double> c(static_cast<std::size_t>(kConstraintCount) * kUnknowns);
    for (int i = 0; i < kConstraintCount; ++i)
        Basis(kConstraints[i], &c[static_cast<std::size_t>(i) * kUnknowns]);

    // Minimum of x' W x under C x = d: x = W^-1 C' (C W^-1 C')^-1 d.
    const int m = kConstraintCount;
    std::vector<double> gram(static_cast<std::size_t>(m) * m, 0.0);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
        {
            double s = 0.0;
            for (int k = 0; k < kUnknowns; ++k)
                s += c[i * kUnknowns + k] * inverseWeight[k] * c[j * kUnknowns + k];
            gram[i * m + j] = s;
        }
    std::vector<double> lambda(m);
    for (int i = 0; i < m; ++i)
        lambda[i] = kConstraints[i].value;
    Solve(gram, lambda, m);
    std::vector<double> x(kUnknowns, 0.0);
    for (int k = 0; k < kUnknowns; ++k)
    {
        double s = 0.0;
        for (int i = 0; i < m; ++i)
            s += c[i * kUnknowns + k] * lambda[i];
        x[k] = inverseWeight[k] * s;
    }

    std::array<float, kSize> table{};
    for (int n = 0; n < kSize; ++n)
    {
        double row[kUnknowns];
        Basis({static_cast<double>(n), 0, 0.0}, row);
        double s = 0.0;
        for (int k = 0; k < kUnknowns; ++k)
            s += row[k] * x[k];
        table[n] = static_cast<float>(s);
    }
    return table;
}

} // namespace

const std::array<float, 2048>& TremoloWaveform()
{
    static const std::array<float, kSize> table = Build();
    return table;
}

} // namespace Quorvel::dsp
