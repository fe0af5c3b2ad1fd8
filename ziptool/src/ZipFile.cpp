#include "ziptool/src/ZipFile.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <array>
#include <ctime>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace Quorvel {

namespace {

constexpr const char* kSource = "ziptool/src/ZipFile";
constexpr std::string_view kCategory = "common";

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;
// "Version needed to extract" 1.0: stored files, no other feature.
constexpr std::uint16_t kVersionNeededStored = 10;

[[noreturn]] void Fail(const std::string& message, int line)
{
    CLog::Instance()->Log(kCategory, 4, message);
    throw CException(message, kSource, line);
}

const std::array<std::uint32_t, 256>& CrcTable()
{
    // Built once per process, on first use; static initialisation is thread-safe.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

std::uint64_t StoredSize(const ZipEntry& entry, std::uint64_t contentSize)
{
    return kLocalHeaderSize + entry.name.size() + contentSize;
}

std::uint64_t DirectorySize(const ZipEntry& entry)
{
    return kCentralHeaderSize + entry.name.size() + entry.extraField.size() + entry.comment.size();
}

void Put16(std::ostream& out, std::uint16_t v)
{
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.write(b, 2);
}

void Put32(std::ostream& out, std::uint32_t v)
{
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    out.write(b, 4);
}

// Reads the little-endian fields of an archive held in memory. Every read is bounded by the
// bytes that remain, so a truncated or lying archive ends in an error instead of a wild read.
class ArchiveReader
{
public:
    explicit ArchiveReader(const std::string& bytes) : mBytes(bytes) {}

    std::size_t Size() const { return mBytes.size(); }

    void Require(std::size_t position, std::uint64_t count, int line) const
    {
        if (position > mBytes.size() || count > mBytes.size() - position)
            Fail("incorrect file format, the zip file is truncated", line);
    }

    std::uint16_t U16(std::size_t position) const
    {
        Require(position, 2, __LINE__);
        return static_cast<std::uint16_t>(Byte(position) | (Byte(position + 1) << 8));
    }

    std::uint32_t U32(std::size_t position) const
    {
        Require(position, 4, __LINE__);
        return Byte(position) | (Byte(position + 1) << 8) | (Byte(position + 2) << 16)
               | (static_cast<std::uint32_t>(Byte(position + 3)) << 24);
    }

    std::string Text(std::size_t position, std::uint64_t count) const
    {
        Require(position, count, __LINE__);
        return mBytes.substr(position, static_cast<std::size_t>(count));
    }

private:
    std::uint32_t Byte(std::size_t position) const { return static_cast<unsigned char>(mBytes[position]); }

    const std::string& mBytes;
};

std::string MismatchMessage(const ZipEntry& local, const ZipEntry& directory)
{
    std::ostringstream text;
    text << "incorrect local header always <local value>[<directory value>]\n"
         << std::string(284, ' ') << "crc32, compressedsize, uncompressed, compressmethod, filename \n"
         << local.crc32 << "[" << directory.crc32 << "]\n"
         << local.compressedSize << "[" << directory.compressedSize << "]\n"
         << local.uncompressedSize << "[" << directory.uncompressedSize << "]\n"
         << local.compressionMethod << "[" << directory.compressionMethod << "]\n"
         << local.name << "[" << directory.name << "]\n";
    return text.str();
}

} // namespace

std::uint32_t ZipFile::Crc32(std::string_view bytes, std::uint32_t crc)
{
    const auto& table = CrcTable();
    crc = ~crc;
    for (const char c : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool ZipFile::IsSafeEntryName(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    if (name.find('\0') != std::string_view::npos)
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = name.find_first_of("/\\", start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return true;
}

bool ZipFile::AddFile(const std::string& name, std::istream& content)
{
    if (mContents.count(name) != 0) {
        CLog::Instance()->Log(kCategory, 3, "This file ", name, " is already in the ZipFile");
        return false;
    }
    if (mEntries.size() >= kMaxEntries) {
        CLog::Instance()->Log(kCategory, 3, "This file ", name, " can't be added: a zip file holds at most 65535 files");
        return false;
    }
    if (name.size() > 0xFFFF) {
        CLog::Instance()->Log(kCategory, 3, "This file name is too long for a zip file: ", name.substr(0, 64), "...");
        return false;
    }

    content.clear();
    content.seekg(0, std::ios::end);
    const std::streamoff length = content.fail() ? -1 : static_cast<std::streamoff>(content.tellg());
    if (length < 0) {
        content.clear();
        CLog::Instance()->Log(kCategory, 3, "This file ", name, " can't be added: its stream can't be measured");
        return false;
    }

    // Everything already laid out plus this file and its directory record must stay addressable
    // with the format's 32-bit offsets.
    const std::uint64_t archiveSize = mLocalBytes + mDirectoryBytes + kEndRecordSize + kLocalHeaderSize
                                      + kCentralHeaderSize + 2 * name.size() + static_cast<std::uint64_t>(length);
    if (archiveSize > kMaxArchiveSize) {
        CLog::Instance()->Log(kCategory, 3, "This file ", name, " can't be added: a zip file holds at most 4 GiB");
        return false;
    }

    content.seekg(0, std::ios::beg);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    content.read(bytes.data(), length);
    if (content.gcount() != length) {
        content.clear();
        CLog::Instance()->Log(kCategory, 3, "This file ", name, " can't be added: its stream could not be read");
        return false;
    }

    ZipEntry entry;
    entry.versionNeeded = kVersionNeededStored;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    entry.modificationTime = static_cast<std::uint16_t>(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
    entry.modificationDate = static_cast<std::uint16_t>((local.tm_year + 1900 - 1980) * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);
    entry.crc32 = Crc32(bytes);
    entry.compressedSize = static_cast<std::uint32_t>(length);
    entry.uncompressedSize = static_cast<std::uint32_t>(length);
    entry.name = name;

    const std::uint64_t contentSize = bytes.size();
    mContents.emplace(name, std::move(bytes));

    // Every earlier entry must have its content, or the offsets computed from them are wrong.
    if (mContents.size() != mEntries.size() + 1) {
        for (const auto& existing : mEntries) {
            if (mContents.count(existing.name) == 0) {
                CLog::Instance()->Log(kCategory, 3, "This file ", existing.name, " is in the directories entry but not in the data map");
                break;
            }
        }
        return false;
    }
    entry.localHeaderOffset = static_cast<std::uint32_t>(mLocalBytes);
    mLocalBytes += StoredSize(entry, contentSize);
    mDirectoryBytes += DirectorySize(entry);
    mEntries.push_back(std::move(entry));
    return true;
}

std::ostream& ZipFile::Write(std::ostream& out) const
{
    if (mEntries.size() > kMaxEntries)
        Fail("ZipFile has too many files for the zip format (at most 65535)", __LINE__);
    std::uint64_t archiveSize = kEndRecordSize;
    for (const auto& entry : mEntries) {
        const auto found = mContents.find(entry.name);
        if (found == mContents.end())
            Fail("ZipFile is corrupted, a directory entry does not exist in datas", __LINE__);
        archiveSize += StoredSize(entry, found->second.size()) + DirectorySize(entry);
    }
    if (archiveSize > kMaxArchiveSize)
        Fail("ZipFile is too big for the zip format (at most 4 GiB)", __LINE__);

    out.seekp(0, std::ios::beg);
    for (const auto& entry : mEntries) {
        Put32(out, kLocalHeaderSignature);
        Put16(out, entry.versionNeeded);
        Put16(out, entry.flags);
        Put16(out, entry.compressionMethod);
        Put16(out, entry.modificationTime);
        Put16(out, entry.modificationDate);
        Put32(out, entry.crc32);
        Put32(out, entry.compressedSize);
        Put32(out, entry.uncompressedSize);
        Put16(out, static_cast<std::uint16_t>(entry.name.size()));
        Put16(out, 0);
        out.write(entry.name.data(), static_cast<std::streamsize>(entry.name.size()));
        const std::string& content = mContents.find(entry.name)->second;
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }

    const std::streamoff directoryStart = out.tellp();
    for (const auto& entry : mEntries) {
        Put32(out, kCentralHeaderSignature);
        Put16(out, entry.versionMadeBy);
        Put16(out, entry.versionNeeded);
        Put16(out, entry.flags);
        Put16(out, entry.compressionMethod);
        Put16(out, entry.modificationTime);
        Put16(out, entry.modificationDate);
        Put32(out, entry.crc32);
        Put32(out, entry.compressedSize);
        Put32(out, entry.uncompressedSize);
        Put16(out, static_cast<std::uint16_t>(entry.name.size()));
        Put16(out, static_cast<std::uint16_t>(entry.extraField.size()));
        Put16(out, static_cast<std::uint16_t>(entry.comment.size()));
        Put16(out, entry.diskNumberStart);
        Put16(out, entry.internalAttributes);
        Put32(out, entry.externalAttributes);
        Put32(out, entry.localHeaderOffset);
        out.write(entry.name.data(), static_cast<std::streamsize>(entry.name.size()));
        out.write(entry.extraField.data(), static_cast<std::streamsize>(entry.extraField.size()));
        out.write(entry.comment.data(), static_cast<std::streamsize>(entry.comment.size()));
    }
    const std::streamoff directoryEnd = out.tellp();

    Put32(out, kEndRecordSignature);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint16_t>(mEntries.size()));
    Put16(out, static_cast<std::uint16_t>(mEntries.size()));
    Put32(out, static_cast<std::uint32_t>(directoryEnd - directoryStart));
    Put32(out, static_cast<std::uint32_t>(directoryStart));
    Put16(out, 0);
    return out;
}

ZipFile& ZipFile::Read(std::istream& in)
{
    in.seekg(0, std::ios::beg);
    std::string bytes;
    if (!in.fail())
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const ArchiveReader archive(bytes);

    if (archive.Size() < 4 || archive.U32(0) != kLocalHeaderSignature) {
        CLog::Instance()->Log(kCategory, 3, "there is no data in this zip, or it is corrupted");
        return *this;
    }

    // Walk the local entries to find where the central directory starts.
    std::size_t position = 0;
    std::uint32_t signature = kLocalHeaderSignature;
    while (signature == kLocalHeaderSignature) {
        archive.Require(position, kLocalHeaderSize, __LINE__);
        const std::uint64_t next = position + kLocalHeaderSize + archive.U16(position + 26)
                                   + archive.U16(position + 28) + std::uint64_t{archive.U32(position + 18)};
        archive.Require(0, next + 4, __LINE__);
        position = static_cast<std::size_t>(next);
        signature = archive.U32(position);
    }
    const std::size_t directoryStart = position;

    while (signature == kCentralHeaderSignature) {
        archive.Require(position, kCentralHeaderSize, __LINE__);
        const std::uint64_t next = position + kCentralHeaderSize + std::uint64_t{archive.U16(position + 28)}
                                   + archive.U16(position + 30) + archive.U16(position + 32);
        archive.Require(0, next + 4, __LINE__);
        position = static_cast<std::size_t>(next);
        signature = archive.U32(position);
    }

    if (signature != kEndRecordSignature)
        Fail("incorrect file format, signature of end dir central in zip file is " + std::to_string(signature), __LINE__);
    archive.Require(position, kEndRecordSize, __LINE__);
    const std::uint16_t disk = archive.U16(position + 4);
    const std::uint16_t directoryDisk = archive.U16(position + 6);
    if (disk != 0 || directoryDisk != 0)
        Fail("We dont support more than one disk, this disk id is " + std::to_string(disk)
                 + "the central dir records start on disk " + std::to_string(directoryDisk),
             __LINE__);
    const std::uint16_t recordsOnDisk = archive.U16(position + 8);
    const std::uint16_t totalRecords = archive.U16(position + 10);
    if (recordsOnDisk != totalRecords)
        Fail("We dont support more than one disk, this disk id is ", __LINE__);
    if (archive.U32(position + 16) != directoryStart)
        CLog::Instance()->Log(kCategory, 4, "the position of the central directory computed by parsing the file and the one using the end central dir are different");

    position = directoryStart;
    for (std::uint16_t i = 0; i < totalRecords; ++i) {
        signature = archive.U32(position);
        if (signature != kCentralHeaderSignature)
            Fail("incorrect file format, signature of dir central in zip file is " + std::to_string(signature), __LINE__);
        archive.Require(position, kCentralHeaderSize, __LINE__);
        ZipEntry entry;
        entry.versionMadeBy = archive.U16(position + 4);
        entry.versionNeeded = archive.U16(position + 6);
        entry.flags = archive.U16(position + 8);
        entry.compressionMethod = archive.U16(position + 10);
        entry.modificationTime = archive.U16(position + 12);
        entry.modificationDate = archive.U16(position + 14);
        entry.crc32 = archive.U32(position + 16);
        entry.compressedSize = archive.U32(position + 20);
        entry.uncompressedSize = archive.U32(position + 24);
        const std::uint16_t nameLength = archive.U16(position + 28);
        const std::uint16_t extraLength = archive.U16(position + 30);
        const std::uint16_t commentLength = archive.U16(position + 32);
        entry.diskNumberStart = archive.U16(position + 34);
        entry.internalAttributes = archive.U16(position + 36);
        entry.externalAttributes = archive.U32(position + 38);
        entry.localHeaderOffset = archive.U32(position + 42);
        position += kCentralHeaderSize;
        entry.name = archive.Text(position, nameLength);
        position += nameLength;
        entry.extraField = archive.Text(position, extraLength);
        position += extraLength;
        entry.comment = archive.Text(position, commentLength);
        position += commentLength;
        mEntries.push_back(std::move(entry));
    }

    for (const auto& entry : mEntries) {
        position = entry.localHeaderOffset;
        signature = archive.U32(position);
        if (signature != kLocalHeaderSignature)
            Fail("incorrect file format, signature of local header in zip file is " + std::to_string(signature), __LINE__);
        archive.Require(position, kLocalHeaderSize, __LINE__);
        ZipEntry local;
        local.compressionMethod = archive.U16(position + 8);
        local.crc32 = archive.U32(position + 14);
        local.compressedSize = archive.U32(position + 18);
        local.uncompressedSize = archive.U32(position + 22);
        const std::uint16_t nameLength = archive.U16(position + 26);
        const std::uint16_t extraLength = archive.U16(position + 28);
        local.name = archive.Text(position + kLocalHeaderSize, nameLength);
        // The local extra field may differ from the directory's; it is skipped, never read as data.
        const std::size_t dataStart = position + kLocalHeaderSize + nameLength + extraLength;
        if (local.crc32 != entry.crc32 || local.compressedSize != entry.compressedSize
            || local.uncompressedSize != entry.uncompressedSize
            || local.compressionMethod != entry.compressionMethod || local.name != entry.name)
            Fail(MismatchMessage(local, entry), __LINE__);
        // Handing compressed bytes to a caller as if they were the file would corrupt it.
        if (entry.compressionMethod != 0 || entry.compressedSize != entry.uncompressedSize)
            Fail("unsupported zip file: " + entry.name + " is compressed (method "
                     + std::to_string(entry.compressionMethod) + "), only stored files can be read",
                 __LINE__);
        if ((entry.flags & 1) != 0)
            Fail("unsupported zip file: " + entry.name + " is encrypted", __LINE__);
        std::string content = archive.Text(dataStart, entry.compressedSize);
        if (Crc32(content) != entry.crc32)
            Fail("incorrect file format, CRC-32 of " + entry.name + " in zip file does not match its content", __LINE__);
        mContents.emplace(entry.name, std::move(content));
    }
    for (const auto& entry : mEntries) {
        mLocalBytes += StoredSize(entry, entry.compressedSize);
        mDirectoryBytes += DirectorySize(entry);
    }
    return *this;
}

} // namespace Quorvel
