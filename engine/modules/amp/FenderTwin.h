#pragma once

#include "basictools/CpuFeatures.h"
#include "engine/convolution/ConvolutionReverb.h"
#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/UnitModule.h"
#include "engine/modules/amp/TwinCircuitState.h"

#include <atomic>
#include <string>

namespace Quorvel::dsp
{
// Circuit-level model of a two-by-twelve valve combo: input network, triode stage 1 into the
// three-knob tone stack and the volume control (bright switch), triode stage 2 with the spring
// reverb's send and return, the optical vibrato around triode stage 3, the push-pull power stage
// with its output network, then the two speakers, the microphone and the cabinet
// (SpeakerCabinet). The reverb tank is a convolution with a built-in spring impulse, run in a
// feedback loop of one block: the return heard in a block is the reply to the previous block's
// send. Stereo in and out; each channel runs its own copy of the circuit.
//
// SetSampleRate runs a warm-up of six seconds of silence (supplies ramping up, capacitors
// charging) on the calling thread and keeps the settled circuit; every Reset restores it, so
// output is silent for silent input from the first block on.
class FenderTwin : public UnitModule
{
public:
    enum Param : unsigned
    {
        kBass,
        kMid,
        kTreble,
        kVolume,
        kBright,
        kReverbLevel,
        kSpeed,
        kIntensity,
        kMvPulled,
        kMasterVolume,
        kOnAxis,
        kParamCount
    };

    explicit FenderTwin(std::string name = "FenderTwin");
    ~FenderTwin() override;

    void Terminate() override;
    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    // The spring tank's loader: the built-in impulse whatever name is asked for.
    static bool SpringImpulseLoader(const std::string& name, AlignedFloatVector& left, AlignedFloatVector& right,
                                    float& sampleRate, std::optional<ConvolutionReverb::IrDecayData>& decay);

    // For owners and tests.
    const TwinCircuitState& Circuit() const { return mCircuit; }
    unsigned WarmUpCount() const { return mWarmUpCount; }
    // The vector path of the circuit's loop (every path gives the same output); tests compare them.
    void SetSimdPath(SimdPath path)
    {
        mSimdPath = CpuRuns(path) ? path : SimdPath::kSse2;
        mCircuit.cabinet.SetSimdPath(path);
        mSettledCircuit.cabinet.SetSimdPath(path);
    }
    const ConvolutionReverb& SpringReverb() const { return mSpringReverb; }

private:
    void UpdateCoefficients(bool force);
    void ComputeToneStack(bool bassOrMidMoved, bool trebleMoved);
    void ComputeMixer(float level);
    void WarmUp(unsigned maxBlockSize, float sampleRate);
    // The tank's loader: the impulse already at the rate its engine runs at, from the process-wide
    // store, so that no instance converts it again; the built-in impulse as it is where the
    // build would reshape it or it needs no conversion.
    bool LoadTankImpulse(const std::string& name, AlignedFloatVector& left, AlignedFloatVector& right,
                         float& sampleRate, std::optional<ConvolutionReverb::IrDecayData>& decay);
    // The circuit, per sample, for the block's `channels` (1: channel 0 only), with the reverb
    // loop's return read from and its send written into `loop`.
    void RunCircuit(const ModuleProcessContext& context, unsigned frames, unsigned channels, float* loop[2]);
    float* Scratch(unsigned index) { return mScratch.data() + static_cast<std::size_t>(index) * mScratchFrames; }

    TwinCircuitState mCircuit;
    TwinCircuitState mSettledCircuit;
    AlignedFloatVector mScratch; // 0, 1: warm-up inputs; 2, 3: warm-up outputs; 4, 5: reverb loop
    std::size_t mScratchFrames = 0;
    float mPreviousGain = 0.0f; // output gain at the end of the last block, for a per-sample ramp
    bool mWarmingUp = false;
    bool mTankStopped = false; // the tank was skipped last block (reverb pot at 0)
    unsigned mWarmUpCount = 0;
    SimdPath mSimdPath = ActiveSimdPath();
    // What the tank is prepared for, read by its loader (on whichever thread builds).
    std::atomic<float> mTankRate{0.0f};
    std::atomic<unsigned> mTankBlock{0};
    ConvolutionReverb mSpringReverb;
};
} // namespace Quorvel::dsp
