#pragma once

namespace Quorvel::dsp {

// Helpers of the dynamics processors. The class itself is empty; it is a base of
// DynamicsModuleInterface so that the processors reach its nested types by their short names.
class DynamicsTools
{
public:
    // Attack/release follower of a level: moves toward a rising input with the attack
    // coefficient and toward a falling one with the release coefficient. Not a module: it has no
    // parameters, and a container holding it only clears it on Init and ResetModule.
    class SmootherAR
    {
    public:
        // Times in milliseconds. A time of 0 (or less) gives coefficient 1: follow at once.
        void SetAttack(float timeMs, float sampleRate) { mAttack = Coefficient(timeMs, sampleRate); }
        void SetRelease(float timeMs, float sampleRate) { mRelease = Coefficient(timeMs, sampleRate); }
        // Both running states to 0.
        void Reset()
        {
            mState[0] = 0.0f;
            mState[1] = 0.0f;
        }

        // One step of state `lane` (0 or 1) toward `input`; returns the new state.
        float Process(float input, unsigned lane = 0)
        {
            float& y = mState[lane & 1u];
            const float coefficient = input > y ? mAttack : mRelease;
            y += coefficient * (input - y);
            return y;
        }

        float GetAttackCoefficient() const { return mAttack; }
        float GetReleaseCoefficient() const { return mRelease; }
        float GetState(unsigned lane = 0) const { return mState[lane & 1u]; }

        static float Coefficient(float timeMs, float sampleRate);

    private:
        float mAttack = 1.0f;
        float mRelease = 1.0f;
        float mState[2] = {0.0f, 0.0f};
    };
};

} // namespace Quorvel::dsp
