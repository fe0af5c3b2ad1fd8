#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// A strip archive (".qstr"): the frames of an image strip in one file. Little-endian layout:
// "QSTR", 4 skipped bytes, frame count N, frame width, frame height, N frame offsets, then the
// encoded frames (PNG, JPEG or GIF) one after another; frame i ends where frame i + 1 starts,
// the last one at the end of the file.
inline constexpr std::uint32_t kStripHeaderSize = 20;

struct StripArchiveHeader
{
    std::uint32_t frameCount = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Reads one frame of an archive: the header, one offset, then the frame's bytes. Every offset
// and length is checked against the file's size before it is used.
class StripArchiveReader
{
public:
    enum class Status
    {
        kOk,
        kCannotOpen,      // the file cannot be read
        kTruncatedHeader, // fewer bytes than the header or the offset asked for
        kBadMagic,        // not a strip archive
        kBadIndex,        // index - 1 is not below the frame count
        kBadFrameOffset,  // an offset that points into the header or past the end of the file
    };

    struct Frame
    {
        Status status = Status::kCannotOpen;
        StripArchiveHeader header;
        std::vector<std::uint8_t> bytes; // the encoded frame when the status is kOk
        std::string error;               // the system's error text for kCannotOpen
    };

    // Frame `index` (1-based) of the archive at `path`.
    static Frame ReadFrame(const std::string& path, std::int32_t index);
    // The same over the archive's bytes in memory.
    static Frame ReadFrame(std::span<const std::uint8_t> archive, std::int32_t index);
};

// Builds an archive from encoded frames of one size; `spare` fills the 4 skipped bytes.
std::vector<std::uint8_t> BuildStripArchive(std::uint32_t width, std::uint32_t height,
                                            const std::vector<std::vector<std::uint8_t>>& frames,
                                            std::uint32_t spare = 0);

} // namespace Quorvel::JuceQuorvelLib
