#include "engine/modules/effects/CryBabyWah.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quorvel::dsp {

namespace {

// Junction: saturation current (A), thermal voltage (V) and their products.
constexpr double kThermalVoltage = 0.026;
constexpr double kInvThermalVoltage = 38.4615384615;
constexpr double kSaturationCurrent = 5.037e-10;
constexpr double kJunctionOffset = 1.30962e-11; // saturation current x thermal voltage
constexpr double kJunctionScale = 1205.128205128205;
constexpr double kSupplyTerm = 8.229571984435797;
constexpr double kInputBias = 3.64144;

// Quiescent operating point of the network (no input).
constexpr double kQuiescentJ = 0.07735527535272126;
constexpr double kQuiescentY = 0.6623384403810012;
constexpr double kQuiescentZ = 4.458668525491618;

std::vector<ModuleParam> WahParameters()
{
    return {ModuleParam("Cutoff"), ModuleParam("Stereo")};
}

} // namespace

CryBabyWah::CryBabyWah(std::string name) : UnitModule(std::move(name), 2, 2, WahParameters())
{
}

float CryBabyWah::JunctionOmega(float x)
{
    float omega;
    if (x < -3.3414595f)
        omega = 0.0f;
    else if (x < 8.0f)
        omega = ((-0.0013142931f * x + 0.047759313f) * x + 0.36319527f) * x + 0.63131833f;
    else
        omega = x - std::log(x);
    for (int i = 0; i < 2; ++i)
    {
        // The clamp keeps exp finite whatever the argument (and omega > -1 keeps the divisor
        // away from zero: every start value and step stays non-negative).
        const float exponent = std::clamp(x - omega, -88.37626f, 88.37626f);
        omega = omega + (std::exp(exponent) - omega) / (1.0f + omega);
    }
    return omega;
}

void CryBabyWah::ComputeRateCoefficients(double fs)
{
    double* k = mK;
    const double fs2 = fs * fs;
    k[1] = 1.0 / (1.0 + 0.2068 * fs);
    k[2] = 2.0 * k[1] - 1.0;

    const double d = 1.0 / (1.0 + 0.00885136186770428 * fs);
    k[3] = 1.0 - d;
    k[4] = d - k[3];
    k[5] = 0.04280155642023346 * d;
    k[6] = -51.58136286540956 * d;

    const double g0 = 1.0 / (1.0 + 3e-05 * fs);
    const double g1 = 1.0 / (1.0 + 0.00139 * fs);
    k[7] = 1.0 - g0;
    k[8] = 1.0 - 2.0 * k[7];
    k[9] = 0.003191489361702128 * g0;
    k[10] = (0.0141 * fs - 0.0214841722885314) * g0;
    k[11] = (1.0 - 0.00139 * fs) * g1;
    k[12] = 3e-05 * fs * g1;
    k[13] = (1.0 - 0.00136 * fs) * g1;

    k[14] = -9.4e-06 * fs2 - 4.46258118287179e-05 * fs;
    k[15] = 1.88e-05 * fs2;
    k[16] = 4.46258118287179e-05 * fs - 9.4e-06 * fs2;
    k[17] = 2.127659574468085e-06 * fs;
    k[18] = 3.03030303030303e-05 * fs;

    k[19] = 1.0 / (1.0 - k[5] * k[1]);
    k[20] = k[5] * k[19];
    k[21] = k[3] * k[19];
    k[22] = k[6] * k[19];
    k[23] = k[20] - k[5] * k[1] * k[19];
    k[24] = kSupplyTerm * k[5] * k[1] * k[19];

    const double h1 = k[7] * k[1] + k[9];
    const double i1 = k[20] * h1 + (-0.0214841722885314 - 0.0141 * fs) * g0;
    k[25] = 1.0 / (1.0 - i1);
    k[26] = k[7] * k[25];
    k[27] = k[25] - k[26];
    k[28] = h1 * k[25];
    k[29] = k[21] * k[28];
    k[30] = k[22] * k[28];
    k[31] = k[25] * i1;
    k[32] = (1.0 - k[1]) * k[26] + k[23] * k[28];
    k[33] = (k[24] + kSupplyTerm) * k[28];

    const double t1 = (1.0 + 0.00136 * fs) * g1;
    k[34] = 1.0 / (1.0 - k[27] * t1);
    k[35] = t1 * k[34];
    k[36] = k[31] * k[35];
    k[37] = k[32] * k[35];
    k[38] = k[29] * k[35];
    k[39] = k[30] * k[35];
    k[40] = k[34] * k[12];
    k[41] = k[35] * k[33];

    // Resonant section: trapezoidal image of
    // 1 + (0.156647 - 0.022 alpha) s + (0.0027529 + 0.00058572 alpha - 0.000484 alpha^2) s^2.
    k[42] = 1.0 + 0.3132943089430894 * fs + 0.01101151154471545 * fs2;
    k[43] = 0.002342874796747968 * fs2 - 0.044 * fs;
    k[44] = -(0.044 * fs) * (0.044 * fs);
    k[45] = 1.0 - 0.3132943089430894 * fs + 0.01101151154471545 * fs2;
    k[46] = 0.002342874796747968 * fs2 + 0.044 * fs;
    k[47] = 0.003934959349593496 * fs;
    k[48] = 8.65691056910569e-05 * fs2;
    k[49] = 0.0004068747967479674 * fs2;
    k[50] = 0.001967479674796748 * fs;

    // Input coupling: fs / (20 pi).
    const double c = 0.0159154943091895 * fs;
    k[51] = c / (1.0 + c);
    k[52] = 2.0 * k[51] - 1.0;
}

