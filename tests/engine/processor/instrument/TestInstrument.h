#pragma once

// A small instrument for the processor tests and benchmark: a sine voice through the tone
// control, the output amplifier and the stereo tremolo of the real instrument, plus an idle
// sample player (its loader thread proves that Terminate and deletion stop module threads).

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/processor/EventList.h"
#include "engine/processor/HarloweEQ.h"
#include "engine/processor/HarloweOutputAmp.h"
#include "engine/processor/SimpleSFZPlayer.h"
#include "engine/processor/SynthProcessor.h"
#include "engine/processor/TableLFOSimple.h"
#include "engine/processor/TremoloLfo.h"

#include <cmath>
#include <vector>

namespace Quorvel::test {

// Plays the latest note as a sine at its equal-tempered pitch (A4 = "Tuning" Hz); a note-off of
// that note, all-notes-off and all-sound-off stop it. Events act at the start of the block.
class SineVoice : public dsp::UnitModule
{
public:
    static constexpr unsigned NumParams = 1;

    explicit SineVoice(std::string name) : UnitModule(std::move(name), 0, 1, MakeParameters()) {}

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override
    {
        (void)maxBlockSize;
        mSampleRate = sampleRate;
    }
    void Reset(bool hard) override
    {
        (void)hard;
        mNote = -1;
        mPhase = 0.0;
    }
    bool UpdateParameters(const dsp::ModuleProcessContext& context) override
    {
        (void)context;
        return true;
    }
    bool Process(const dsp::ModuleProcessContext& context) override
    {
        if (context.mEventsIn != nullptr)
            for (uint32_t i = 0; i < context.mEventsIn->mCount; ++i)
                Handle(context.mEventsIn->mEntries[i]);
        float* out = context.mOutputs[0];
        if (mNote < 0)
        {
            std::fill(out, out + context.mFrameCount, 0.0f);
            return true;
        }
        const double frequency = GetParameterValue(0) * std::exp2((mNote - 69) / 12.0);
        const double step = frequency / mSampleRate;
        for (uint32_t i = 0; i < context.mFrameCount; ++i)
        {
            out[i] = static_cast<float>(mLevel * std::sin(2.0 * M_PI * mPhase));
            mPhase += step;
            mPhase -= std::floor(mPhase);
        }
        return true;
    }

private:
    static std::vector<dsp::ModuleParam> MakeParameters()
    {
        std::vector<dsp::ModuleParam> p;
        p.push_back(dsp::ModuleParam::WithMapping("Tuning", 1, false, 400.0f, 480.0f, 1.0f, 0.5f));
        p[0].SetPlainValue(440.0f);
        return p;
    }

    void Handle(const dsp::EventEntry& entry)
    {
        if (entry.mKind != dsp::EventList::kMidiKind)
            return;
        const uint8_t status = entry.mPayload[0] & 0xF0;
        const uint8_t d1 = entry.mPayload[1];
        const uint8_t d2 = entry.mPayload[2];
        if (status == 0x90 && d2 > 0)
        {
            mNote = d1;
            mLevel = d2 / 127.0;
        }
        else if ((status == 0x80 || status == 0x90) && d1 == mNote)
            mNote = -1;
        else if (status == 0xB0 && (d1 == 120 || d1 == 123))
            mNote = -1;
    }

