#pragma once

#include "basictools/CpuFeatures.h"

#include <array>
#include <cstdint>

namespace Quorvel::dsp
{
// Last stage of the valve amplifier: two 12" speakers radiating as rigid circular pistons into a
// microphone that is either on the axis of speaker 1 or off axis, then a fixed cabinet
// equaliser. The microphone position is a crossfade value x (1 on axis, 0 off axis) that the
// amplifier glides per block. Speaker 2 is farther from the microphone and reaches it through a
// fractional delay line; every path seen at an angle gets two angle-dependent peaking sections.
//
// All storage is fixed-size, so the whole object is trivially copyable: the amplifier copies it
// with its circuit state on every reset, on the audio thread, without allocating.
class SpeakerCabinet
{
public:
    // Kernel lengths and line lengths follow the sample rate; rates above this one use the
    // geometry of this one (the buffers are sized for it).
    static constexpr float kMaxSampleRate = 768000.0f;
    static constexpr unsigned kMaxTaps = 256;      // N + 1 of the longest kernel
    static constexpr unsigned kMaxFirLine = 512;   // 2 N
    static constexpr unsigned kMaxDelayLine = 128; // inter-speaker line

    // A peaking section: gain g at f0, unity far from it, bandwidth in Hz.
    struct Peaking
    {
        float b0 = 1.0f, c1 = 0.0f, b2 = 0.0f, a2 = 0.0f;
        void Design(float f0, float bandwidth, float gain, float sampleRate);
    };
    struct PeakingState
    {
        float s1 = 0.0f, s2 = 0.0f;
        float Tick(const Peaking& p, float x)
        {
            const float y = p.b0 * x + s1;
            s1 = (x - y) * p.c1 + s2;
            s2 = p.b2 * x - p.a2 * y;
            return y;
        }
    };
    struct Biquad
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    void SetUp(float sampleRate);
    // Once per block with the smoothed microphone position.
    void UpdateCrossfade(float onAxis);
    void Clear();
    // One sample of channel c (0 or 1); p is the power stage's output.
    float Tick(unsigned c, float p);
    // `frames` samples of channel c in place: the same values, bit for bit, as Tick on each
    // sample in turn. The piston kernels run eight output samples at a time (each lane summing
    // its taps in Tick's order); the recursive sections stay per sample.
    void ProcessBlock(unsigned c, float* samples, unsigned frames);
    // Both channels in place, their recursive sections side by side in the lanes of one
    // register: the same values, bit for bit, as ProcessBlock on each channel.
    void ProcessStereoBlock(float* left, float* right, unsigned frames);
    // The vector path of ProcessStereoBlock (every path gives the same values); tests compare them.
    void SetSimdPath(SimdPath path) { mSimdPath = CpuRuns(path) ? path : SimdPath::kSse2; }

    unsigned KernelOrder(unsigned kernel) const { return mOrder[kernel]; }
    float DelayOnAxis() const { return mDelayOn; }
    float DelayOffAxis() const { return mDelayOff; }
    unsigned DelayLineLength() const { return mLineLength; }
    const float* Kernel(unsigned kernel) const { return mKernel[kernel].data(); }

    // The fixed cabinet equaliser followed by the three parallel output sections, alone (for
    // measuring the cabinet's response).
    float CabinetTick(unsigned c, float y);

private:
    struct Channel;
    // The line is kept twice over (every input written at pos and pos + 2 N), so the last 2 N
    // inputs always lie in one run from `pos` and the taps need no wrapping.
    struct Fir
    {
        std::array<float, 2 * kMaxFirLine> line{};
        unsigned pos = 0;
        bool used = false; // written since the last clear
    };
    float RunFir(unsigned kernel, Fir& fir, float x) const;
    // RunFir over `frames` inputs (at most kBlockChunk), outputs to `out`; leaves the line as
    // `frames` RunFir calls would.
    inline void RunFirBlock(unsigned kernel, Fir& fir, const float* x, float* out, unsigned frames) const;
    // Everything after the piston kernels for one sample: the inter-speaker line, the angle
    // sections and the cabinet equaliser.
    float AfterPistons(Channel& ch, unsigned c, float p1, float a2, float b1, float b2);
    static constexpr unsigned kBlockChunk = 64;
    // The piston kernels' outputs for one chunk of channel c, and the differentiated inputs.
    struct Pistons
    {
        float p1[kBlockChunk], p2[kBlockChunk], a2[kBlockChunk], b1[kBlockChunk], b2[kBlockChunk];
    };
    inline void RunPistons(unsigned c, const float* samples, unsigned count, Pistons& out);
    // ProcessStereoBlock's body, compiled once per vector path.
    inline void StereoFrames(float* left, float* right, unsigned frames);
    void StereoFramesSse2(float* left, float* right, unsigned frames);
    void StereoFramesAvx2(float* left, float* right, unsigned frames);
    void StereoFramesAvx512(float* left, float* right, unsigned frames);

    SimdPath mSimdPath = ActiveSimdPath();
    float mSampleRate = 0.0f;
    float mG1On = 0.0f, mG1Off = 0.0f, mG2On = 0.0f, mG2Off = 0.0f, mG1 = 0.0f, mG2 = 0.0f;
    float mX = 1.0f;
    // Kernels 0 (speaker 1 off axis), 1 (speaker 2 on axis), 2 (speaker 2 off axis).
    std::array<std::array<float, kMaxTaps>, 3> mKernel{};
    std::array<unsigned, 3> mOrder{};
    float mDelayOn = 0.0f, mDelayOff = 0.0f, mFraction = 0.0f;
    unsigned mLineLength = 1, mReadOffset = 0;

    std::array<Peaking, 4> mCabinet;
    Peaking mOn2a, mOn2b, mOff1a, mOff1b, mOff2a, mOff2b;
    float mFirstB = 0.0f, mFirstA = 0.0f;
    Biquad mResA, mResB;

    struct Channel
    {
        float previous = 0.0f;
        std::array<Fir, 3> fir;
        std::array<float, kMaxDelayLine> line{};
        unsigned write = 0, read0 = 0, read1 = 0;
        PeakingState on2a, on2b, off1a, off1b, off2a, off2b;
        std::array<PeakingState, 4> cabinet;
        float first = 0.0f;
        float resA1 = 0.0f, resA2 = 0.0f, resB1 = 0.0f, resB2 = 0.0f;
    };
    std::array<Channel, 2> mChannel;
};
} // namespace Quorvel::dsp
