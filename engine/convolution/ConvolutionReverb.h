#pragma once

#include "engine/convolution/ConvoEngineConfig.h"
#include "engine/convolution/ConvolutionEngine.h"
#include "engine/convolution/ResourceManager.h"
#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/DelayLineBase.h"
#include "engine/dsp/Oversampler.h"
#include "engine/dsp/SmootherLPF.h"
#include "engine/dsp/SmootherSRL.h"
#include "engine/dsp/UnitModule.h"

#include <boost/container/static_vector.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Quorvel::dsp
{
class Resampler;

// Stereo convolution reverb: convolves a pre-delayed copy of its input with an impulse response
// and mixes it with the dry input at equal power. Impulses are loaded, reshaped, resampled and
// built into engines on its "Resource worker" thread; engines reach the audio thread through a
// command queue and are swapped at once or crossfaded. Above 48 kHz the engine runs decimated.
// Offline (a render faster than real time), a block waits for the builds posted before it and
// swaps their engines in at once: a render hears the same engine at the same block whatever the
// machine's load, and never a reverb still waiting for its impulse.
class ConvolutionReverb : public UnitModule
{
public:
    enum Param : unsigned
    {
        kWet,
        kIRGain,
        kPreDelayMs,
        kDecay,
        kStretch,
        kLengthFactor,
        kEngineCrossfadeDuration,
        kImpulseUpdateBehaviour,
        kImpulseUpdatePollingTime,
        kImpulseFadeBehaviour,
        kParamCount
    };

    // The values an engine is built with: IRGain (dB), Decay, Stretch, LengthFactor.
    struct SwapEngineParams
    {
        float irGainDb = 0.0f;
        float decay = 1.0f;
        float stretch = 1.0f;
        float lengthFactor = 1.0f;
        bool operator==(const SwapEngineParams&) const = default;
    };

    // Decay of an impulse's tail (dB per second) and the time (s) at which that decay starts.
    struct IrDecayData
    {
        float rateDbPerSecond = 0.0f;
        float startSeconds = 0.0f;
    };

    static constexpr unsigned NumParams = kParamCount;
    using ConvoEngineConfig = dsp::ConvoEngineConfig;
    using ImpulseName = boost::container::static_vector<char, 256>;
    using Loader = std::function<bool(const std::string& name, AlignedFloatVector& left, AlignedFloatVector& right,
                                      float& sampleRate, std::optional<IrDecayData>& decay)>;
    using ConfigFunction =
        std::function<ConvoEngineConfig(std::size_t irLength, unsigned maxBlockSize, float sampleRate)>;

    // An engine with its decimating and interpolating filters (absent at the full rate).
    struct Convolver
    {
        Convolver(ConvoEngineConfig config, simd::aligned_vector<float> left, simd::aligned_vector<float> right);
        ConvolutionEngine engine;
        std::unique_ptr<Oversampler> leftResampler;
        std::unique_ptr<Oversampler> rightResampler;
        float builtForRate = 0.0f; // engines built for another rate are never swapped in
    };

    static const ConvoEngineConfig kConfigTemplate;
    static ConfigFunction MakeConvoEngineConfig(ConvoEngineConfig configTemplate);

    explicit ConvolutionReverb(std::string name);
    ~ConvolutionReverb() override;

    void Terminate() override;
    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext& context) override;

    // Stores the name and the current shaping values and, with a sample rate, posts a build.
    // A name longer than 256 characters throws boost::container::bad_alloc, changing nothing.
    void RequestImpulse(const char* name, std::size_t length, bool force, bool crossfade, float sampleRate);
    void BuildEngine(ImpulseName name, bool force, float sampleRate, SwapEngineParams params, bool crossfade);
    void SwapConvolver(std::shared_ptr<Convolver> convolver, bool crossfade);
    // The default loader: an audio file through libsndfile, at most 100 s, mono or stereo.
    bool LoadImpulseFile(const std::string& name, AlignedFloatVector& left, AlignedFloatVector& right,
                         float& sampleRate, std::optional<IrDecayData>& decay);

    // The longest pre-delay the owner will ask for (1000 ms unless set), for the lines the next
    // SetSampleRate sizes: each holds that much of the input, written through as it plays.
    void SetLongestPreDelay(float milliseconds) { mLongestPreDelayMs = std::max(milliseconds, 0.0f); }

    // The factor by which an engine built for this rate and block size runs decimated (0: none).
    unsigned DecimationFactorFor(float sampleRate, unsigned maxBlockSize) const;
    // A non-empty channel of an impulse converted by `ratio` (output rate / input rate), as a
    // build converts it: trunc(ratio x size) samples, at least one.
    static AlignedFloatVector ResampleChannel(Resampler& resampler, const AlignedFloatVector& channel, double ratio);

    void SetDecimationAllowed(bool allowed) { mDecimationAllowed.store(allowed); }
    void SetDecimationCeiling(float rate) { mDecimationCeiling.store(rate); }
    unsigned DecimationFactor() const { return mDecimationFactor.load(); }

    // For owners and tests: the engine heard now, the one fading in, the waiting one.
    const Convolver* Current() const { return mCurrent.get(); }
    const Convolver* Next() const { return mNext.get(); }
    const Convolver* Pending() const { return mPending.get(); }
    float FadeValue() const { return mFade.mCurrent; }

    Loader mLoader;
    ConfigFunction mConfigFunction;

private:
    void RunConvolver(Convolver& convolver, const ModuleProcessContext& context, unsigned mode, float* wetL,
                      float* wetR, std::uint32_t engineFrames, bool& inputDecimated);
    void DrainAudioQueue();
    // Posts a build to the worker and counts it until it has run.
    void PostBuild(ImpulseName name, bool force, float sampleRate, SwapEngineParams params, bool crossfade);
    void RunPostedBuild(ImpulseName name, bool force, float sampleRate, SwapEngineParams params, bool crossfade);
    // Offline only: waits until every posted build has run (or the worker has stopped).
    void WaitForPostedBuilds();
    float* Scratch(unsigned index) { return mScratch.data() + static_cast<std::size_t>(index) * mScratchFrames; }

    std::shared_ptr<Convolver> mCurrent;
    std::shared_ptr<Convolver> mNext;
    std::shared_ptr<Convolver> mPending;
    ImpulseName mRequestedName;
    std::optional<std::filesystem::path> mCurrentName;
    SwapEngineParams mLastBuilt;
    SwapEngineParams mStored;
    std::mutex mBuildMutex;
    std::atomic<bool> mDecimationAllowed{true};
    std::atomic<float> mDecimationCeiling{48000.0f};
    std::atomic<unsigned> mDecimationFactor{0};
    std::atomic<float> mRate{0.0f};
    std::atomic<int> mPostedBuilds{0};
    std::atomic<unsigned> mMaxBlock{0};
    DelayLineBase<float> mPreDelay[2];
    float mLongestPreDelayMs = 1000.0f;
    SmootherLPF mPreDelaySmoother;
    SmootherSRL mFade;
    SmootherLPF mDryGain;
    SmootherLPF mWetGain;
    bool mDirty = false;
    bool mPlayed = false; // a block was processed since the last prepare
    std::uint64_t mElapsed = 0;
    std::uint64_t mPollInterval = 0;
    AlignedFloatVector mScratch;
    std::size_t mScratchFrames = 0;
    // Last: its worker runs BuildEngine, which uses every member above.
    ResourceManager<328, 10> mResources;
};

} // namespace Quorvel::dsp
