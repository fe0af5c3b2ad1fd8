// harlowe-qstr: packs image strips into strip archives (".qstr").
//
//   harlowe-qstr pack OUT.qstr FRAME1.png FRAME2.png ...   frames of one size, in order
//   harlowe-qstr placeholder OUT.qstr SIZE COUNT           a knob strip drawn by the kit, for
//                                                          widgets whose artwork does not exist yet

#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/Utils/ImageFileHeader.h"
#include "jucequorvellib/src/Utils/StripArchive.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;
using Bytes = std::vector<std::uint8_t>;

int Usage()
{
    std::fprintf(stderr, "usage: harlowe-qstr pack OUT.qstr FRAME...\n"
                         "       harlowe-qstr placeholder OUT.qstr SIZE COUNT\n");
    return 2;
}

bool Save(const std::string& path, const Bytes& archive)
{
    const std::string_view text(reinterpret_cast<const char*>(archive.data()), archive.size());
    if (!xml_tools::WriteFileAtomically(path, text)) {
        std::fprintf(stderr, "harlowe-qstr: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

int Pack(const std::string& out, const std::vector<std::string>& inputs)
{
    std::vector<Bytes> frames;
    std::optional<ImageSize> size;
    for (const std::string& input : inputs) {
        const auto frameSize = GetImageSizeFromFile(input);
        if (!frameSize) {
            std::fprintf(stderr, "harlowe-qstr: %s is no PNG, JPEG or GIF image\n", input.c_str());
            return 1;
        }
        if (size && *size != *frameSize) {
            std::fprintf(stderr, "harlowe-qstr: %s is %dx%d, the strip is %dx%d\n", input.c_str(), frameSize->width,
                         frameSize->height, size->width, size->height);
            return 1;
        }
        size = frameSize;
        std::ifstream file(input, std::ios::binary);
        frames.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return Save(out, BuildStripArchive(size->width, size->height, frames)) ? 0 : 1;
}

int Placeholder(const std::string& out, int size, int count)
{
    if (size < 4 || size > 1024 || count < 1 || count > 512)
        return Usage();
    std::vector<Bytes> frames;
    for (int i = 0; i < count; ++i) {
        juce::Image image(juce::Image::ARGB, size, size, true);
        juce::Graphics g(image);
        const float s = static_cast<float>(size);
        g.setColour(juce::Colour(0xFF2A2A2A));
        g.fillEllipse(1.0f, 1.0f, s - 2.0f, s - 2.0f);
        const float angle = juce::MathConstants<float>::pi * (-0.75f + 1.5f * i / std::max(1, count - 1));
        g.setColour(juce::Colour(0xFF00BCFA));
        g.drawLine(s / 2, s / 2, s / 2 + 0.4f * s * std::sin(angle), s / 2 - 0.4f * s * std::cos(angle), s / 12);
        juce::MemoryOutputStream encoded;
        juce::PNGImageFormat().writeImageToStream(image, encoded);
        const auto* data = static_cast<const std::uint8_t*>(encoded.getData());
        frames.emplace_back(data, data + encoded.getDataSize());
    }
    return Save(out, BuildStripArchive(size, size, frames)) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::string(argv[1]) == "pack")
        return Pack(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    if (argc == 5 && std::string(argv[1]) == "placeholder")
        return Placeholder(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    return Usage();
}
