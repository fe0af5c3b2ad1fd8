#include "engine/modules/effects/TapeToneStack.h"

namespace Quorvel::dsp {

namespace {

// Each polynomial coefficient of H(s) is a sum over the monomials
// 1, Rt, Rt^2, Rb, Rb Rt, Rb Rt^2, Rb^2, Rb^2 Rt, Rb^2 Rt^2 (Ohm) of these factors.
constexpr double kDenominator[4][9] = {
    {1.0, 0, 0, 1.136364e-4, 0, 0, 0, 0, 0},
    {4.351319e-3, 1.409318e-8, -3.9e-14, 4.35958e-7, 8.863636e-13, -4.431818e-18, -4.33875e-12, -4.431818e-18, 0},
    {7.442529e-8, 2.212364e-11, -1.693841e-16, 1.766538e-10, 2.385205e-15, -1.693841e-20, -1.766538e-15,
     -2.385205e-20, 1.693841e-25},
    {0, 0, 0, 2.902587e-15, 8.628218e-19, -6.60598e-24, -2.902586e-20, -8.628218e-24, 6.605979e-29},
};
constexpr double kNumerator[4][9] = {
    {-12.5, 0, 0, 1.136364e-4, 0, 0, 0, 0, 0},
    {-5.680262e-3, -3.855682e-8, 4.875e-13, -4.85417e-7, 8.863637e-13, -4.431818e-18, 4.875e-12, -4.431818e-18, 0},
    {-5.99758e-7, -1.209886e-11, 1.728409e-16, -2.501008e-10, -1.037045e-15, 1.728409e-20, 2.501008e-15,
     1.037045e-20, -1.728409e-25},
    {0, 0, 0, -2.339056e-14, -4.718557e-19, 6.740795e-24, 2.339056e-19, 4.718557e-24, -6.740795e-29},
};

void Evaluate(const double (&table)[4][9], const double (&monomials)[9], double (&out)[4])
{
    for (int m = 0; m < 4; ++m)
    {
        double sum = 0.0;
        for (int i = 0; i < 9; ++i)
            sum += table[m][i] * monomials[i];
        out[m] = sum;
    }
}

// Bilinear transform of c0 + c1 s + c2 s^2 + c3 s^3 with s = k (1 - z^-1) / (1 + z^-1), multiplied
// through by (1 + z^-1)^3: the z^-0 .. z^-3 coefficients.
void Bilinear(const double (&c)[4], double k, double (&z)[4])
{
    const double c0 = c[0], c1 = c[1] * k, c2 = c[2] * k * k, c3 = c[3] * k * k * k;
    z[0] = c0 + c1 + c2 + c3;
    z[1] = 3.0 * c0 + c1 - c2 - 3.0 * c3;
    z[2] = 3.0 * c0 - c1 - c2 + 3.0 * c3;
    z[3] = c0 - c1 + c2 - c3;
}

} // namespace

void TapeToneStack::Design(double bassOhms, double trebleOhms, double sampleRate)
{
    mBassOhms = bassOhms;
    mTrebleOhms = trebleOhms;
    const double rb = bassOhms, rt = trebleOhms;
    const double monomials[9] = {1.0, rt, rt * rt, rb, rb * rt, rb * rt * rt, rb * rb, rb * rb * rt, rb * rb * rt * rt};
    double a[4], b[4], p[4], q[4];
    Evaluate(kDenominator, monomials, a);
    Evaluate(kNumerator, monomials, b);
    const double k = 2.0 * sampleRate;
    Bilinear(b, k, p);
    Bilinear(a, k, q);
    mGain = p[0] / q[0];
    for (int j = 0; j < 3; ++j)
    {
        mB[j] = p[j + 1] / p[0];
        mA[j] = q[j + 1] / q[0];
    }
}

} // namespace Quorvel::dsp