void CryBabyWah::ComputePositionCoefficients()
{
    const double* k = mK;
    double* p = mP;
    const double position = static_cast<double>(mPosition);
    const double alpha = 0.15 + 0.84 * position;
    const double beta = 1.0 - alpha;

    const double a0 = k[42] + alpha * (k[43] + alpha * k[44]);
    const double m = 1.0 / a0;
    const double a2 = k[45] + alpha * (k[46] + alpha * k[44]);
    p[2] = a2 * m;
    p[1] = (4.0 - (a2 + a0)) * m;

    const double phi = (alpha + 4.7) * beta;
    p[4] = (phi * k[48] - beta * k[47]) * m;
    const double e2 = (phi * k[48] + beta * k[47]) * m;
    p[3] = -(p[4] + e2);

    p[5] = p[3] - 2.0 * k[49] * m * alpha;
    p[6] = (k[49] - k[50]) * m * alpha + p[4];

    const double A = k[27] * k[38] + k[29];
    const double u2 = (k[50] + k[49]) * m * alpha + e2;
    p[8] = 1.0 / (1.0 - A * u2);
    p[9] = p[8] * u2;
    p[7] = p[9] * k[27];
    p[10] = k[40] * p[7];
    p[11] = k[36] * p[7] + p[9] * (k[31] + 1.0);
    p[12] = k[37] * p[7] + k[32] * p[9];
    const double g4 = k[30] - kJunctionScale;
    p[13] = k[39] * p[7] + g4 * p[9];
    p[14] = k[41] * p[7] + k[33] * p[9];

    const double g2 = k[37] * k[27] + k[32];
    p[15] = 1.0 / (1.0 - (p[12] * A + g2) * e2);
    p[16] = p[15] * e2;
    p[17] = p[16] * k[27];
    p[19] = p[16] * A;
    p[20] = p[11] * p[19] + p[17] * k[36] + p[16] * (k[31] + 1.0);
    p[18] = p[10] * p[19] + p[17] * k[40];
    p[22] = p[14] * p[19] + p[17] * k[41] + p[16] * k[33];
    p[21] = p[13] * p[19] + p[17] * k[39] + g4 * p[16];

    const double g3 = k[20] * k[17] + k[18] + k[14];
    const double s2 = p[20] * p[12] + p[11];
    p[23] = 1.0 / (k[18] + 1.0 -
                   ((k[23] * p[20] + s2 * k[21]) * k[17] +
                    (k[36] * k[27] + k[31] + 1.0 + p[20] * g2 + s2 * A) * g3));

    p[24] = k[17] * p[23];
    p[25] = g3 * p[23];
    p[26] = k[27] * p[25];
    p[27] = k[21] * p[24] + A * p[25];
    p[28] = k[23] * p[24] + g2 * p[25] + p[12] * p[27];

    p[29] = k[27] * k[40] * p[25] + p[10] * p[27] + p[18] * p[28];
    p[30] = k[22] * p[24] + (k[39] * k[27] + k[30]) * p[25] + p[13] * p[27] + p[21] * p[28];
    p[31] = (k[24] + kSupplyTerm) * p[24] + (k[27] * k[41] + k[33]) * p[25] + p[14] * p[27] + p[22] * p[28];

    p[32] = p[12] * k[38] + k[37];
    p[33] = p[11] * k[38] + k[36] + p[32] * p[20];

    const double f3 = 1.0 - ((p[30] * p[20] + p[21]) * k[37] + p[30] * k[36] + k[39] +
                             ((p[30] * p[20] + p[21]) * p[12] + p[30] * p[11] + p[13]) * k[38]);
    p[34] = kThermalVoltage / f3;

    p[35] = kInvThermalVoltage * (((p[29] * p[20] + p[18]) * p[12] + p[29] * p[11] + p[10]) * k[38] +
                                  (p[29] * p[20] + p[18]) * k[37] + p[29] * k[36] + k[40]);

    const double f4 = kSaturationCurrent * f3;
    p[36] = kInvThermalVoltage * (((p[20] * p[31] + p[22]) * p[12] + p[31] * p[11] + p[14]) * k[38] +
                                  (p[20] * p[31] + p[22]) * k[37] + p[31] * k[36] + k[41]) +
            f4 + std::log(f4);
}

