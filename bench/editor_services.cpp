// The editor's services at GUI build and paint time: constant substitution over a description's
// attributes, colour parsing, image sizes from headers against decoding, strip frames.

#include "basictools/stlutils/ConstantReferences.h"
#include "jucequorvellib/src/LookAndFeel/QuorvelImageManager.h"
#include "jucequorvellib/src/Utils/AColour.h"
#include "jucequorvellib/src/Utils/ImageFileHeader.h"
#include "jucequorvellib/src/Utils/StripArchive.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;

constexpr int kConstants = 500;
constexpr int kAttributes = 5000;

std::string ConstantName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "K%04dZ", i);
    return name;
}

StringConstants MakeConstants()
{
    StringConstants constants;
    for (int i = 0; i < kConstants; ++i)
        constants[ConstantName(i)] = std::to_string(i * 3);
    return constants;
}

// A description's attribute values: whole constant names, texts with a name inside, plain values.
std::vector<std::string> MakeAttributes(bool references)
{
    std::vector<std::string> values;
    for (int i = 0; i < kAttributes; ++i) {
        const std::string name = ConstantName((i * 7) % kConstants);
        const std::string ref = references ? "${" + name + "}" : name;
        switch (i % 3) {
        case 0: values.push_back(ref); break;
        case 1: values.push_back(ref + " * 2 + 10"); break;
        default: values.push_back(std::to_string(i)); break;
        }
    }
    return values;
}

void BM_ResolveConstant(benchmark::State& state)
{
    const StringConstants constants = MakeConstants();
    const std::vector<std::string> values = MakeAttributes(false);
    for (auto _ : state)
        for (const std::string& value : values)
            benchmark::DoNotOptimize(ResolveConstant(value, constants));
    state.counters["attributes"] = kAttributes;
}
BENCHMARK(BM_ResolveConstant)->Unit(benchmark::kMillisecond);

void BM_ReplaceConstantReferences(benchmark::State& state)
{
    const StringConstants constants = MakeConstants();
    const std::vector<std::string> values = MakeAttributes(true);
    for (auto _ : state)
        for (const std::string& value : values)
            benchmark::DoNotOptimize(ReplaceConstantReferences(value, constants));
    state.counters["attributes"] = kAttributes;
}
BENCHMARK(BM_ReplaceConstantReferences)->Unit(benchmark::kMillisecond);

class Shared : public BasicShared
{
public:
    Signals* FindSignals(const std::string&) override { return nullptr; }
    Slots* FindSlots(const std::string&) override { return nullptr; }
};

void BM_ParseColour(benchmark::State& state)
{
    static const char* const kTexts[] = {"#FF8000", "accent", "accent/50", "cornflowerblue", "mix(#000000,accent,0.25)"};
    Shared shared;
    shared.mColorConstants["accent"] = 0xFF008FF7u;
    const char* text = kTexts[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(AColour::ParseColour(shared, text));
    state.SetLabel(text);
}
BENCHMARK(BM_ParseColour)->DenseRange(0, 4);

// A 256 × 256 PNG and an 8-frame strip of it, written once into the temporary folder.
struct ImageFiles
{
    ImageFiles()
    {
        folder = std::filesystem::temp_directory_path() / "harlowe_bench_editor_services";
        std::filesystem::create_directories(folder);
        juce::Image image(juce::Image::ARGB, 256, 256, true);
        juce::Graphics g(image);
        g.setGradientFill(juce::ColourGradient(juce::Colours::red, 0, 0, juce::Colours::blue, 256, 256, false));
        g.fillAll();
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream(image, out);
        const auto* data = static_cast<const std::uint8_t*>(out.getData());
        const std::vector<std::uint8_t> png(data, data + out.getDataSize());
        png_path = (folder / "big.png").string();
        std::ofstream(png_path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                        static_cast<std::streamsize>(png.size()));
        const auto strip = BuildStripArchive(256, 256, std::vector<std::vector<std::uint8_t>>(8, png));
        strip_path = (folder / "strip.qstr").string();
        std::ofstream(strip_path, std::ios::binary).write(reinterpret_cast<const char*>(strip.data()),
                                                          static_cast<std::streamsize>(strip.size()));
    }
    ~ImageFiles() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::string png_path;
    std::string strip_path;
};

ImageFiles& Files()
{
    static ImageFiles files;
    return files;
}

void BM_ImageSizeFromHeader(benchmark::State& state)
{
    const std::string& path = Files().png_path;
    for (auto _ : state)
        benchmark::DoNotOptimize(GetImageSizeFromFile(path));
}
BENCHMARK(BM_ImageSizeFromHeader)->Unit(benchmark::kMicrosecond);

void BM_ImageSizeByFullDecode(benchmark::State& state)
{
    const juce::File file(Files().png_path);
    for (auto _ : state) {
        const juce::Image image = juce::ImageFileFormat::loadFrom(file);
        benchmark::DoNotOptimize(image.getWidth());
    }
}
BENCHMARK(BM_ImageSizeByFullDecode)->Unit(benchmark::kMicrosecond);

void BM_StripFrameCold(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QuorvelImageManager& manager = *QuorvelImageManager::Instance();
    for (auto _ : state) {
        manager.ClearImageCaches();
        juce::ImageCache::releaseUnusedImages();
        benchmark::DoNotOptimize(manager.GetImageFromStrip(Files().strip_path, 5).getWidth());
    }
}
BENCHMARK(BM_StripFrameCold)->Unit(benchmark::kMicrosecond);

void BM_StripFrameCached(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QuorvelImageManager& manager = *QuorvelImageManager::Instance();
    manager.GetImageFromStrip(Files().strip_path, 5);
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.GetImageFromStrip(Files().strip_path, 5).getWidth());
}
BENCHMARK(BM_StripFrameCached);

} // namespace
