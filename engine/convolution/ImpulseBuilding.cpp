#include "basictools/CLog.h"
#include "engine/convolution/ConvolutionReverb.h"
#include "engine/dsp/Resampler.h"

#include <gsl/gsl>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace Quorvel::dsp
{

const ConvoEngineConfig ConvolutionReverb::kConfigTemplate{
    2048, {{1024, 4, 0}, {4096, 8, 0}, {32768, 8, 1}, {65536, 8, 1}}};

ConvolutionReverb::ConfigFunction ConvolutionReverb::MakeConvoEngineConfig(ConvoEngineConfig configTemplate)
{
    return [configTemplate](std::size_t irLength, unsigned maxBlockSize, float) {
        ConvoEngineConfig config;
        const std::uint64_t L = irLength;
        if (L <= configTemplate.headLength)
        {
            config.headLength = L;
            return config;
        }
        config.headLength = std::max<std::uint64_t>(2ull * maxBlockSize, configTemplate.headLength);
        if (L <= config.headLength)
            return config;
        std::uint64_t covered = config.headLength;
        for (const FDLStage& stage : configTemplate.stages)
        {
            for (std::uint64_t p = 0; p < stage.partitionCount && covered < L; ++p)
            {
                if (p == 0)
                    config.stages.push_back({stage.blockSize, 1, stage.worker});
                else
                    ++config.stages.back().partitionCount;
                covered += stage.blockSize;
            }
            if (covered >= L)
                return config;
        }
        while (!config.stages.empty() && covered < L)
        {
            ++config.stages.back().partitionCount;
            covered += config.stages.back().blockSize;
        }
        return config;
    };
}

bool ConvolutionReverb::LoadImpulseFile(const std::string& name, AlignedFloatVector& left, AlignedFloatVector& right,
                                        float& sampleRate, std::optional<IrDecayData>& decay)
{
    (void)decay;
    SF_INFO info{};
    SNDFILE* file = sf_open(name.c_str(), SFM_READ, &info);
    if (file == nullptr)
    {
        QUORVEL_LOG("audio_engine", 4, "libsndfile error: ", sf_strerror(nullptr), " (", name, ")");
        return false;
    }
    auto closeFile = gsl::finally([file] { sf_close(file); });
    CLog::Instance()->Log("audio_engine", 2, "libsndfile: Opened sample file ", name);
    const sf_count_t frames = std::min<sf_count_t>(info.frames, static_cast<sf_count_t>(info.samplerate) * 100);
    sampleRate = static_cast<float>(info.samplerate);
    if (info.channels == 2)
    {
        left.assign(static_cast<std::size_t>(frames), 0.0f);
        right.assign(static_cast<std::size_t>(frames), 0.0f);
        float chunk[512 * 2];
        sf_count_t done = 0;
        while (done < frames)
        {
            const sf_count_t got = sf_readf_float(file, chunk, std::min<sf_count_t>(512, frames - done));
            if (got <= 0)
                break;
            for (sf_count_t i = 0; i < got; ++i)
            {
                left[static_cast<std::size_t>(done + i)] = chunk[2 * i];
                right[static_cast<std::size_t>(done + i)] = chunk[2 * i + 1];
            }
            done += got;
        }
        return done == frames;
    }
    if (info.channels == 1)
    {
        left.assign(static_cast<std::size_t>(frames), 0.0f);
        return sf_readf_float(file, left.data(), frames) == frames;
    }
    return false;
}

unsigned ConvolutionReverb::DecimationFactorFor(float sampleRate, unsigned maxBlockSize) const
{
    unsigned factor = 0;
    const float ceiling = mDecimationCeiling.load();
    if (mDecimationAllowed.load() && sampleRate > ceiling)
    {
        const auto s = static_cast<long long>(sampleRate);
        if (s % 2 == 0 && sampleRate * 0.5f <= ceiling)
            factor = 2;
        else if (s % 4 == 0 && sampleRate * 0.25f <= ceiling)
            factor = 4;
        else if (s % 6 == 0 && sampleRate / 6.0f <= ceiling)
            factor = 6;
        else if (s % 8 == 0 && sampleRate * 0.125f <= ceiling)
            factor = 8;
        if (factor != 0 && maxBlockSize % (4 * factor) != 0)
            factor = 0;
    }
    return factor;
}

AlignedFloatVector ConvolutionReverb::ResampleChannel(Resampler& resampler, const AlignedFloatVector& channel,
                                                      double ratio)
{
    const std::size_t length = static_cast<std::size_t>(ratio * static_cast<double>(channel.size()));
    AlignedFloatVector resampled(std::max<std::size_t>(length, 1), 0.0f);
    if (length == 0)
        resampled[0] = channel[0];
    else if (resampler.BeginImpulseResponse(ratio))
    {
        const std::vector<float> converted = resampler.ProcessChannel(channel.data(), channel.size());
        std::copy_n(converted.begin(), std::min(converted.size(), length), resampled.begin());
    }
    return resampled;
}

void ConvolutionReverb::BuildEngine(ImpulseName name, bool force, float sampleRate, SwapEngineParams params,
                                    bool crossfade)
{
    std::lock_guard<std::mutex> lock(mBuildMutex);
    const bool changed = !(params == mLastBuilt);
    if (changed)
        mLastBuilt = params;
    if (name.empty() || name.front() == '\0')
        return;
    const std::filesystem::path path(std::string(name.begin(), name.end()));
    const float moduleRate = mRate.load();
    // Queued before a change of sample rate: the prepare for the new rate builds again.
    if (sampleRate != moduleRate)
        return;
    if (mCurrentName && *mCurrentName == path && !changed && !force)
        return;
    mCurrentName = path;

    AlignedFloatVector left, right;
    float irRate = 0.0f;
    std::optional<IrDecayData> decayData;
    const std::string pathText = path.string();
    if (!mLoader || !mLoader(pathText, left, right, irRate, decayData) || left.empty())
    {
        CLog::Instance()->Log("audio_engine", 3, "Impulse not loaded, the previous one keeps playing: ", pathText);
        return;
    }
    if (!right.empty() && right.size() != left.size())
        right.resize(left.size(), 0.0f);

    if (params.lengthFactor != 1.0f)
    {
        const std::size_t length = std::max<std::size_t>(
            1, static_cast<std::size_t>(static_cast<double>(left.size()) * std::max(params.lengthFactor, 0.0f)));
        left.resize(length, 0.0f);
        if (!right.empty())
            right.resize(length, 0.0f);
    }

    if (decayData && params.decay != 1.0f && irRate > 0.0f)
    {
        const float newRate =
            params.decay <= 0.0f ? 20000.0f : std::min(decayData->rateDbPerSecond / params.decay, 20000.0f);
        const double k = (newRate - decayData->rateDbPerSecond) * -0.115129255;
        const std::size_t start = static_cast<std::size_t>(irRate * decayData->startSeconds);
        const std::size_t longest = std::max(left.size(), right.size());
        for (std::size_t i = 0; start + i < longest; ++i)
        {
            const float g = static_cast<float>(std::exp(static_cast<double>(i) * k / irRate));
            if (start + i < left.size())
                left[start + i] *= g;
            if (start + i < right.size())
                right[start + i] *= g;
        }
    }

    const unsigned maxBlock = mMaxBlock.load();
    const unsigned factor = DecimationFactorFor(sampleRate, maxBlock);
    mDecimationFactor.store(factor);
    const unsigned f = factor == 0 ? 1 : factor;
    const float engineRate = sampleRate / static_cast<float>(f);

    const double ratio = static_cast<double>(params.stretch) * sampleRate / (static_cast<double>(irRate) * f);
    if (irRate > 0.0f && ratio != 1.0)
    {
        // Opened for this build only: a converter holds some 10 MB of filter tables, too much to
        // keep in every reverb of every instance between builds.
        Resampler resampler;
        for (AlignedFloatVector* channel : {&left, &right})
            if (!channel->empty())
                *channel = ResampleChannel(resampler, *channel, ratio);
    }
    if (right.empty())
        right = left;

    const float gain = std::exp2(params.irGainDb * 0.1660964f) / static_cast<float>(irRate > 0.0f ? ratio : 1.0);
    for (AlignedFloatVector* channel : {&left, &right})
        for (float& x : *channel)
            x *= gain;

    if (!decayData && params.decay != 1.0f)
    {
        const double k = (5.0 * params.decay - 5.0) / engineRate;
        for (AlignedFloatVector* channel : {&left, &right})
            for (std::size_t i = 0; i < channel->size(); ++i)
                (*channel)[i] *= static_cast<float>(std::exp(static_cast<double>(i) * k));
    }

    const unsigned engineBlock = maxBlock / f;
    ConvoEngineConfig config = mConfigFunction(left.size(), maxBlock, sampleRate);
    // The engine keeps its own copies; sizes above what a span can address are a programming error.
    (void)gsl::narrow<std::ptrdiff_t>(left.size());
    auto convolver = std::make_shared<Convolver>(std::move(config), std::move(left), std::move(right));
    convolver->builtForRate = sampleRate;
    if (factor != 0)
    {
        convolver->leftResampler = std::make_unique<Oversampler>(factor, Oversampler::kIir, engineBlock);
        convolver->rightResampler = std::make_unique<Oversampler>(factor, Oversampler::kIir, engineBlock);
    }
    mResources.AddResource(convolver);
    convolver->engine.Prepare(engineBlock, engineRate);
    convolver->engine.Reset(true);
    convolver->engine.SetParamsChanged(true);
    mResources.AudioQueue().Enqueue(this, &ConvolutionReverb::SwapConvolver, convolver, crossfade);
}

} // namespace Quorvel::dsp
