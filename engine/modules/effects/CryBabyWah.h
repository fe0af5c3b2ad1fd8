#pragma once

#include "engine/dsp/UnitModule.h"

#include <string>

namespace Quorvel::dsp {

// Component-level model of a wah pedal: a linear reactive network around one exponential
// junction, discretised by the trapezoidal rule at the running rate and solved per frame, the
// junction in closed form through the Wright omega function. The pedal position sets a
// potentiometer inside a resonant second-order section; centre frequency and Q follow from the
// network. The position slews at most 10 / rate per frame (heel to toe in 0.1 s).
//
// Inputs 0, 1; outputs 0, 1 (output 1 only while "Stereo" is on). Two lanes (left, right) share
// one set of coefficients; the network runs in double precision, the junction in single.
class CryBabyWah : public UnitModule
{
public:
    static constexpr unsigned NumParams = 2;
    enum ParamId : unsigned
    {
        kCutoff,
        kStereo,
    };

    explicit CryBabyWah(std::string name = "CryWah");

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    // Wright omega of x by a cubic start and two Newton-like refinements; finite for any finite x.
    static float JunctionOmega(float x);
    // The slewed pedal position of the last frame.
    float GetPosition() const { return mPosition; }

private:
    struct Lane
    {
        double q = 0.0;
        double z[6] = {};
        double j1 = 0.0, j2 = 0.0;
        double w1 = 0.0, w2 = 0.0;
        double x1 = 0.0, x2 = 0.0;
        double y1 = 0.0, y2 = 0.0;
    };

    void ComputeRateCoefficients(double fs);
    void ComputePositionCoefficients();
    // One frame of one lane; returns the output sample.
    double Tick(Lane& lane, double input) const;

    float mPosition = 0.0f;
    float mStepLimit = 10.0f / 44100.0f;
    double mK[53] = {};  // k1..k52 (index 0 unused)
    double mP[37] = {};  // p1..p36 (index 0 unused)
    Lane mLanes[2];
};

} // namespace Quorvel::dsp
