#pragma once

#include "engine/modules/amp/TwinCircuitState.h"

#include <emmintrin.h>

namespace Quorvel::dsp::twin
{
// The amplifier's two channels run side by side in the lanes of one SSE register: lane 0 is
// channel 0, lane 1 channel 1, and lanes 2 and 3 repeat them, so that every lane always holds a
// real circuit value (no infinities or NaNs from empty lanes). Each lane performs exactly the
// operations of the one-channel formulas, in the same order (branches become selects), so the
// output is the same bit for bit as computing the channels one after the other.
using Lanes = __m128;    // GCC vector: element-wise operators, vector-scalar operations
using Lanes2d = __m128d; // the tone stack's double states, channels 0 and 1
using LaneMask = int __attribute__((vector_size(16)));

inline Lanes Splat(float x)
{
    return Lanes{x, x, x, x};
}

inline Lanes Pair(float a, float b)
{
    return Lanes{a, b, a, b};
}

// std::max(a, b): b where a < b, else a (the same operand on ties and NaN).
inline Lanes Max(Lanes a, Lanes b)
{
    const LaneMask less = a < b;
    return less ? b : a;
}

// Lanes 0 and 1 of a double pair rounded to float, repeated into lanes 2 and 3.
inline Lanes Narrow(Lanes2d x)
{
    const Lanes f = _mm_cvtpd_ps(x);
    return _mm_movelh_ps(f, f);
}

inline Lanes2d Widen(Lanes x)
{
    return _mm_cvtps_pd(x);
}

// The coefficients of a triode stage (TriodeCoefficients) for both channels.
struct TriodeLanes
{
    Lanes d, rho, lambda, m, cg, ck, c0, cv, cd, xg, xv, xk, x0;

    static TriodeLanes From(const TriodeCoefficients& k)
    {
        return {Splat(k.d),  Splat(k.rho), Splat(k.lambda), Splat(k.m),  Splat(k.cg), Splat(k.ck), Splat(k.c0),
                Splat(k.cv), Splat(k.cd),  Splat(k.xg),     Splat(k.xv), Splat(k.xk), Splat(k.x0)};
    }
};

// The triode coefficients from the load resistance rl, the cathode companion resistance rk and
// the stage's Kk constant; one form for a float and for lanes, so both compute the same values.
template <class K, class T>
inline void ComputeTriode(K& k, T rl, float rk, float kk)
{
    constexpr float kMu = 98.87089f;
    k.d = 100000.0f / (rl + 100000.0f);
    const T r = k.d * rl; // plate source resistance
    k.rho = rk / r;
    k.lambda = (rk - r) / (rk + r);
    k.m = 1.0f / ((49.435444f * k.rho + 1.0f) * rk * 1.0872239e-05f + r * 5.4982003e-08f);
    const T sigma = kk + r;
    k.cg = 1.07622745e-05f * sigma;
    k.ck = -1.0872239e-05f * sigma;
    k.c0 = 1.0137966e-05f * sigma;
    k.cv = (1.0f - kMu * k.rho) * 5.4982003e-08f * sigma;
    k.cd = 2.1992801e-07f * sigma;
    const T q = 5.4982003e-08f * sigma;
    k.xg = -1.07622745e-05f * r / q;
    k.xv = 1.0f - 2.0f * r / sigma;
    k.xk = kMu * 2.0f * r / sigma;
    k.x0 = -1.0137966e-05f * r / q;
}

// Solves one triode stage of both channels for grid voltage g and load voltage vl; returns the
// plate voltage. sk and vb are the stage's cathode and supply states, a its cathode constant.
inline Lanes SolveTriode(const TriodeLanes& k, Lanes& sk, Lanes& vb, float a, float supplyRise, Lanes g, Lanes vl)
{
    constexpr float kSupply = 345.0f;
    vb += (kSupply - vb) * supplyRise;
    const Lanes kappa = (1.0f - a) * sk;
    const Lanes voc = k.d * vl + (1.0f - k.d) * vb; // plate voltage with the valve cut off
    const Lanes vmin = (1.0f - k.lambda) * kappa + k.lambda * voc;
    const Lanes b = k.ck * kappa + k.cg * g + k.c0;
    const Lanes d = 2.0f * b + 1.0f + k.cd * voc;
    // A negative d gives NaN here; its lane keeps voc through the select below.
    const Lanes v = (_mm_sqrt_ps(d) - (b + 1.0f + k.cv * voc)) * k.m;
    const Lanes cut = k.xk * kappa + k.xv * voc + k.xg * g + k.x0;
    const LaneMask conducts = (vmin < voc) & (d >= Splat(0.0f)) & (v < voc) & (cut < v);
    const Lanes va = conducts ? Max(vmin, v) : voc;
    sk = (1.0f - 2.0f * a) * sk + k.rho * (voc - va);
    return va;
}

// The per-sample state of both channels (TwinCircuitState::Channel), held in lanes for a block.
struct ChannelLanes
{
    Lanes inputState, vs0, vs1;
    Lanes2d X0, X1, X2, X3;
    Lanes f0, f1, f1p, f2, f2p;
    Lanes sk1, vb1, sk2, vb2, sk3, vb3;
    Lanes mx0, mx1, mx2, mx3;
    Lanes phase, lamp, ldrInput, ldrResistance;
    Lanes sv0, sv1;
    Lanes e0, e1, e2;
    Lanes A0, A1, A2, B0, B1, B2;
    Lanes t[8];

