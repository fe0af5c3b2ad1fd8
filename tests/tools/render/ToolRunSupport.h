#pragma once

// Running the render programs from tests: a program of the build run through the shell with its
// output captured, the WAV files they write read back, MIDI files written.

#include "SmfBuilder.h"

#include <sndfile.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Quorvel::test {

struct Wav
{
    int rate = 0;
    int channels = 0;
    std::vector<std::vector<float>> data;
    std::vector<std::int32_t> pcm; // interleaved, as the file's integers (24-bit in the top bits)
};

inline Wav ReadWav(const std::filesystem::path& path)
{
    Wav wav;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return wav;
    wav.pcm.resize(std::size_t(info.frames) * info.channels);
    sf_readf_int(file, wav.pcm.data(), info.frames);
    sf_close(file);
    wav.rate = info.samplerate;
    wav.channels = info.channels;
    wav.data.assign(info.channels, std::vector<float>(info.frames));
    for (sf_count_t i = 0; i < info.frames; ++i)
        for (int c = 0; c < info.channels; ++c)
            wav.data[c][i] = float(double(wav.pcm[i * info.channels + c]) / 2147483648.0);
    return wav;
}

struct ToolResult
{
    int exitCode;
    std::string output; // standard output and error together
};

// Runs build/bin/<program> with `arguments` (shell words), its output kept in `folder`.
inline ToolResult RunTool(const std::string& program, const std::string& arguments, const std::filesystem::path& folder)
{
    const std::filesystem::path log = folder / "tool.log";
    const std::string command =
        std::string(HARLOWE_BINARY_ROOT) + "/bin/" + program + " " + arguments + " > '" + log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(std::istreambuf_iterator<char>(in), {})};
}

inline void WriteFile(const std::filesystem::path& path, const SmfBuilder::Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace Quorvel::test
