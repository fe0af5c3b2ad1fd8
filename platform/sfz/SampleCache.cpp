#include "platform/sfz/SampleCache.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace Quorvel::sfz {

SampleCache& SampleCache::Instance()
{
    // Never destroyed: instruments released by static destructors of other objects at exit
    // must still find the cache alive.
    static SampleCache* instance = new SampleCache();
    return *instance;
}

std::string SampleCache::KeyOf(const std::string& path)
{
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

std::shared_ptr<const SampleData> SampleCache::Find(const std::string& key)
{
    std::lock_guard lock(mMutex);
    auto it = mEntries.find(key);
    if (it == mEntries.end())
        return nullptr;
    auto data = it->second.lock();
    if (!data)
        mEntries.erase(it);
    return data;
}

std::shared_ptr<const SampleData> SampleCache::Insert(const std::string& key, std::shared_ptr<const SampleData> data)
{
    std::lock_guard lock(mMutex);
    for (auto it = mEntries.begin(); it != mEntries.end();)
        it = it->second.expired() ? mEntries.erase(it) : std::next(it);
    auto& slot = mEntries[key];
    if (auto existing = slot.lock())
        return existing;
    slot = data;
    return data;
}

std::size_t SampleCache::LiveEntries()
{
    std::lock_guard lock(mMutex);
    std::size_t count = 0;
    for (const auto& entry : mEntries)
        count += entry.second.expired() ? 0 : 1;
    return count;
}

namespace {

sf_count_t ReadInterleaved(SNDFILE* file, float* to, sf_count_t frames)
{
    return sf_readf_float(file, to, frames);
}
sf_count_t ReadInterleaved(SNDFILE* file, short* to, sf_count_t frames)
{
    return sf_readf_short(file, to, frames);
}

// Reads the file into planar channels of `stride` frames each, after the leading padding;
// returns the frames read.
template <typename T, typename Storage>
std::int64_t ReadPlanar(SNDFILE* file, Storage& storage, int channels, std::int64_t frames, std::int64_t stride)
{
    storage.assign(static_cast<std::size_t>(stride * channels), T(0));
    constexpr sf_count_t kChunk = 8192;
    std::vector<T> interleaved(static_cast<std::size_t>(kChunk * channels));
    std::int64_t done = 0;
    while (done < frames)
    {
        const sf_count_t got = ReadInterleaved(file, interleaved.data(), std::min<sf_count_t>(kChunk, frames - done));
        if (got <= 0)
            break;
        for (int c = 0; c < channels; ++c)
        {
            auto* out = storage.data() + c * stride + SampleData::kPadding + done;
            for (sf_count_t i = 0; i < got; ++i)
                out[i] = interleaved[static_cast<std::size_t>(i * channels + c)];
        }
        done += got;
    }
    return done;
}

} // namespace

std::shared_ptr<const SampleData> SampleCache::ReadFile(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        throw std::runtime_error("cannot read sample '" + path + "': " + sf_strerror(nullptr));
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> closer(file, sf_close);

    if (info.channels < 1 || info.channels > 2)
        throw std::runtime_error("sample '" + path + "' has " + std::to_string(info.channels) +
                                 " channels; only mono and stereo are played");
    if (info.frames <= 0 || info.frames > kMaxFrames)
        throw std::runtime_error("sample '" + path + "' has an unsupported length of " + std::to_string(info.frames) + " frames");
    if (info.samplerate < 1000 || info.samplerate > 768000)
        throw std::runtime_error("sample '" + path + "' has an unsupported sample rate");

    auto data = std::shared_ptr<SampleData>(new SampleData());
    data->channels = info.channels;
    data->frames = info.frames;
    data->sampleRate = info.samplerate;
    const std::int64_t stride = info.frames + 2 * SampleData::kPadding;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    data->int16 = subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8;
    std::int64_t done = 0;
    if (data->int16)
        done = ReadPlanar<short>(file, data->storage16, info.channels, info.frames, stride);
    else
        done = ReadPlanar<float>(file, data->storage, info.channels, info.frames, stride);
    if (done < info.frames)
        throw std::runtime_error("sample '" + path + "' is truncated: " + std::to_string(done) + " of " +
                                 std::to_string(info.frames) + " frames readable");

    SF_INSTRUMENT instrument{};
    const bool hasInstrument = sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof(instrument)) == SF_TRUE;
    if (hasInstrument && instrument.basenote >= 0 && instrument.basenote <= 127)
        data->rootKey = instrument.basenote;
    if (hasInstrument && instrument.loop_count > 0 && instrument.loops[0].mode != SF_LOOP_NONE)
    {
        // libsndfile reports the end one past the loop's last frame.
        const std::int64_t start = instrument.loops[0].start;
        const std::int64_t end = std::int64_t(instrument.loops[0].end) - 1;
        if (start >= 0 && end > start && end < info.frames)
        {
            data->fileLoopStart = start;
            data->fileLoopEnd = end;
        }
    }
    return data;
}

} // namespace Quorvel::sfz