void CryBabyWah::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    (void)maxBlockSize;
    mStepLimit = 10.0f / sampleRate;
    ComputeRateCoefficients(static_cast<double>(sampleRate));
    ComputePositionCoefficients();
}

void CryBabyWah::Reset(bool hard)
{
    (void)hard;
    const double* k = mK;
    for (Lane& lane : mLanes)
    {
        lane.q = 0.0;
        lane.j1 = lane.j2 = kQuiescentJ;
        lane.y1 = lane.y2 = kQuiescentY;
        lane.w1 = lane.w2 = lane.x1 = lane.x2 = 0.0;
        lane.z[1] = (k[16] - k[18]) * kQuiescentY - kQuiescentZ * k[17];
        lane.z[0] = kQuiescentY * k[15] + lane.z[1];
        lane.z[2] = -kInputBias * k[12] + (k[13] - k[11]) * kQuiescentY;
        lane.z[3] = kQuiescentZ * (k[9] - k[7]) + kQuiescentY + kQuiescentY * (k[10] - (k[7] + k[8]));
        lane.z[4] = 3.770903458944181 * k[4] + 5.121006965872619 * k[5] + kQuiescentJ * k[6];
        lane.z[5] = kQuiescentZ * (k[1] - k[2]);
    }
    // A reset pedal starts at the heel and travels to the parameter's position.
    mPosition = 0.0f;
    ComputePositionCoefficients();
}

bool CryBabyWah::UpdateParameters(const ModuleProcessContext& context)
{
    (void)context;
    return true;
}

