#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/SmootherInterpLPF.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/dsp/UnitModule.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Quorvel::dsp {

// Plate reverberator after Dattorro's figure-of-eight tank: predelay, four input diffusers and
// two cross-coupled tank halves (modulated all-pass, delay, damping, all-pass, delay), seven
// output taps per side. Wet only: no dry path, no input filter, no output gain (the sums are not
// scaled). Lengths are given at 29761 Hz and follow the sample rate and a size factor that
// glides while the reverb runs; "Freeze" closes the tank into a lossless loop.
//
// Inputs: 0 mono audio; 1 .. 4 block-rate modulation of "Decay", "E_Size", "Predelay" and
// "Damping"; 5 adds a tenth of its first sample to the size. Outputs: 0 left, 1 right.
class DattorroCore : public UnitModule
{
public:
    enum Param : unsigned
    {
        kPredelay,
        kId1,
        kId2,
        kDecay,
        kDd1,
        kDd2,
        kDamping,
        kExcursion,
        kModRate,
        kModDetune,
        kSize,
        kSmoothTimeDelay,
        kFreeze,
        kInterpType,
        kParamCount
    };
    static constexpr unsigned NumParams = kParamCount;
    static constexpr float kReferenceRate = 29761.0f;
    static constexpr float kMaxPredelaySeconds = 0.2f;

    explicit DattorroCore(std::string name = "DattorroCore");

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    float GetRunningSampleRate() const { return mSampleRate; }

private:
    // Ring buffer of a power-of-two size: reads and writes are a mask, not a division, because
    // the tank reads some thirty positions per frame. Read(d) is the sample written d writes ago.
    // Its storage is a stretch of the module's one tank allocation (see mTankStorage).
    struct Line
    {
        float* mData = nullptr;
        uint32_t mMask = 0;
        uint32_t mWrite = 0;

        static uint32_t SizeFor(uint32_t minimumSize);
        void Place(float* data, uint32_t size);
        void Clear();
        void Write(float x)
        {
            mData[mWrite] = x;
            mWrite = (mWrite + 1) & mMask;
        }
        float Read(int32_t delay) const { return mData[(mWrite - static_cast<uint32_t>(delay)) & mMask]; }
        // Linear between `delay` and the next older sample.
        float Read(int32_t delay, float fraction) const
        {
            const float a = Read(delay);
            return a + fraction * (Read(delay + 1) - a);
        }
    };

    struct Length
    {
        int32_t whole = 1;
        float fraction = 0.0f;
    };

    // Element order of mLines and mLengths.
    enum Element : unsigned
    {
        kDiffuser1,
        kDiffuser2,
        kDiffuser3,
        kDiffuser4,
        kModulatedA,
        kDelayA1,
        kAllpassA2,
        kDelayA2,
        kModulatedB,
        kDelayB1,
        kAllpassB2,
        kDelayB2,
        kElementCount
    };
    static constexpr unsigned kTapCount = 14;

    void RecomputeLengths();
    float ReadElement(unsigned element, int32_t extra = 0) const;
    template <bool Gliding>
    void RunNetwork(unsigned n, float* outLeft, float* outRight);
    void RenderModulation(unsigned n);
    void RenderPredelay(unsigned n, const float* input);
    float ClampedPlain(unsigned index, float value);

    Line mPredelayLine;
    std::array<Line, kElementCount> mLines;
    // Every line's storage in one allocation, left as the allocator hands it over until the
    // module first runs: a type a pedal slot holds but does not run takes no resident memory for
    // its tank (short lines allocated one by one would share heap pages that the allocator's own
    // bookkeeping touches).
    std::unique_ptr<float[]> mTankStorage;
    bool mLinesStale = true; // the lines hold no cleared state: cleared when the module next runs
    std::array<Length, kElementCount> mLengths;
    std::array<Length, kTapCount> mTaps;
    std::array<float, kElementCount> mGains{};

    float mSampleRate = kReferenceRate;
    float mRatio = 1.0f;
    unsigned mBlockSize = 0;
    float mDampA = 0.0f, mDampB = 0.0f;
    float mDampCoefficient = 0.0f;
    float mDepth = 16.0f;
    bool mDepthSettled = true;
    float mIncrement1 = 0.0f, mIncrement2 = 0.0f;
    float mPhase1 = 0.0f, mPhase2 = 1.0f;
    float mLastOffset1 = 0.0f, mLastOffset2 = 0.0f;
    bool mFreeze = false;
    float mSize = 1.0f;
    float mSizeMin = 0.1f, mSizeMax = 1.9f;
    float mMaxExcursion = 1.0f;

    SmootherLPF mPredelaySmoother;
    SmootherLPF mDecaySmoother;
    SmootherInterpLPF mSizeSmoother;
    SmootherInterpLPF mDepthSmoother;

    AlignedFloatVector mScratch;
    float* mOffset1 = nullptr;
    float* mOffset2 = nullptr;
    float* mPhases1 = nullptr;
    float* mPhases2 = nullptr;
    float* mDecayBlock = nullptr;
    float* mZeroBlock = nullptr;
    float* mPredelayed = nullptr;
    float* mPredelayBlock = nullptr;
    float* mDepthBlock = nullptr;
};

} // namespace Quorvel::dsp