    // Lane 0 from a, lane 1 from b.
    static ChannelLanes Load(const TwinCircuitState::Channel& a, const TwinCircuitState::Channel& b);
    // Writes lane `lane` back into s.
    void Store(unsigned lane, TwinCircuitState::Channel& s) const;
};

inline ChannelLanes ChannelLanes::Load(const TwinCircuitState::Channel& a, const TwinCircuitState::Channel& b)
{
    ChannelLanes l;
    l.inputState = Pair(a.inputState, b.inputState);
    l.vs0 = Pair(a.vs0, b.vs0);
    l.vs1 = Pair(a.vs1, b.vs1);
    l.X0 = Lanes2d{a.X0, b.X0};
    l.X1 = Lanes2d{a.X1, b.X1};
    l.X2 = Lanes2d{a.X2, b.X2};
    l.X3 = Lanes2d{a.X3, b.X3};
    l.f0 = Pair(a.f0, b.f0);
    l.f1 = Pair(a.f1, b.f1);
    l.f1p = Pair(a.f1p, b.f1p);
    l.f2 = Pair(a.f2, b.f2);
    l.f2p = Pair(a.f2p, b.f2p);
    l.sk1 = Pair(a.stage1.sk, b.stage1.sk);
    l.vb1 = Pair(a.stage1.vb, b.stage1.vb);
    l.sk2 = Pair(a.stage2.sk, b.stage2.sk);
    l.vb2 = Pair(a.stage2.vb, b.stage2.vb);
    l.sk3 = Pair(a.stage3.sk, b.stage3.sk);
    l.vb3 = Pair(a.stage3.vb, b.stage3.vb);
    l.mx0 = Pair(a.mx0, b.mx0);
    l.mx1 = Pair(a.mx1, b.mx1);
    l.mx2 = Pair(a.mx2, b.mx2);
    l.mx3 = Pair(a.mx3, b.mx3);
    l.phase = Pair(a.phase, b.phase);
    l.lamp = Pair(a.lamp, b.lamp);
    l.ldrInput = Pair(a.ldrInput, b.ldrInput);
    l.ldrResistance = Pair(a.ldrResistance, b.ldrResistance);
    l.sv0 = Pair(a.sv0, b.sv0);
    l.sv1 = Pair(a.sv1, b.sv1);
    l.e0 = Pair(a.e0, b.e0);
    l.e1 = Pair(a.e1, b.e1);
    l.e2 = Pair(a.e2, b.e2);
    l.A0 = Pair(a.A0, b.A0);
    l.A1 = Pair(a.A1, b.A1);
    l.A2 = Pair(a.A2, b.A2);
    l.B0 = Pair(a.B0, b.B0);
    l.B1 = Pair(a.B1, b.B1);
    l.B2 = Pair(a.B2, b.B2);
    for (unsigned k = 0; k < 8; ++k)
        l.t[k] = Pair(a.t[k], b.t[k]);
    return l;
}

inline void ChannelLanes::Store(unsigned lane, TwinCircuitState::Channel& s) const
{
    s.inputState = inputState[lane];
    s.vs0 = vs0[lane];
    s.vs1 = vs1[lane];
    s.X0 = X0[lane];
    s.X1 = X1[lane];
    s.X2 = X2[lane];
    s.X3 = X3[lane];
    s.f0 = f0[lane];
    s.f1 = f1[lane];
    s.f1p = f1p[lane];
    s.f2 = f2[lane];
    s.f2p = f2p[lane];
    s.stage1.sk = sk1[lane];
    s.stage1.vb = vb1[lane];
    s.stage2.sk = sk2[lane];
    s.stage2.vb = vb2[lane];
    s.stage3.sk = sk3[lane];
    s.stage3.vb = vb3[lane];
    s.mx0 = mx0[lane];
    s.mx1 = mx1[lane];
    s.mx2 = mx2[lane];
    s.mx3 = mx3[lane];
    s.phase = phase[lane];
    s.lamp = lamp[lane];
    s.ldrInput = ldrInput[lane];
    s.ldrResistance = ldrResistance[lane];
    s.sv0 = sv0[lane];
    s.sv1 = sv1[lane];
    s.e0 = e0[lane];
    s.e1 = e1[lane];
    s.e2 = e2[lane];
    s.A0 = A0[lane];
    s.A1 = A1[lane];
    s.A2 = A2[lane];
    s.B0 = B0[lane];
    s.B1 = B1[lane];
    s.B2 = B2[lane];
    for (unsigned k = 0; k < 8; ++k)
        s.t[k] = t[k][lane];
}
} // namespace Quorvel::dsp::twin
