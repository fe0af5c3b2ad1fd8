#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <span>
#include <string>

namespace Quorvel::JuceQuorvelLib {

// Reads of exact byte ranges from a file or a buffer, refused when a range does not lie wholly
// inside: the readers of untrusted image files never seek or copy past the end.
class BoundedByteSource
{
public:
    explicit BoundedByteSource(std::span<const std::uint8_t> bytes) : mBytes(bytes), mSize(bytes.size()) {}
    explicit BoundedByteSource(const std::string& path) : mFile(path, std::ios::binary | std::ios::ate), mFromFile(true)
    {
        const std::streamoff end = mFile ? static_cast<std::streamoff>(mFile.tellg()) : std::streamoff(-1);
        mOpen = end >= 0;
        mSize = mOpen ? static_cast<std::uint64_t>(end) : 0;
    }

    bool IsOpen() const { return mOpen; }
    std::uint64_t Size() const { return mSize; }

    bool operator()(std::uint64_t offset, std::uint8_t* out, std::size_t count)
    {
        if (offset > mSize || count > mSize - offset)
            return false;
        if (!mFromFile) {
            std::memcpy(out, mBytes.data() + offset, count);
            return true;
        }
        mFile.clear();
        mFile.seekg(static_cast<std::streamoff>(offset));
        mFile.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
        return mFile.gcount() == static_cast<std::streamsize>(count);
    }

private:
    std::span<const std::uint8_t> mBytes;
    std::ifstream mFile;
    std::uint64_t mSize = 0;
    bool mFromFile = false;
    bool mOpen = true;
};

} // namespace Quorvel::JuceQuorvelLib
