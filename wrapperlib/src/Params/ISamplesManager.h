#pragma once

#include <cstdint>
#include <string>

namespace Quorvel::WrapperLib {

// The samples manager's interface. AudioSample is the data block of an audio-sample parameter,
// copied byte for byte into parameter values and portable archives: its layout is fixed.
class ISamplesManager
{
public:
    struct AudioSample
    {
        static constexpr std::size_t kPathSize = 256;

        AudioSample(const std::string& path, std::int32_t first, std::int32_t second);

        // The record's stored form, the bytes of an audio-sample parameter in states and presets:
        // a portable binary archive (library version 10, least significant byte first) holding
        // one untracked record of class version 0.
        static std::string SerializeToString(const AudioSample& sample);

        char mPath[kPathSize];
        std::uint64_t mLength;
        std::int32_t mFirst;
        std::int32_t mSecond;
    };

    virtual ~ISamplesManager() = default;
};

static_assert(sizeof(ISamplesManager::AudioSample) == 272, "stored byte for byte");

} // namespace Quorvel::WrapperLib