double CryBabyWah::Tick(Lane& s, double input) const
{
    const double* k = mK;
    const double* p = mP;
    double* z = s.z;

    const double o = k[51] * input;
    const double r = s.q + o + kInputBias;
    s.q = (s.q + o) * k[52] - o;

    const double f = s.y2 - kJunctionScale * s.j2;
    const double e = s.y1 - kJunctionScale * s.j1;
    const double m0 = p[6] * f + p[5] * e - (p[2] * s.x2 + p[1] * s.x1);

    const double v = k[19] * z[4] + k[20] * z[5];
    const double w = k[25] * z[3] + k[26] * z[5] + k[28] * v;
    const double a = k[34] * z[2] + k[35] * w;
    const double b = p[8] * m0 + p[9] * w + p[7] * a;
    const double h = p[15] * (p[4] * f + p[3] * e - (p[2] * s.w2 + p[1] * s.w1)) + p[17] * a + p[16] * w + p[19] * b;
    const double c = p[23] * z[0] + p[27] * b + p[26] * a + p[25] * w + p[24] * v + p[28] * h;

    const auto x = static_cast<float>(p[35] * r + p[36] + kInvThermalVoltage * (p[32] * h + a + k[38] * m0 + p[33] * c));
    const double j = p[34] * static_cast<double>(JunctionOmega(x)) - kJunctionOffset;

    const double E = p[29] * r + c + p[31] + p[30] * j;
    const double W = p[18] * r + h + p[22] + p[21] * j + p[20] * E;
    const double X = p[10] * r + b + p[14] + p[13] * j + p[11] * E + p[12] * W;
    const double F = k[40] * r + a + k[41] + k[39] * j + k[36] * E + k[37] * W + k[38] * X;
    const double w2 = w + k[33] + k[30] * j + k[31] * E + k[32] * W + k[29] * X + k[27] * F;
    const double Y = w2 + E;
    const double vq = v + k[24] + k[22] * j + k[23] * W + k[21] * X + k[20] * Y;
    const double Z = vq + kSupplyTerm;

    // Order matters: z1 reads the previous z2, u the previous z6.
    z[0] = z[1] - 2.0 * E + k[15] * Y;
    z[1] = k[16] * Y - (k[17] * Z + k[18] * w2 + E);
    z[2] = -k[12] * r - k[11] * F + k[13] * w2;
    const double u = z[5] + W + (Z - W) * k[1];
    z[3] = k[10] * Y + F + k[9] * Z - ((u + F) * k[7] + w2 * k[8]);
    z[4] = k[6] * j + (u + Y) * k[5] - (vq * k[4] + k[3] * X);
    z[5] = (Z + W) * k[1] - (u * k[2] + W);

    s.j2 = s.j1;
    s.j1 = j;
    s.w2 = s.w1;
    s.w1 = W;
    s.y2 = s.y1;
    s.y1 = Y;
    s.x2 = s.x1;
    s.x1 = X;
    return -X;
}

bool CryBabyWah::Process(const ModuleProcessContext& context)
{
    const unsigned n = context.mFrameCount;
    const bool stereo = GetParameterNormalized(kStereo) > 0.5f;
    // Positions outside the pedal's travel (or NaN) would leave the network's valid range.
    const float requested = GetParameterNormalized(kCutoff);
    const float target = requested > 0.0f ? (requested < 1.0f ? requested : 1.0f) : 0.0f;

    const float* inLeft = (context.mInputs != nullptr && context.mInputCount > 0) ? context.mInputs[0] : nullptr;
    const float* inRight = (stereo && context.mInputs != nullptr && context.mInputCount > 1) ? context.mInputs[1] : nullptr;
    float* outLeft = (context.mOutputs != nullptr && context.mOutputCount > 0) ? context.mOutputs[0] : nullptr;
    float* outRight = (stereo && context.mOutputs != nullptr && context.mOutputCount > 1) ? context.mOutputs[1] : nullptr;

    for (unsigned i = 0; i < n; ++i)
    {
        if (target != mPosition)
        {
            const float step = target - mPosition;
            mPosition = std::fabs(step) <= mStepLimit ? target : mPosition + (step > 0.0f ? mStepLimit : -mStepLimit);
            ComputePositionCoefficients();
        }
        const double left = Tick(mLanes[0], inLeft != nullptr ? static_cast<double>(inLeft[i]) : 0.0);
        const double right = Tick(mLanes[1], inRight != nullptr ? static_cast<double>(inRight[i]) : 0.0);
        if (outLeft != nullptr)
            outLeft[i] = static_cast<float>(left);
        if (outRight != nullptr)
            outRight[i] = static_cast<float>(right);
    }
    return true;
}

} // namespace Quorvel::dsp
