#include "wrapperlib/src/Params/ISamplesManager.h"

#include <algorithm>
#include <cstring>

namespace Quorvel::WrapperLib {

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
