#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/UnitModule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel::dsp {

// Low-frequency phase generator: turns a rate (free, in hertz, or a note length locked to the
// host tempo) into one phase in [0, 1) per frame, and leaves the shaping of that phase into a
// signal to its subclasses (Render).
//
// Modes: 0 runs one cycle from the start phase and holds until "GateIn" rises; 1 runs freely;
// 2 locks a synced phase to the host's song position while the transport plays. A synced value
// v is a note length in whole notes: one cycle lasts 4 v beats.
//
// With "ControlRate" on, one phase per block is computed and rendered, and the output channels
// hold that value over the whole block.
class IGenerator : public UnitModule
{
public:
    enum ParamId : unsigned
    {
        kMode,
        kMidiSync,
        kRateUnSynced,
        kRateSynced,
        kAllRateSynced,
        kRateSyncedType,
        kPhaseInit,
        kKbTracking,
        kKbTrackingAmount,
        kKbTrackingFreq,
        kGateIn,
        kControlRate,
        kSppHardFollow,
        kSwing,
        kGeneratorParamCount
    };
    // How a connected rate input moves the rate.
    enum RateInputMode : int32_t
    {
        kNoRateInput = 0,
        kRateInputPerFrame = 1,
        kRateInputPerBlock = 2,
    };

    // The largest float below 1: phases never reach a whole cycle.
    static constexpr float kPhaseCeiling = 0.99999994f;

    // Note lengths in whole notes, from eight bars down to a 1/32 note.
    static const std::vector<float>& DefaultSyncedRates();

    IGenerator(std::string name, uint32_t inputCount, uint32_t outputCount,
               const std::vector<std::string>& extraParameterNames);

    // Replaces the list "RateSynced" indexes (rebuilt with the list's length) and the combined
    // list of "AllRateSynced" (each value as dotted, straight and triplet length, longest
    // first), built from `alternative` unless it is empty. Set-up only: it allocates.
    void SetSyncedRates(const std::vector<float>& rates, const std::vector<float>& alternative);
    // Which input, if connected, moves the rate.
    void SetRateInput(RateInputMode mode, uint32_t channel);

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    // Starts the phase from "PhaseInit" at the next Process.
    virtual void Restart();
    // Writes the output channels from the phase and trigger buffers over the context's frames.
    virtual bool Render(const ModuleProcessContext& context) = 0;
    virtual void UpdateRate();
    virtual void FillRateBuffer(const ModuleProcessContext& context);

    const std::vector<float>& GetSyncedRates() const { return mSyncedRates; }
    const std::vector<float>& GetCombinedSyncedRates() const { return mCombinedRates; }

protected:
    // Output channels Render writes; with "ControlRate" on, Process holds their first sample
    // over the block.
    virtual unsigned RenderedOutputCount() const { return 1; }
    // Marks a parameter whose record was rebuilt as changed.
    void MarkParameterChanged(unsigned index);
    static double Frac(double x) { return x - static_cast<double>(static_cast<int64_t>(x)); }
    static float Fracf(float x) { return x - static_cast<float>(static_cast<int64_t>(x)); }

    double mLastFramePosition = 0.0; // beats
    double mSyncedPhase = 0.0;
    double mFreePhase = 0.0;
    uint32_t mMaxFrames = 1;
    float mHeldRate = 1.0f;
    float* mRateBuffer = nullptr;
    std::vector<float> mSyncedRates;
    AlignedFloatVector mWork; // rate, phase, trigger and cycle buffers
    float* mPhaseBuffer = nullptr;
    float* mTriggerBuffer = nullptr;
    float* mCycleBuffer = nullptr;
    double mMinutesPerSample = 0.0;
    double mBeatsPerSample = 0.0;
    double mSyncAnchor = 0.0; // beat from which synced cycles are counted
    float mLastSongPosition = 0.0f;
    int32_t mMode = 0;
    float mRateMultiplier = 1.0f;
    float mSampleRate = 1.0f;
    float mPreviousRate = 1.0f;
    float mPhaseOffset = 0.0f;
    double mPhaseOffsetD = 0.0;
    double mOneMinusPhaseOffset = 1.0;
    float mTempo = 1.0f;
    float mCycleCounter = 0.0f;
    int32_t mRateInputMode = kNoRateInput;
    uint32_t mRateInputChannel = 0;
    std::vector<float> mCombinedRates;
    float mSwing = 0.5f;
    bool mSwingOn = false;
    bool mRestartPending = false;
    bool mSynced = false;
    bool mOneCycleFinished = false;
    bool mLastPlaying = false;
    bool mControlRate = false;
    bool mHardFollow = false;

private:
    float SyncedRateAt(float index) const;
    void BuildCombinedRates(const std::vector<float>& source);
    void RebuildStepped(unsigned index, std::size_t count);
    double SwingWarp(double x) const;
};

} // namespace Quorvel::dsp
