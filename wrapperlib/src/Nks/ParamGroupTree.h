#pragma once

// The parameters as NKS pages show them: ordered sections, each with ordered groups of
// (id, name) entries. A parameter's section is its parent group name ("Master" when empty) and
// its group its group name ("Main" when empty); "Master" and "Main" come first.

#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::WrapperLib {

struct NksParamEntry
{
    std::uint32_t mId = kNoParamId;
    std::string mName;

    bool operator==(const NksParamEntry&) const = default;
};

struct ParamGroup
{
    std::string mName;
    std::vector<NksParamEntry> mEntries;
};

struct ParamSection
{
    std::string mName;
    std::vector<ParamGroup> mGroups;
};

using ParamGroupTree = std::vector<ParamSection>;

inline constexpr const char* kDefaultSectionName = "Master";
inline constexpr const char* kDefaultGroupName = "Main";

// Only parameters a host keeps: not a MIDI controller helper (host flags exactly 1024) and saved
// in the state or in presets.
bool IsNksVisible(const ParamDescriptor& descriptor);

// Acts only when `text` begins with the whole prefix: the rest, trimmed of blanks, replaces the
// text unless it is empty or begins with a decimal digit.
std::string StripNamePrefix(const std::string& text, const std::string& prefix);

// `parameters`: (id, descriptor) in id order; invisible ones are skipped.
ParamGroupTree BuildParamGroupTree(const std::vector<std::pair<std::uint32_t, const ParamDescriptor*>>& parameters);

} // namespace Quorvel::WrapperLib
