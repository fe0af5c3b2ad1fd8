#pragma once

#include "engine/dsp/SmootherLPF.h"
#include "engine/dsp/SmootherSRL.h"
#include "engine/modules/amp/SpeakerCabinet.h"

#include <array>

namespace Quorvel::dsp
{
// Per-block coefficients of one triode gain stage: a square-law triode (mu 98.87) with a plate
// load resistor of 100 k from the supply, a bypassed cathode resistor (trapezoidal companion
// R'k, state sk) and the Thevenin equivalent (Rl, Vl) of the network the plate drives.
struct TriodeCoefficients
{
    float d = 0.0f;      // 100 k / (Rl + 100 k): divider between supply and load
    float rho = 0.0f;    // R'k / R
    float lambda = 0.0f; // (R'k - R) / (R'k + R)
    float m = 0.0f;
    float cg = 0.0f, ck = 0.0f, c0 = 0.0f, cv = 0.0f, cd = 0.0f;
    float xg = 0.0f, xv = 0.0f, xk = 0.0f, x0 = 0.0f; // cut-off test

    // Rl: load resistance; rk: cathode companion resistance R'k; kk: the stage's Kk constant.
    void Compute(float rl, float rk, float kk);
};

// Per channel state of one triode stage.
struct TriodeState
{
    float sk = 0.0f; // cathode capacitor
    float vb = 0.0f; // supply voltage, rising to 345 V after switch-on
};

// The whole amplifier circuit: smoothers, coefficients and the states of both channels. Every
// member has a fixed size, so a copy (the settled state restored on every reset) never
// allocates.
struct TwinCircuitState
{
    TwinCircuitState();

    float sampleRate = 0.0f;
    unsigned maxBlockSize = 0;

    SmootherLPF bass, mid, treble, volume;
    SmootherSRL bright;
    SmootherLPF reverbLevel;
    SmootherSRL intensity, mvPulled;
    SmootherLPF masterVolume;
    SmootherSRL onAxis;
    SmootherLPF fade;

    // Vibrato oscillator, from the Speed control (not smoothed).
    float lastSpeed = -1.0f;
    float vibratoFrequency = 0.0f, vibratoAmplitude = 0.0f, vibratoIncrement = 0.0f;

    // --- set by SetSampleRate
    float phaseUnit = 0.0f;
    float supplyRise = 0.0f; // one-pole rise toward 345 V, 0.2 s time constant
    float inB0 = 0.0f, inA1 = 0.0f;
    float volumeConstant = 0.0f;
    float tsCb = 0.0f, tsCm = 0.0f, tsCt = 0.0f, tsCbm = 0.0f, tsPbm = 0.0f, tsCt2 = 0.0f;
    float a1 = 0.0f, rk1 = 0.0f, kk1 = 0.0f; // stage 1 cathode
    float mixRa = 0.0f, mixInvRa = 0.0f, mixCc = 0.0f, mixH = 0.0f, mixGc = 0.0f, mixRb = 0.0f, mixK = 0.0f;
    float mE0 = 0.0f, mB0 = 0.0f, mC0 = 0.0f, mixRr = 0.0f;
    float a2 = 0.0f, rk2 = 0.0f, kk2 = 0.0f; // stages 2 and 3 cathode
    float lampB0 = 0.0f, lampB1 = 0.0f, lampA1 = 0.0f;
    float ldrRiseC = 0.0f, ldrRiseD = 0.0f, ldrFallC = 0.0f, ldrFallD = 0.0f;
    float vibC7 = 0.0f, vibC8 = 0.0f, vibC2 = 0.0f, vibSeries = 0.0f; // 2e-7 fs, 2e-8 fs, 0.01 fs, 5e6 T + 50 k
    float stage3M0 = 0.0f, stage3M1 = 0.0f;                               // 0.008915236 a2, 0.44072863 a2
    float p1 = 0.0f, p2 = 0.0f, p3 = 0.0f, p4 = 0.0f, p5 = 0.0f, p6 = 0.0f;
    float q1 = 0.0f, q2 = 0.0f, q3 = 0.0f, q4 = 0.0f, q5 = 0.0f, q6 = 0.0f, q7 = 0.0f;
    float r1 = 0.0f, r2 = 0.0f, r3 = 0.0f, r4 = 0.0f, r5 = 0.0f, r6 = 0.0f, r7 = 0.0f, r8 = 0.0f;
    float s5 = 0.0f, k5 = 0.0f;
    float rateTrim = 1.0f; // keeps the power stage's gain independent of the sample rate

    // --- set by the coefficient update
    float gain = 0.0f; // output fade
    float vc0 = 0.0f, vc1 = 0.0f, vBS = 0.0f, vc3 = 0.0f, vc4 = 0.0f, vAS = 0.0f, vc6 = 0.0f, vc7 = 0.0f;
    float volumeResistance = 1e6f;
    float brightState = 0.0f; // 0 while the bright capacitor is switched out
    // Tone stack: inputs of the last computation and the derived values.
    float tsBass = -1.0f, tsMid = -1.0f, tsTreble = -1.0f, tsRv = -1.0f;
    float tsRt = 0.0f, tsY0 = 0.0f, tsY1 = 0.0f, tsY3 = 0.0f, tsY4 = 0.0f, tsIY6 = 0.0f;
    float k0 = 0.0f, k1 = 0.0f, k2 = 0.0f, k3 = 0.0f, k4 = 0.0f;
    float alpha[5] = {}, beta[6] = {}, gamma[6] = {}, delta[6] = {}, epsilon[6] = {}, zeta[6] = {};
    float rts1 = 0.0f;
    TriodeCoefficients stage1, stage2;
    float mixLevel = -1.0f;
    float mA0 = 0.0f, mA1 = 0.0f, mA2 = 0.0f, mA3 = 0.0f, mB1 = 0.0f, mB2 = 0.0f;
    float mC1 = 0.0f, mC2 = 0.0f, mC3 = 0.0f, mC4 = 0.0f, mC5 = 0.0f;
    float mD0 = 0.0f, mD1 = 0.0f, mD2 = 0.0f, mD3 = 0.0f, mD4 = 0.0f, mD5 = 0.0f, mE1 = 0.0f, mE2 = 0.0f;
    float sigma = 0.0f, rts2 = 0.0f;
    float mvA = 0.0f, mvCM = 0.0f, vibratoNormaliser = 0.0f;
    float masterGain = 0.0f;

    struct Channel
    {
        float inputState = 0.0f;
        float vs0 = 0.0f, vs1 = 0.0f;
        double X0 = 0.0, X1 = 0.0, X2 = 0.0, X3 = 0.0; // tone stack, double: long time constants
        float f0 = 0.0f, f1 = 0.0f, f1p = 0.0f, f2 = 0.0f, f2p = 0.0f;
        TriodeState stage1, stage2, stage3;
        float mx0 = 0.0f, mx1 = 0.0f, mx2 = 0.0f, mx3 = 0.0f;
        float phase = 0.0f, lamp = 0.0f;
        float ldrInput = 26469.994f, ldrResistance = 26469.994f; // lamp dark
        float sv0 = 0.0f, sv1 = 0.0f;
        float e0 = 0.0f, e1 = 0.0f, e2 = 0.0f;
        float A0 = 0.0f, A1 = 0.0f, A2 = 0.0f, B0 = 0.0f, B1 = 0.0f, B2 = 0.0f;
        float t[8] = {};
    };
    std::array<Channel, 2> channel;
    SpeakerCabinet cabinet;
};
} // namespace Quorvel::dsp
