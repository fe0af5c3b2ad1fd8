#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>

namespace Quorvel {

// Settings of the performance logger, read from PERF_ environment variables or, failing
// those, from the PERF_ lines of "log.conf".
struct PerfLoggerConf
{
    enum CharSet : std::int32_t
    {
        kFillBlock = 0,
        kShaded = 1,
        kAscii = 2,
    };

    // The histogram counts hold this many bars.
    static constexpr std::int32_t kMaxHistoBars = 20;

    bool mEnabled = false;
    bool mColor = true;
    std::string mHistoMeasure;
    std::int32_t mHistoBars = 10;
    std::int32_t mHistoHeight = 4;
    std::int64_t mHistoMinNs = 0;
    std::int64_t mHistoMaxNs = 1'000'000;
    float mHistoMinRatio = 0.0f;
    float mHistoMaxRatio = 1.0f;
    std::int32_t mHistoCharSet = kFillBlock;

    // The value of a setting, or nothing when it is absent.
    using Lookup = std::function<std::optional<std::string>(const std::string& key)>;

    // Applies the settings that `lookup` gives. Bad values are reported on `messages` (one
    // line each, flushed) and fall back to safe values; nothing throws.
    void Read(const Lookup& lookup, std::ostream& messages);

    // The PERF_ keys of a configuration file; a later line of the same key wins.
    static std::map<std::string, std::string> ParseConfigFile(std::istream& in);

    // The environment variable when it is set (even to an empty text), else the file's value.
    static Lookup EnvironmentThenFile(std::map<std::string, std::string> fileValues);
};

} // namespace Quorvel
