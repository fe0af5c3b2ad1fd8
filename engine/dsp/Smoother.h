#pragma once

namespace Quorvel::dsp {

// Moves a current value toward a target so that a parameter change never jumps between two
// blocks. The owning module writes the public configuration fields (time, rate, ...) in its
// constructor and SetSampleRate, then calls UpdateCoefficients. No operation allocates.
template <typename T>
class Smoother
{
public:
    virtual ~Smoother() = default;

    // Advances one step and returns the current value.
    virtual float Tick() = 0;
    virtual void SetTarget(float value) { mTarget = static_cast<T>(value); }
    virtual void JumpTo(float value) { mTarget = mCurrent = static_cast<T>(value); }
    virtual void SetCurrentAndTarget(float current, float target)
    {
        mCurrent = static_cast<T>(current);
        mTarget = static_cast<T>(target);
    }
    // Recomputes the derived constants after the configuration fields changed.
    virtual void UpdateCoefficients() = 0;

    T mTarget = T(0);
    T mCurrent = T(0);
};

} // namespace Quorvel::dsp
