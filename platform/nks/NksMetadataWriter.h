#pragma once

// The NKS metadata document that an NKS host asks a plug-in for: a performance page, the
// navigation groups with their sections, and descriptive records of particular parameters,
// validated and encoded as one MessagePack map.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace nks::metadata::v1 {

struct parameter_descriptive_info
{
    // Type codes 0 to 4 (3 and 4 are the discrete types); style codes 0 to 7 (6 and 7 are icon
    // styles and need display values).
    struct Attributes
    {
        std::uint8_t type = 0;
        std::uint8_t style = 0;
        std::uint32_t value_count = 0;
        std::vector<std::string> display_values;

        bool operator==(const Attributes&) const = default;
    };
};

struct Parameter
{
    std::uint32_t id = 0;
    std::string name;

    bool operator==(const Parameter&) const = default;
};

// A performance page, or a section of a navigation group.
struct Page
{
    std::string name;
    std::vector<Parameter> parameters;

    bool operator==(const Page&) const = default;
};
using Section = Page;

struct Group
{
    std::string name;
    std::vector<Section> sections;

    bool operator==(const Group&) const = default;
};

struct Metadata
{
    std::unordered_map<std::uint32_t, parameter_descriptive_info::Attributes> descriptive_info;
    std::vector<Page> performance_mode;
    std::vector<Group> groups;
};

struct Result
{
    int status = 0; // 0 success
    std::string message;
};

inline constexpr std::uint8_t kMaxTypeCode = 4;
inline constexpr std::uint8_t kMaxStyleCode = 7;
inline constexpr std::uint32_t kNoParameterId = 0xFFFFFFFFu;
// The named waveform display values.
inline constexpr const char* kWaveNoise = "noise";
inline constexpr const char* kWaveSquare = "square";
inline constexpr const char* kWaveSaw = "saw";
inline constexpr const char* kWaveSaw2 = "saw2";
inline constexpr const char* kWaveSaw3 = "saw3";
inline constexpr const char* kWaveSine = "sine";
inline constexpr const char* kWaveTriangle = "triangle";
inline constexpr const char* kWaveDefault = "default";

// Checks the metadata: named pages, groups and sections, parameter ids, codes in range, icon
// styles with display values, display values matching the value count.
Result validate(const Metadata& metadata);
// Validates, then fills `out` with the encoded document (left empty on failure). Descriptive
// records are written in id order, so one metadata always gives the same bytes.
Result write(const Metadata& metadata, std::vector<std::uint8_t>& out);

} // namespace nks::metadata::v1
