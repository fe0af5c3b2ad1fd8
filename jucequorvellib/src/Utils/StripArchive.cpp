#include "jucequorvellib/src/Utils/StripArchive.h"

#include "jucequorvellib/src/Utils/BoundedByteSource.h"

#include <cerrno>
#include <cstring>

namespace Quorvel::JuceQuorvelLib {

namespace {

std::uint32_t LittleEndian32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

void AppendLittleEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

using Status = StripArchiveReader::Status;

template <typename Source>
StripArchiveReader::Frame Read(Source& source, std::uint64_t size, std::int32_t index)
{
    StripArchiveReader::Frame frame;
    std::uint8_t header[kStripHeaderSize] = {};
    if (!source(0, header, 4)) {
        frame.status = Status::kTruncatedHeader;
        return frame;
    }
    if (std::memcmp(header, "QSTR", 4) != 0) {
        frame.status = Status::kBadMagic;
        return frame;
    }
    if (!source(0, header, kStripHeaderSize)) {
        frame.status = Status::kTruncatedHeader;
        return frame;
    }
    frame.header = {LittleEndian32(header + 8), LittleEndian32(header + 12), LittleEndian32(header + 16)};
    const std::uint32_t frameNumber = static_cast<std::uint32_t>(index) - 1u;
    if (frameNumber >= frame.header.frameCount) {
        frame.status = Status::kBadIndex;
        return frame;
    }
    const std::uint64_t tableEnd = kStripHeaderSize + 4ull * frame.header.frameCount;
    std::uint8_t entry[8] = {};
    const std::uint64_t entryAt = kStripHeaderSize + 4ull * frameNumber;
    if (!source(entryAt, entry, 4)) {
        frame.status = Status::kTruncatedHeader;
        return frame;
    }
    const std::uint64_t begin = LittleEndian32(entry);
    // The next frame's offset ends this one; the last frame runs to the end of the file.
    std::uint64_t end = size;
    if (frameNumber + 1 < frame.header.frameCount && source(entryAt + 4, entry + 4, 4))
        end = LittleEndian32(entry + 4);
    if (begin < std::min(tableEnd, size) || begin >= size || end > size || end <= begin) {
        frame.status = Status::kBadFrameOffset;
        return frame;
    }
    frame.bytes.resize(end - begin);
    if (!source(begin, frame.bytes.data(), frame.bytes.size())) {
        frame.bytes.clear();
        frame.status = Status::kTruncatedHeader;
        return frame;
    }
    frame.status = Status::kOk;
    return frame;
}

} // namespace

StripArchiveReader::Frame StripArchiveReader::ReadFrame(std::span<const std::uint8_t> archive, std::int32_t index)
{
    BoundedByteSource source(archive);
    return Read(source, source.Size(), index);
}

StripArchiveReader::Frame StripArchiveReader::ReadFrame(const std::string& path, std::int32_t index)
{
    BoundedByteSource source(path);
    if (!source.IsOpen()) {
        Frame frame;
        frame.status = Status::kCannotOpen;
        frame.error = std::strerror(errno);
        return frame;
    }
    return Read(source, source.Size(), index);
}

std::vector<std::uint8_t> BuildStripArchive(std::uint32_t width, std::uint32_t height,
                                            const std::vector<std::vector<std::uint8_t>>& frames, std::uint32_t spare)
{
    std::vector<std::uint8_t> out{'Q', 'S', 'T', 'R'};
    AppendLittleEndian32(out, spare);
    AppendLittleEndian32(out, static_cast<std::uint32_t>(frames.size()));
    AppendLittleEndian32(out, width);
    AppendLittleEndian32(out, height);
    std::uint64_t offset = kStripHeaderSize + 4ull * frames.size();
    for (const auto& frame : frames) {
        AppendLittleEndian32(out, static_cast<std::uint32_t>(offset));
        offset += frame.size();
    }
    for (const auto& frame : frames)
        out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

} // namespace Quorvel::JuceQuorvelLib