    double mSampleRate = 44100.0;
    double mPhase = 0.0;
    double mLevel = 0.0;
    int mNote = -1;
};

class TestInstrument : public Processor::SynthProcessor<64, 10, true, SineVoice, dsp::HarloweEQ, dsp::HarloweOutputAmp,
                                                        dsp::TableLFOSimple, dsp::TableLFOSimple, engine::SimpleSFZPlayer>
{
public:
    using Base = Processor::SynthProcessor<64, 10, true, SineVoice, dsp::HarloweEQ, dsp::HarloweOutputAmp,
                                           dsp::TableLFOSimple, dsp::TableLFOSimple, engine::SimpleSFZPlayer>;
    // Processor parameters after the shared host ones.
    enum InstrumentParameter : unsigned
    {
        kDirectOutVolume = kHostParameterCount,
        kTremoloOnOff,
        kTremoloDepth,
        kTremoloSpeedSynced,
        kTremoloSpeedUnsynced,
        kTremoloSync,
        kGlobalTuning,
    };
    static constexpr unsigned kSine = MemberOffset<0>();
    static constexpr unsigned kEq = MemberOffset<1>();
    static constexpr unsigned kAmp = MemberOffset<2>();
    static constexpr unsigned kLfoLeft = MemberOffset<3>();
    static constexpr unsigned kLfoRight = MemberOffset<4>();
    static constexpr float kRightPhase = 0.4485f;

    static constexpr unsigned Id(InstrumentParameter p) { return kTreeParameterCount + p; }

    TestInstrument() : Base("Sine", "HarloweEQ", "HarloweOutAmp", "LFO_L", "LFO_R", dsp::MemberArgs("SFZ_Idle", 8))
    {
        using dsp::ModuleParam;
        AddProcessorParameter(ModuleParam("DirectOutVolume"));
        AddProcessorParameter(ModuleParam::Stepped("TremoloOnOff", 2, 0.0f, 1.0f));
        AddProcessorParameter(ModuleParam("TremoloDepth"));
        AddProcessorParameter(ModuleParam("Tremolo Speed Synced"));
        AddProcessorParameter(ModuleParam::WithMapping("Tremolo Speed Unsynced", 4, false, dsp::kTremoloRateMin,
                                                       dsp::kTremoloRateMax, dsp::kTremoloRateShape, 0.5f));
        AddProcessorParameter(ModuleParam::Stepped("Tremolo Sync", 2, 0.0f, 1.0f));
        AddProcessorParameter(ModuleParam::WithMapping("GlobalTuning", 1, false, 400.0f, 480.0f, 1.0f, 0.5f));
        AddProcessorForward(kDirectOutVolume, kAmp + dsp::HarloweOutputAmp::kVolume);
        AddProcessorForward(kTremoloOnOff, kAmp + dsp::HarloweOutputAmp::kTremoloOnOff);
        AddProcessorForward(kTremoloDepth, kAmp + dsp::HarloweOutputAmp::kTremoloDepth);
        for (unsigned lfo : {kLfoLeft, kLfoRight})
        {
            AddProcessorForward(kTremoloSpeedSynced, lfo + dsp::IGenerator::kRateSynced);
            AddProcessorForward(kTremoloSpeedUnsynced, lfo + dsp::IGenerator::kRateUnSynced);
            AddProcessorForward(kTremoloSync, lfo + dsp::IGenerator::kMidiSync);
        }
        AddProcessorForward(kGlobalTuning, kSine);
        dsp::SetUpTremoloLfo(Member<3>(), 0.0f);
        dsp::SetUpTremoloLfo(Member<4>(), kRightPhase);
    }

    bool IsLoading() const { return Member<5>().IsLoading(); }
    void FinishPendingLoads() { Member<5>().SubmitPendingLoad(); }

    void AllocateBuffers(unsigned maxBlockSize, float sampleRate) override
    {
        (void)sampleRate;
        mStride = ((maxBlockSize + 3) & ~3u) + 4;
        mWork.assign(4 * mStride + 4, 0.0f);
        for (unsigned k = 0; k < 4; ++k)
        {
            mChannels[k] = mWork.data() + 4 + k * mStride;
            mChannels[k][-1] = 1.0f; // connected
        }
    }
    void OnReset(bool hard) override { (void)hard; }
    bool ApplyParameters(const dsp::ModuleProcessContext& context) override
    {
        (void)context;
        return true;
    }

    bool ProcessBlock(const dsp::ModuleProcessContext& context) override
    {
        float* const sine = mChannels[0];
        float* const eq = mChannels[1];
        float* const left = mChannels[2];
        float* const right = mChannels[3];

        dsp::ModuleProcessContext c = context;
        c.mInputCount = 0;
        c.mInputs = nullptr;
        c.mOutputCount = 1;
        float* sineOut[] = {sine};
        c.mOutputs = sineOut;
        dsp::RunModuleBlock(Member<0>(), c);

        const float* eqIn[] = {sine};
        float* eqOut[] = {eq};
        c.mInputs = eqIn;
        c.mInputCount = 1;
        c.mOutputs = eqOut;
        dsp::RunModuleBlock(Member<1>(), c);

        c.mInputs = nullptr;
        c.mInputCount = 0;
        float* leftOut[] = {left};
        c.mOutputs = leftOut;
        dsp::RunModuleBlock(Member<3>(), c);
        float* rightOut[] = {right};
        c.mOutputs = rightOut;
        dsp::RunModuleBlock(Member<4>(), c);

        const float* ampIn[] = {eq, left, right};
        c.mInputs = ampIn;
        c.mInputCount = 3;
        c.mOutputs = context.mOutputs;
        c.mOutputCount = context.mOutputCount;
        dsp::RunModuleBlock(Member<2>(), c);
        return true;
    }

private:
    dsp::AlignedFloatVector mWork;
    float* mChannels[4] = {};
    unsigned mStride = 0;
};

} // namespace Quorvel::test
