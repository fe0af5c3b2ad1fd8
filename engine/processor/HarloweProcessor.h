#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/processor/EventList.h"
#include "engine/processor/FunctionTool.h"
#include "engine/processor/HarloweEQ.h"
#include "engine/processor/HarloweOutputAmp.h"
#include "engine/processor/SimpleSFZPlayer.h"
#include "engine/processor/SynthProcessor.h"
#include "engine/processor/TableLFOSimple.h"
#include "engine/vozarodu/VozarOdu.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace Quorvel::Processor {

using VelocityCurve = dsp::FunctionTool<16, false>;

using HarloweSynth = SynthProcessor<64, 10, true, engine::SimpleSFZPlayer, engine::SimpleSFZPlayer, dsp::HarloweEQ,
                                    dsp::HarloweOutputAmp, dsp::TableLFOSimple, dsp::TableLFOSimple, VozarOduEngine::VozarOdu,
                                    VelocityCurve>;

// The instrument: a direct (pickup) sound through the tone control into the output amplifier,
// whose stereo tremolo two table LFOs drive, plus an acoustic sound added after the amplifier;
// the sum goes through the effects rack. Note velocities pass through a velocity curve first.
//
// Flat ids: the module tree 0-2234 (element order below), then the 82 processor parameters.
// Audio-thread hooks (ApplyParameters, ProcessBlock, OnReset) allocate nothing, take no lock
// and log nothing: what they must drop they count, and the set-up thread reports the counts.
class HarloweProcessor : public HarloweSynth
{
public:
    // Elements of the module tree.
    enum Element : unsigned
    {
        kDirectPlayer = 0,
        kAcousticPlayer = 1,
        kToneEq = 2,
        kOutputAmp = 3,
        kLfoLeft = 4,
        kLfoRight = 5,
        kRig = 6,
        kVelocityCurve = 7,
    };

    // Positions in the processor parameter list after the shared host ones (id = tree + position).
    enum InstrumentParameter : unsigned
    {
        kMpePitchBend0 = kHostParameterCount,
        kMpeAftertouch0 = kMpePitchBend0 + 16,
        kMpeBrightness0 = kMpeAftertouch0 + 16,
        kDirectOutVolume = kMpeBrightness0 + 16,
        kTremoloOnOff,
        kTremoloDepth,
        kTremoloSpeedSynced,
        kTremoloSpeedUnsynced,
        kGlobalTuning,
        kTimbreShift,
        kDynamics,
        kEnvAttack,
        kEnvRelease,
        kTremoloSync,
        kNaturalRelease,
        kKeyRelease,
        kSustainPedalNoise,
        kMicsVolume,
        kMicsStereoWidth,
        kDetune,
        kProcessorParameterCount
    };

    static constexpr unsigned kWorkBufferCount = 11;
    static constexpr float kTensionConstant = 0.28721693f; // 1 / (e^1.5 - 1)

    static constexpr unsigned Id(unsigned position) { return kTreeParameterCount + position; }
    template <unsigned E>
    static constexpr unsigned ElementId(unsigned index)
    {
        return MemberOffset<E>() + index;
    }

    HarloweProcessor();
    ~HarloweProcessor() override;

    virtual MtsEspClient* GetMtsClient() { return GetMtsEspClient(); }

    void AllocateBuffers(unsigned maxBlockSize, float sampleRate) override;
    void OnReset(bool hard) override;
    bool ProcessBlock(const dsp::ModuleProcessContext& context) override;
    bool ApplyParameters(const dsp::ModuleProcessContext& context) override;

    // Loading state for the processor interface: true while either player is loading.
    bool IsLoading() const;
    void FinishPendingLoads();

    // Set-up thread: logs what the audio thread had to drop since the last report.
    void ReportDroppedEvents();

    // 0 waiting for a loaded layer in each player, 1 apply everything once, 2 done.
    uint32_t GetFirstReadyState() const { return mFirstReady; }
    const dsp::EventList& GetNoteList() const { return mNoteList; }
    uint32_t GetDroppedSustainWords() const { return mDroppedSustainWords.load(std::memory_order_relaxed); }
    uint32_t GetDroppedNoteEvents() const { return mDroppedNoteEvents.load(std::memory_order_relaxed); }
    // The frames of one work buffer (the largest block rounded up to four frames).
    unsigned GetWorkBufferFrames() const { return mBufferFrames; }
    const float* GetWorkBuffer(unsigned k) const { return mBuffers[k]; }

    // The sfz files every processor of this process plays (built at the first construction).
    static const std::string& DirectSoundPath();
    static const std::string& AcousticSoundPath();

    // The note velocity (1-127) a note-on leaves with; release velocities may map to 0.
    uint8_t MapVelocity(uint8_t velocity, bool noteOn);

private:
    void AddInstrumentParameters();
    void SetUpVelocityCurve();
    void BuildNoteList(const dsp::ModuleProcessContext& context);
    void PushSustain(uint8_t value);

    dsp::AlignedFloatVector mWork;
    float* mBuffers[kWorkBufferCount] = {};
    unsigned mBufferFrames = 0;
    // Channel lists handed to the modules (inputs and outputs of every step of the chain).
    float* mDirectOut[2] = {};
    float* mAcousticOut[2] = {};
    const float* mEqIn[1] = {};
    float* mEqOut[1] = {};
    float* mLfoLeftOut[1] = {};
    float* mLfoRightOut[1] = {};
    const float* mAmpIn[3] = {};
    float* mAmpOut[2] = {};
    const float* mRigIn[2] = {};

    dsp::EventList mNoteList;
    float mRightLfoPhase = 0.4485f;
    uint32_t mFirstReady = 0;
    std::atomic<uint32_t> mDroppedSustainWords{0};
    std::atomic<uint32_t> mDroppedNoteEvents{0};
    uint32_t mReportedSustainDrops = 0;
    uint32_t mReportedNoteDrops = 0;
};

} // namespace Quorvel::Processor
