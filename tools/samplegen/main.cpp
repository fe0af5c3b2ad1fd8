// Generates Harlowe's sample instrument: FLAC samples and the sfz files that map them.
//   harlowe-samplegen <samples folder>
// writes <samples folder>/sfz/*.sfz and <samples folder>/sfz/samples/... The output depends
// only on this program, so a build can skip it when the files are already there.

#include "tools/samplegen/PianoVoiceModel.h"
#include "tools/samplegen/SfzWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace Quorvel::tools;

namespace {

constexpr int kSampleRate = 44100;

bool WriteFlac(const fs::path& path, const RenderedSample& sample, std::string& error, int sampleRate = kSampleRate)
{
    fs::create_directories(path.parent_path());
    const fs::path temporary = path.string() + ".part";
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = sample.channels;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (!file) {
        error = "cannot create " + temporary.string() + ": " + sf_strerror(nullptr);
        return false;
    }
    const sf_count_t frames = static_cast<sf_count_t>(sample.frames.size() / sample.channels);
    const bool written = sf_writef_float(file, sample.frames.data(), frames) == frames;
    sf_close(file);
    if (!written) {
        error = "cannot write " + temporary.string();
        return false;
    }
    fs::rename(temporary, path);
    return true;
}

bool WriteText(const fs::path& path, const std::string& text)
{
    const fs::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << text;
        if (!out.flush())
            return false;
    }
    fs::rename(temporary, path);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: harlowe-samplegen <samples folder>\n");
        return 2;
    }
    const fs::path sfzFolder = fs::path(argv[1]) / "sfz";
    const PianoVoiceModel model(kSampleRate);
    const PianoVoiceModel lowRateModel(SampleSet::SampleRate(SampleSet::kLowestKey));

    std::vector<std::function<void(std::string&)>> jobs;
    for (int note : SampleSet::SampledNotes()) {
        const int rate = SampleSet::SampleRate(note);
        const PianoVoiceModel* noteModel = rate == kSampleRate ? &model : &lowRateModel;
        for (int layer = 0; layer < SampleSet::kLayerCount; ++layer) {
            const float velocity = SampleSet::kLayerVelocity[layer] / 127.0f;
            jobs.push_back([&, noteModel, note, layer, velocity, rate](std::string& error) {
                WriteFlac(sfzFolder / SampleSet::DirectFile(note, layer), noteModel->RenderDirect(note, velocity), error, rate);
            });
            jobs.push_back([&, noteModel, note, layer, velocity, rate](std::string& error) {
                WriteFlac(sfzFolder / SampleSet::AcousticFile(note, layer), noteModel->RenderAcoustic(note, velocity), error, rate);
            });
        }
    }
    for (int note : SampleSet::ReleaseNotes())
        jobs.push_back([&, note](std::string& error) {
            WriteFlac(sfzFolder / SampleSet::ReleaseFile(note), model.RenderRelease(note), error);
        });
    for (bool down : {true, false})
        jobs.push_back([&, down](std::string& error) {
            WriteFlac(sfzFolder / SampleSet::PedalFile(down), model.RenderPedal(down), error);
        });
    // Longest jobs (low notes) were queued first, so a shared counter balances the threads well.
    std::atomic<size_t> next{0};
    std::mutex errorMutex;
    std::string firstError;
    std::vector<std::thread> threads;
    const unsigned threadCount = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < threadCount; ++t)
        threads.emplace_back([&] {
            for (size_t i = next++; i < jobs.size(); i = next++) {
                std::string error;
                jobs[i](error);
                if (!error.empty()) {
                    std::lock_guard lock(errorMutex);
                    if (firstError.empty())
                        firstError = error;
                }
            }
        });
    for (auto& t : threads)
        t.join();
    if (!firstError.empty()) {
        std::fprintf(stderr, "harlowe-samplegen: %s\n", firstError.c_str());
        return 1;
    }
    // The sfz files come last: their presence tells the build that the set is complete.
    for (SfzSound sound : {SfzSound::Direct, SfzSound::Acoustic})
        for (bool light : {false, true})
            if (!WriteText(sfzFolder / SfzFileName(sound, light), MakeSfzText(sound, light))) {
                std::fprintf(stderr, "harlowe-samplegen: cannot write %s\n", SfzFileName(sound, light).c_str());
                return 1;
            }
    return 0;
}
