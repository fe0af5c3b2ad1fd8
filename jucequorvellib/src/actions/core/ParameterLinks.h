#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// How linked parameters follow their source.
enum class LinkMode
{
    Relative,       // by the source's move
    KeepDifference, // at their stored distance from the source
    Absolute,       // to the source's very value
};

// The names of a numbered family: prefix + 1..count + suffix.
std::vector<std::string> ComposeNumberedNames(std::string_view prefix, int count, std::string_view suffix);

// Which parameter of a family is the source, which follow it and at what distance. All values are
// normalized (0..1) in single precision.
class ParameterLinks
{
public:
    static constexpr float kNoSourceValue = -1.0F;

    explicit ParameterLinks(LinkMode mode) : mMode(mode) {}

    // 3: `id` becomes the source; 1: it follows (keeping an existing difference); 0: it stops
    // following; other statuses change nothing. `value` is the parameter's current value.
    void SetStatus(std::uint32_t id, int status, float value);

    // The source moved to `value`: calls `move` (id, target) for every follower whose target
    // differs from its current value, in id order. Changes of another parameter do nothing.
    void OnSourceChanged(std::uint32_t id, float value, const std::function<float(std::uint32_t)>& currentValue,
                         const std::function<void(std::uint32_t, float)>& move);

    // A follower moved by itself: it keeps its new distance to the source.
    void OnFollowerChanged(std::uint32_t id, float value);

    std::optional<std::uint32_t> GetSource() const { return mSource; }
    float GetLastSourceValue() const { return mLastSourceValue; }
    bool IsFollowing(std::uint32_t id) const { return mDiffs.count(id) != 0; }

private:
    LinkMode mMode;
    std::optional<std::uint32_t> mSource;
    float mLastSourceValue = kNoSourceValue;
    std::map<std::uint32_t, float> mDiffs; // follower -> source value minus its value
};

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
