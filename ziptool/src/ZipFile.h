#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel {

// One central-directory record of a stored-only zip archive.
struct ZipEntry
{
    std::uint16_t versionMadeBy = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t compressionMethod = 0;
    std::uint16_t modificationTime = 0; // DOS format
    std::uint16_t modificationDate = 0; // DOS format
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint16_t diskNumberStart = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t localHeaderOffset = 0;
    std::string name;
    std::string extraField;
    std::string comment;

    bool operator==(const ZipEntry&) const = default;
};

// A small in-memory zip archive: named files held whole, stored uncompressed, in the one-disk,
// 32-bit subset of the format (no zip64, no data descriptors). Preset bundles use it.
class ZipFile
{
public:
    using Contents = std::map<std::string, std::string>;

    // The largest archive this format subset can describe: 16-bit entry counts, 32-bit offsets.
    static constexpr std::size_t kMaxEntries = 0xFFFF;
    static constexpr std::uint64_t kMaxArchiveSize = 0xFFFFFFFFull;

    // Adds a file whose content is everything `content` holds (read from its beginning; the
    // stream must be seekable). False, with a warning logged, when the name is already present,
    // the stream cannot be measured or read, or the archive would outgrow the format.
    bool AddFile(const std::string& name, std::istream& content);

    // Writes the archive from position 0 of `out`. Throws CException when an entry has no
    // content or the archive does not fit the format.
    std::ostream& Write(std::ostream& out) const;

    // Reads an archive into this (empty) object. Throws CException on a malformed, truncated,
    // damaged or compressed archive; a stream that does not start with a local header is
    // ignored with a warning.
    ZipFile& Read(std::istream& in);

    const Contents& GetContents() const { return mContents; }
    const std::vector<ZipEntry>& GetEntries() const { return mEntries; }

    // Whether an entry name may be joined to a destination folder: not empty, not absolute,
    // no drive prefix, no ".." component, no NUL. Callers extracting files must check it.
    static bool IsSafeEntryName(std::string_view name);

    // The zip format's CRC-32 (ISO 3309, reflected 0x04C11DB7), continued from `crc`.
    static std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

private:
    Contents mContents;
    std::vector<ZipEntry> mEntries;
    // Bytes of the local entries and of the directory records laid out so far.
    std::uint64_t mLocalBytes = 0;
    std::uint64_t mDirectoryBytes = 0;
};

} // namespace Quorvel
