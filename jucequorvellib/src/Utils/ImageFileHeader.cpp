#include "jucequorvellib/src/Utils/ImageFileHeader.h"

#include "jucequorvellib/src/Utils/BoundedByteSource.h"

#include <array>
#include <cstring>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr std::size_t kHeaderSize = 24;
constexpr std::size_t kMarkerWindow = 12;

std::uint32_t BigEndian16(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 8) | p[1];
}

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint32_t LittleEndian16(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8);
}

std::uint32_t LittleEndian32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Sizes beyond int are no real image and would overflow the callers' arithmetic.
std::optional<ImageSize> Make(std::uint32_t width, std::uint32_t height)
{
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return std::nullopt;
    return ImageSize{static_cast<int>(width), static_cast<int>(height)};
}

// Reads `count` bytes at `offset` of a file or a buffer; false when they are not all there.
template <typename Source>
std::optional<ImageSize> ReadSize(Source& source, std::uint64_t size)
{
    if (size <= 23)
        return std::nullopt;
    std::array<std::uint8_t, kHeaderSize> header{};
    if (!source(0, header.data(), kHeaderSize))
        return std::nullopt;
    const std::uint8_t* h = header.data();

    if (h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) {
        std::array<std::uint8_t, kMarkerWindow> window{};
        std::memcpy(window.data(), h + 2, kMarkerWindow);
        std::uint64_t marker = 2;
        for (;;) {
            if (window[0] != 0xFF)
                return std::nullopt;
            switch (window[1]) {
            case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC9: case 0xCA: case 0xCB:
                return Make(BigEndian16(window.data() + 7), BigEndian16(window.data() + 5));
            default:
                break;
            }
            // Every step moves forward by at least two bytes, so the walk ends with the file.
            marker += 2 + BigEndian16(window.data() + 2);
            if (marker + kMarkerWindow > size || !source(marker, window.data(), kMarkerWindow))
                return std::nullopt;
        }
    }
    if (h[0] == 'G' && h[1] == 'I' && h[2] == 'F')
        return Make(LittleEndian16(h + 6), LittleEndian16(h + 8));
    static constexpr std::uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::memcmp(h, kPngSignature, 8) == 0 && std::memcmp(h + 12, "IHDR", 4) == 0)
        return Make(BigEndian32(h + 16), BigEndian32(h + 20));
    if (std::memcmp(h, "QSTR", 4) == 0)
        return Make(LittleEndian32(h + 12), LittleEndian32(h + 16));
    return std::nullopt;
}

} // namespace

std::optional<ImageSize> GetImageSizeFromBytes(std::span<const std::uint8_t> bytes)
{
    BoundedByteSource source(bytes);
    return ReadSize(source, source.Size());
}

std::optional<ImageSize> GetImageSizeFromFile(const std::string& path)
{
    if (path.ends_with(".svg"))
        return std::nullopt;
    BoundedByteSource source(path);
    if (!source.IsOpen())
        return std::nullopt;
    return ReadSize(source, source.Size());
}

} // namespace Quorvel::JuceQuorvelLib
