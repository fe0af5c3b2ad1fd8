#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// The 64-bit djb2 hash of a tag (h = 5381; h = h * 33 + c over the bytes as
// signed chars).
constexpr std::uint64_t Djb2(std::string_view text)
{
    std::uint64_t hash = 5381;
    for (const char c : text)
        hash = hash * 33 + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
    return hash;
}

// Every tag the component factory knows, and every tag of the actions node: the
// widgets and actions of later subsystems register their creators under these
// texts as they arrive.
const std::vector<std::string_view>& ComponentTags();
const std::vector<std::string_view>& ActionTags();

// Creators by tag text. Two texts with one hash would build the wrong widget if
// only the hash were compared, so the text is the key; tags are case-sensitive.
template <class Creator>
class TagRegistry
{
public:
    // A second registration of a tag replaces the first.
    void Register(std::string_view tag, Creator creator) { mCreators[std::string(tag)] = std::move(creator); }
    // Removes a tag's creator (tests that stand in for a subsystem's widgets put the table back).
    void Unregister(std::string_view tag) { mCreators.erase(std::string(tag)); }
    const Creator* Find(std::string_view tag) const
    {
        const auto found = mCreators.find(std::string(tag));
        return found == mCreators.end() ? nullptr : &found->second;
    }
    bool Contains(std::string_view tag) const { return Find(tag) != nullptr; }
    std::size_t Size() const { return mCreators.size(); }

    // The tags of `table` that have no creator yet, in table order.
    std::vector<std::string_view> Missing(const std::vector<std::string_view>& table) const
    {
        std::vector<std::string_view> missing;
        for (const std::string_view tag : table)
            if (!Contains(tag))
                missing.push_back(tag);
        return missing;
    }

private:
    std::unordered_map<std::string, Creator> mCreators;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
