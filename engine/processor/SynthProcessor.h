#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/ModuleContainer.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/processor/DigitalPPMN.h"
#include "engine/processor/MtsEspClient.h"
#include "engine/processor/ProcessorInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Quorvel::Processor {

namespace details {

// Builds the instrument's module container (no name, no inputs, stereo out) with the host and
// system parameters every instrument shares as its first processor parameters, and lets the
// instrument append its own during construction.
template <unsigned kOutputParameters, unsigned kOutputData, bool kFlag, class... Modules>
class ConstructionHelper : public dsp::ModuleContainer<Modules...>
{
public:
    using Container = dsp::ModuleContainer<Modules...>;

    // Positions in the processor parameter list (ids follow the module tree's parameters).
    enum HostParameter : unsigned
    {
        kPitchBend = 0,
        kModWheel = 1,
        kSustain = 2,
        kAllNotesOff = 3,
        kAfterTouch = 4,
        kPanic = 5,
        kPresetLoading = 6,
        kGuiVisible = 7,
        kMasterVolume = 8,
        kMpeEnabled = 9,
        kMpePitchRange = 10,
        kMpeSlideMode = 11,
        kMpeGlobalBrightness = 12,
        kMtsHasMaster = 13,
        kMtsRetuningMode = 14,
        kVuLevelLeft = 15,
        kVuLevelRight = 16,
        kHostParameterCount = 17
    };

    static constexpr unsigned kTreeParameterCount = Container::kMemberParamCount;

    template <class... MemberArgTypes>
    explicit ConstructionHelper(MemberArgTypes&&... memberArgs)
        : Container(std::string(), 0, 2, MakeHostParameters(), std::forward<MemberArgTypes>(memberArgs)...)
    {
        // The master volume starts at 0 dB, not at the bottom of its range.
        this->GetAdditionalParam(kMasterVolume).SetPlainValue(0.0f);
        this->GetAdditionalParam(kMasterVolume).GetNormalizedValue();
    }

    // Construction only: appends a record (with an empty forwarding list) to the processor
    // parameters.
    void AddProcessorParameter(dsp::ModuleParam record) { this->AddAdditionalParameter(std::move(record)); }
    // Construction only: the processor parameter at `position` also sets flat id `target`.
    void AddProcessorForward(unsigned position, uint32_t target) { this->AddForwardTarget(position, target); }

    static std::vector<dsp::ModuleParam> MakeHostParameters()
    {
        using dsp::ModuleParam;
        std::vector<ModuleParam> p;
        p.reserve(kHostParameterCount);
        p.push_back(ModuleParam::WithMapping("VST3_PitchBend", 1, false, -1.0f, 1.0f, 1.0f, 0.5f));
        p.emplace_back("VST3_CtrlModWheel");
        p.emplace_back("VST3_CtrlSustainOnOff");
        p.emplace_back("VST3_CtrlAllNotesOff");
        p.emplace_back("VST3_AfterTouch");
        p.push_back(ModuleParam::Stepped("Panic", 2, 0.0f, 1.0f));
        p.push_back(ModuleParam::Stepped("PresetLoading", 2, 0.0f, 1.0f));
        p.emplace_back("GUI Visible");
        p.push_back(ModuleParam::WithMapping("Synth_Master_Volume", 4, false, -60.0f, 0.0f, -3.0f, 0.5f));
        p.push_back(ModuleParam::Stepped("MPE_Enabled", 2, 0.0f, 1.0f));
        p.push_back(ModuleParam::WithMapping("MPE_PitchRange", 1, false, 2.0f, 96.0f, 1.0f, 0.5f));
        p.push_back(ModuleParam::Stepped("MPE_SlideMode", 3, 0.0f, 1.0f));
        p.emplace_back("MPE_GlobalBrightness");
        p.push_back(ModuleParam::Stepped("MTS_HasMaster", 2, 0.0f, 1.0f));
        p.push_back(ModuleParam::Stepped("MTS_Retuning_Mode", 2, 0.0f, 1.0f));
        p.emplace_back("VU_LevelLeft");
        p.emplace_back("VU_LevelRight");
        return p;
    }
};

} // namespace details

// Outgoing records an instrument may hand to the caller; fixed capacity, filled on the audio
// thread without allocating.
template <class Record, unsigned kCapacity>
struct OutgoingList
{
    uint64_t mCount = 0;
    Record mRecords[kCapacity] = {};

    bool Push(const Record& record)
    {
        if (mCount >= kCapacity)
            return false;
        mRecords[mCount++] = record;
        return true;
    }
    // Hands the list out and empties it; the records stay valid until the list is written again.
    bool Take(Record** list, uint32_t* count)
    {
        const auto n = static_cast<uint32_t>(mCount);
        if (list != nullptr)
            *list = n > 0 ? mRecords : nullptr;
        if (count != nullptr)
            *count = n;
        mCount = 0;
        return n > 0;
    }
};

