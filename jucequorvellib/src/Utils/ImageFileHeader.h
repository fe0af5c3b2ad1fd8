#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Quorvel::JuceQuorvelLib {

struct ImageSize
{
    int width = 0;
    int height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The pixel size of an image file read from its header, without decoding: PNG, JPEG (walking
// the markers to the start of frame, 12 bytes per marker), GIF and the strip archive. SVG files,
// files of 23 bytes or less, unknown formats and truncated or malformed headers have no size.
// Every offset is bounded by the file's length, so a hostile file can neither make the reader
// leave the file nor loop.
std::optional<ImageSize> GetImageSizeFromFile(const std::string& path);

// The same over bytes in memory (the whole file).
std::optional<ImageSize> GetImageSizeFromBytes(std::span<const std::uint8_t> bytes);

} // namespace Quorvel::JuceQuorvelLib
