#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Headers of image files written byte by byte: enough for the size readers, which never decode.
namespace Quorvel::test {

using Bytes = std::vector<std::uint8_t>;

inline void AppendBigEndian(Bytes& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline Bytes PngHeader(std::uint32_t width, std::uint32_t height)
{
    Bytes out{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    AppendBigEndian(out, width, 4);
    AppendBigEndian(out, height, 4);
    out.insert(out.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return out;
}

inline Bytes GifHeader(std::uint16_t width, std::uint16_t height)
{
    Bytes out{'G', 'I', 'F', '8', '9', 'a', static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
              static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8)};
    out.resize(32, 0);
    return out;
}

// A JPEG whose start of frame (of type `frameMarker`, 0xC2 for progressive) follows an APP0
// segment and a comment segment of `commentLength` bytes.
inline Bytes JpegHeader(std::uint16_t width, std::uint16_t height, std::uint8_t frameMarker,
                        std::uint16_t commentLength = 20)
{
    Bytes out{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    out.insert(out.end(), {0xFF, 0xFE});
    AppendBigEndian(out, commentLength, 2);
    out.resize(out.size() + commentLength - 2, 'c');
    out.insert(out.end(), {0xFF, frameMarker, 0x00, 0x11, 0x08});
    AppendBigEndian(out, height, 2);
    AppendBigEndian(out, width, 2);
    out.resize(out.size() + 12, 0);
    return out;
}

} // namespace Quorvel::test