// Turns a fixed list of modules into an instrument: a module container whose processor
// parameters start with the shared host and system records, plus a smoothed master gain on the
// stereo output, a level meter published as two parameters, "Panic" and preset-load handling,
// the MTS-ESP presence flag and the outgoing record lists. What happens inside a block is the
// instrument's: the four abstract hooks.
template <unsigned kOutputParameters, unsigned kOutputData, bool kFlag, class... Modules>
class SynthProcessor : public details::ConstructionHelper<kOutputParameters, kOutputData, kFlag, Modules...>
{
    using Helper = details::ConstructionHelper<kOutputParameters, kOutputData, kFlag, Modules...>;

public:
    using Helper::kTreeParameterCount;
    static constexpr unsigned kPanicId = kTreeParameterCount + Helper::kPanic;
    static constexpr unsigned kPresetLoadingId = kTreeParameterCount + Helper::kPresetLoading;
    static constexpr unsigned kAllNotesOffId = kTreeParameterCount + Helper::kAllNotesOff;
    static constexpr unsigned kMasterVolumeId = kTreeParameterCount + Helper::kMasterVolume;
    static constexpr unsigned kVuLevelLeftId = kTreeParameterCount + Helper::kVuLevelLeft;
    static constexpr unsigned kVuLevelRightId = kTreeParameterCount + Helper::kVuLevelRight;
    static constexpr unsigned kMtsHasMasterId = kTreeParameterCount + Helper::kMtsHasMaster;

    template <class... MemberArgTypes>
    explicit SynthProcessor(MemberArgTypes&&... memberArgs)
        : Helper(std::forward<MemberArgTypes>(memberArgs)...), mMts(std::make_unique<MtsEspClient>())
    {
        mGain.mTime = 0.005;
        mGain.mSamplesPerTick = 1;
        mGain.mEpsilon = 1e-12;
    }

    ~SynthProcessor() override = default;

    bool SetParameterNormalized(unsigned id, float value) override
    {
        Helper::SetParameterNormalized(id, value);
        if (id == kPanicId && value >= 0.5f)
        {
            this->ResetModule(true);
            OnPanic();
            return true;
        }
        if (id == kPresetLoadingId)
        {
            mPresetLoading = this->GetAdditionalParam(Helper::kPresetLoading).GetNormalizedValue() >= 0.5f;
            if (!mPresetLoading)
            {
                this->ResetModule(false);
                mFirstLoadDone = true;
            }
            OnPresetLoading(mPresetLoading);
        }
        return true;
    }

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override
    {
        mGain.mSampleRate = sampleRate;
        mGain.mSamplesPerTick = 1;
        mGain.UpdateCoefficients();
        const std::size_t size = maxBlockSize == 0 ? 0 : ((maxBlockSize - 1) & ~3u) + 4;
        const bool shrinks = size < mGainBuffer.size();
        mGainBuffer.resize(size);
        if (shrinks)
            mGainBuffer.shrink_to_fit();
        mMeter.Init(maxBlockSize, sampleRate);
        AllocateBuffers(maxBlockSize, sampleRate);
    }

    void Reset(bool hard) override
    {
        const double g = MasterGain();
        mGain.mTarget = g;
        mGain.mCurrent = g;
        mMeter.Reset(hard);
        mMeter.SetFirstBlock(true);
        if (hard)
            mMeter.SetParamsChanged(true);
        OnReset(hard);
    }

    bool UpdateParameters(const dsp::ModuleProcessContext& context) override
    {
        if (this->IsAdditionalParamChanged(Helper::kGuiVisible))
            mGuiVisible = this->GetAdditionalParam(Helper::kGuiVisible).GetNormalizedValue() >= 0.5f;
        if (this->IsAdditionalParamChanged(Helper::kMasterVolume))
        {
            const double g = MasterGain();
            if (g != mGain.mTarget)
            {
                mGain.mTarget = g;
                mGain.mEpsilon = std::max(g * 1e-12, 1e-20);
            }
        }
        if (mMts)
            this->GetAdditionalParam(Helper::kMtsHasMaster).SetNormalizedValue(mMts->HasMaster() ? 1.0f : 0.0f);
        return ApplyParameters(context);
    }

    bool Process(const dsp::ModuleProcessContext& context) override
    {
        const bool result = ProcessBlock(context);
        ApplyMasterGain(context);
        if (context.mOffline != 1 && !mPresetLoading && mFirstLoadDone && mGuiVisible)
            RunMeter(context);
        return result;
    }

    // Hooks of the concrete instrument.
    virtual void AllocateBuffers(unsigned maxBlockSize, float sampleRate) = 0;
    virtual void OnReset(bool hard) = 0;
    virtual bool ProcessBlock(const dsp::ModuleProcessContext& context) = 0;
    virtual bool ApplyParameters(const dsp::ModuleProcessContext& context) = 0;
    virtual void OnPanic() {}
    virtual void OnPresetLoading(bool loading) { (void)loading; }
    virtual int32_t ReservedHookA() { return 0; }
    virtual void ReservedTextHook(uint32_t id, uint32_t size, char* text)
    {
        (void)id;
        if (size != 0 && text != nullptr)
            text[0] = '\0';
    }
    virtual int32_t ReservedHookB() { return 0; }
    // The data a parameter carries (byte count and pointer); no parameter carries data unless an
    // instrument says so.
    virtual std::pair<uint64_t, const void*> GetDataParameter(uint32_t id)
    {
        (void)id;
        return {0, nullptr};
    }

