#pragma once

namespace Quorvel::dsp {

// The tape echo's bass and treble network: an inverting analog tone stack whose transfer function
// is a third-order polynomial ratio in s with coefficients that depend on the two pot
// resistances, discretised by the bilinear transform at twice the sample rate.
//
// Centre pots (50 kOhm each) give a flat -1.0204 (+0.18 dB, polarity inverted). The gain at 0 Hz
// depends on the bass pot alone, (Rb/8800 - 12.5) / (1 + Rb/8800); the gain towards Nyquist on
// the treble pot alone.
//
// The coefficients are derived in double precision and the filter runs in double: its poles sit
// within a few hertz of z = 1 at full bass cut, where single precision bends the response by
// about a decibel.
class TapeToneStack
{
public:
    static constexpr double kCentreOhms = 50000.0;

    // Pot positions -1..1 to resistances: 100 Ohm at +1 (full boost), 99.9 kOhm at -1.
    static double PotToOhms(float position) { return 50000.0 - 49900.0 * static_cast<double>(position); }

    void Design(double bassOhms, double trebleOhms, double sampleRate);
    void Clear()
    {
        mX[0] = mX[1] = mX[2] = 0.0;
        mY[0] = mY[1] = mY[2] = 0.0;
    }

    float Tick(float input)
    {
        const double h = input;
        const double y = mGain * (h + mB[0] * mX[0] + mB[1] * mX[1] + mB[2] * mX[2]) -
                         (mA[0] * mY[0] + mA[1] * mY[1] + mA[2] * mY[2]);
        mX[2] = mX[1];
        mX[1] = mX[0];
        mX[0] = h;
        mY[2] = mY[1];
        mY[1] = mY[0];
        mY[0] = y;
        return static_cast<float>(y);
    }

    // The digital gain factor g (p0 / q0): -1.0204 at the centre.
    double Gain() const { return mGain; }
    double BassOhms() const { return mBassOhms; }
    double TrebleOhms() const { return mTrebleOhms; }

private:
    double mGain = -1.0204082;
    double mB[3] = {};
    double mA[3] = {};
    double mX[3] = {};
    double mY[3] = {};
    double mBassOhms = kCentreOhms;
    double mTrebleOhms = kCentreOhms;
};

} // namespace Quorvel::dsp
