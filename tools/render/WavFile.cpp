#include "tools/render/WavFile.h"

#include "basictools/CException.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace Quorvel::tools {

void WriteWavFile(const std::string& path, const std::vector<std::vector<float>>& channels, int sampleRate)
{
    if (channels.empty())
        QUORVEL_THROW("no channels to write to '" + path + "'");
    const std::size_t frames = channels[0].size();
    for (const auto& channel : channels)
        if (channel.size() != frames)
            QUORVEL_THROW("channels of different lengths for '" + path + "'");

    const std::string temporary = path + ".part";
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = static_cast<int>(channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (!file)
        QUORVEL_THROW("cannot write '" + path + "': " + sf_strerror(nullptr));
    // Clipping instead of wrapping for samples beyond full scale.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    std::vector<float> interleaved(channels.size() * 4096);
    bool ok = true;
    for (std::size_t start = 0; start < frames && ok; start += 4096)
    {
        const std::size_t count = std::min<std::size_t>(4096, frames - start);
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t c = 0; c < channels.size(); ++c)
                interleaved[i * channels.size() + c] = channels[c][start + i];
        ok = sf_writef_float(file, interleaved.data(), sf_count_t(count)) == sf_count_t(count);
    }
    const std::string error = ok ? std::string() : sf_strerror(file);
    if (sf_close(file) != 0 && ok)
        ok = false;
    std::error_code ec;
    if (!ok)
    {
        std::filesystem::remove(temporary, ec);
        QUORVEL_THROW("cannot write '" + path + "': " + (error.empty() ? "write failed" : error));
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec)
    {
        std::filesystem::remove(temporary, ec);
        QUORVEL_THROW("cannot write '" + path + "': " + ec.message());
    }
}

} // namespace Quorvel::tools