    bool TakeOutputParameters(ParameterPacket** list, uint32_t* count) { return mOutputParameters.Take(list, count); }
    bool TakeOutputData(DataPacket** list, uint32_t* count) { return mOutputData.Take(list, count); }

    MtsEspClient* GetMtsEspClient() const { return mMts.get(); }
    bool IsPresetLoading() const { return mPresetLoading; }
    bool IsFirstLoadDone() const { return mFirstLoadDone; }
    bool IsGuiVisible() const { return mGuiVisible; }
    double GetCurrentGain() const { return mGain.mCurrent; }
    double GetTargetGain() const { return mGain.mTarget; }

protected:
    OutgoingList<ParameterPacket, kOutputParameters> mOutputParameters;
    OutgoingList<DataPacket, kOutputData> mOutputData;

private:
    // 10^(dB / 20) in single precision, as the gain stage has always computed it.
    double MasterGain()
    {
        const float db = this->GetAdditionalParam(Helper::kMasterVolume).GetPlainValue();
        return static_cast<double>(std::exp2(db * 0.166096404f));
    }

    void ApplyMasterGain(const dsp::ModuleProcessContext& context)
    {
        float* channels[2] = {};
        unsigned count = 0;
        for (unsigned c = 0; c < 2 && c < context.mOutputCount; ++c)
            if (context.mOutputs != nullptr && context.mOutputs[c] != nullptr)
                channels[count++] = context.mOutputs[c];
        const unsigned frames = context.mFrameCount;

        if (mGain.mCurrent == mGain.mTarget)
        {
            const auto g = static_cast<float>(mGain.mCurrent);
            if (g == 1.0f)
                return;
            for (unsigned c = 0; c < count; ++c)
            {
                float* x = channels[c];
                if (g == 0.0f)
                    std::fill(x, x + frames, 0.0f);
                else
                    for (unsigned i = 0; i < frames; ++i)
                        x[i] *= g;
            }
            return;
        }

        // Ramp in closed form: frame j has gain t + d e^(j+1), exactly t once that step is below
        // the smoother's snap limit, so the ramp matches a per-frame smoother and still ends on
        // the target.
        const double e = mGain.mA;
        const double t = mGain.mTarget;
        const double limit = mGain.mEpsilon * e * mGain.mInvOneMinusA;
        const double e4 = mGain.mA4;
        double d[4] = {(mGain.mCurrent - t) * e, 0.0, 0.0, 0.0};
        d[1] = d[0] * e;
        d[2] = d[1] * e;
        d[3] = d[2] * e;
        double last = mGain.mCurrent;
        const unsigned chunk = static_cast<unsigned>(mGainBuffer.size()) & ~3u;
        if (chunk == 0)
            return;
        for (unsigned start = 0; start < frames; start += chunk)
        {
            const unsigned n = std::min(chunk, frames - start);
            float* gains = mGainBuffer.data();
            for (unsigned j = 0; j < n; j += 4)
            {
                for (unsigned k = 0; k < 4; ++k)
                {
                    const double g = std::fabs(d[k]) < limit ? t : t + d[k];
                    gains[j + k] = static_cast<float>(g);
                    if (j + k < n)
                        last = g;
                    d[k] *= e4;
                }
            }
            for (unsigned c = 0; c < count; ++c)
            {
                float* x = channels[c] + start;
                for (unsigned i = 0; i < n; ++i)
                    x[i] *= gains[i];
            }
        }
        mGain.mCurrent = last;
    }

    void RunMeter(const dsp::ModuleProcessContext& context)
    {
        dsp::ModuleProcessContext meterContext = context;
        meterContext.mInputs = context.mOutputs;
        meterContext.mInputCount = context.mOutputCount;
        meterContext.mOutputs = nullptr;
        meterContext.mOutputCount = 0;
        dsp::RunModuleBlock(mMeter, meterContext);
        this->GetAdditionalParam(Helper::kVuLevelLeft).SetNormalizedValue(mMeter.GetParameterNormalized(0));
        this->GetAdditionalParam(Helper::kVuLevelRight).SetNormalizedValue(mMeter.GetParameterNormalized(1));
    }

    std::unique_ptr<MtsEspClient> mMts;
    bool mFirstLoadDone = false;
    bool mPresetLoading = false;
    bool mGuiVisible = false;
    dsp::SmootherLPF mGain;
    dsp::AlignedFloatVector mGainBuffer;
    dsp::DigitalPPMN<2> mMeter;
};

} // namespace Quorvel::Processor
