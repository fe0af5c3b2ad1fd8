#include "basictools/digest/FileDigest.h"

#include "basictools/CLog.h"

#include <Poco/DigestStream.h>
#include <Poco/MD5Engine.h>
#include <boost/filesystem/operations.hpp>

#include <array>
#include <fstream>
#include <istream>

namespace Quorvel {

namespace {

constexpr std::size_t kBlockSize = 8192;

std::string Digest(std::istream& in, bool& readError)
{
    std::array<char, kBlockSize> block;
    Poco::MD5Engine engine;
    Poco::DigestOutputStream digestStream(engine);
    readError = false;
    for (;;) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::streamsize got = in.gcount();
        if (got > 0)
            digestStream.write(block.data(), got);
        if (in.bad()) {
            readError = true;
            break;
        }
        // A short read at the end sets the fail state after the final partial block.
        if (got <= 0 || in.fail() || !digestStream)
            break;
    }
    digestStream.flush();
    static constexpr char kHex[] = "0123456789abcdef";
    const Poco::DigestEngine::Digest& digest = engine.digest();
    std::string text;
    text.reserve(digest.size() * 2);
    for (const unsigned char byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0xF];
    }
    return text;
}

} // namespace

std::string GetStreamMD5(std::istream& in)
{
    bool readError = false;
    return Digest(in, readError);
}

bool FileMatchesStream(const std::string& file, std::istream& content, std::uint64_t expectedSize)
{
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(file, error))
        return false;
    const std::uintmax_t size = boost::filesystem::file_size(file, error);
    if (error || size != expectedSize)
        return false;
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return false;
    bool readError = false;
    const std::string fileDigest = Digest(stream, readError);
    if (readError) {
        CLog::Instance()->Log("sample", 4, "Error reading ", file, " to compare it");
        return false;
    }
    return fileDigest == GetStreamMD5(content);
}

} // namespace Quorvel
