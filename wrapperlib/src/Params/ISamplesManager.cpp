#include "wrapperlib/src/Params/ISamplesManager.h"

#include <algorithm>
#include <cstring>

namespace Quorvel::WrapperLib {

namespace {

// A portable integer: a signed count byte n, then |n| bytes of the magnitude, least significant
// first, the sign of n giving the sign of the value; 0 is the count byte alone.
void AppendPortableInteger(std::string& out, std::int64_t value)
{
    if (value == 0) {
        out.push_back('\0');
        return;
    }
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char bytes[8];
    std::int8_t count = 0;
    while (magnitude != 0) {
        bytes[count++] = static_cast<char>(magnitude & 0xFF);
        magnitude >>= 8;
    }
    out.push_back(static_cast<char>(value < 0 ? -count : count));
    out.append(bytes, static_cast<std::size_t>(count));
}

} // namespace

std::string ISamplesManager::AudioSample::SerializeToString(const AudioSample& sample)
{
    static constexpr char kSignature[] = "serialization::archive";
    constexpr std::int64_t kLibraryVersion = 10;
    std::string out;
    out.reserve(290);
    // Archive header: signature, library version, flags (0: least significant byte first).
    AppendPortableInteger(out, static_cast<std::int64_t>(sizeof(kSignature) - 1));
    out.append(kSignature, sizeof(kSignature) - 1);
    AppendPortableInteger(out, kLibraryVersion);
    out.push_back('\0');
    // Class preamble of the record's first and only object: not tracked, version 0.
    AppendPortableInteger(out, 0);
    AppendPortableInteger(out, 0);
    out.append(sample.mPath, kPathSize);
    AppendPortableInteger(out, static_cast<std::int64_t>(sample.mLength));
    AppendPortableInteger(out, sample.mFirst);
    AppendPortableInteger(out, sample.mSecond);
    return out;
}

ISamplesManager::AudioSample::AudioSample(const std::string& path, std::int32_t first, std::int32_t second)
    : mLength(0), mFirst(first), mSecond(second)
{
    std::memset(mPath, 0, sizeof(mPath));
    if (!path.empty()) {
        const std::size_t length = std::min(path.size(), kPathSize - 1);
        std::memcpy(mPath, path.data(), length);
        mLength = length;
    }
}

} // namespace Quorvel::WrapperLib
