#pragma once

// Reads an NKS metadata document back with msgpack-cxx's own decoder, strictly: every key the
// document must have, nothing else, each value of its type. Throws std::runtime_error otherwise.

#include "platform/nks/NksMetadataWriter.h"

#include <msgpack.hpp>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace Quorvel::test {

struct DecodedNksMetadata
{
    std::uint64_t mVersion = 0;
    std::map<std::uint32_t, nks::metadata::v1::parameter_descriptive_info::Attributes> mDescriptiveInfo;
    std::vector<nks::metadata::v1::Page> mPerformance;
    std::vector<nks::metadata::v1::Group> mGroups;
};

namespace nksdecode {

inline void Require(bool condition, const std::string& what)
{
    if (!condition)
        throw std::runtime_error("NKS document: " + what);
}

inline std::map<std::string, msgpack::object> Map(const msgpack::object& object, std::set<std::string> keys)
{
    Require(object.type == msgpack::type::MAP, "a map was expected");
    std::map<std::string, msgpack::object> out;
    for (std::uint32_t k = 0; k < object.via.map.size; ++k)
    {
        const auto& entry = object.via.map.ptr[k];
        Require(entry.key.type == msgpack::type::STR, "map keys are texts");
        const std::string key = entry.key.as<std::string>();
        Require(keys.erase(key) == 1, "unexpected key " + key);
        out.emplace(key, entry.val);
    }
    Require(keys.empty(), "a key is missing");
    return out;
}

inline std::string Text(const msgpack::object& object)
{
    Require(object.type == msgpack::type::STR, "a text was expected");
    return object.as<std::string>();
}

inline std::uint64_t Unsigned(const msgpack::object& object)
{
    Require(object.type == msgpack::type::POSITIVE_INTEGER, "an unsigned number was expected");
    return object.via.u64;
}

inline const msgpack::object_array& Array(const msgpack::object& object)
{
    Require(object.type == msgpack::type::ARRAY, "a list was expected");
    return object.via.array;
}

inline nks::metadata::v1::Page Page(const msgpack::object& object)
{
    auto fields = Map(object, {"name", "parameters"});
    nks::metadata::v1::Page page{Text(fields["name"]), {}};
    const auto& parameters = Array(fields["parameters"]);
    for (std::uint32_t k = 0; k < parameters.size; ++k)
    {
        auto entry = Map(parameters.ptr[k], {"id", "name"});
        page.parameters.push_back(
            {static_cast<std::uint32_t>(Unsigned(entry["id"])), Text(entry["name"])});
    }
    return page;
}

} // namespace nksdecode

inline DecodedNksMetadata DecodeNksMetadata(const void* bytes, std::size_t size)
{
    using namespace nksdecode;
    const msgpack::object_handle handle = msgpack::unpack(static_cast<const char*>(bytes), size);
    auto top = Map(handle.get(), {"version", "parameter_descriptive_info", "parameter_navigation"});
    DecodedNksMetadata decoded;
    decoded.mVersion = Unsigned(top["version"]);

    const msgpack::object& info = top["parameter_descriptive_info"];
    Require(info.type == msgpack::type::MAP, "descriptive info is a map");
    for (std::uint32_t k = 0; k < info.via.map.size; ++k)
    {
        const auto& entry = info.via.map.ptr[k];
        auto fields = Map(entry.val, {"type", "style", "value_count", "display_values"});
        nks::metadata::v1::parameter_descriptive_info::Attributes attributes;
        attributes.type = static_cast<std::uint8_t>(Unsigned(fields["type"]));
        attributes.style = static_cast<std::uint8_t>(Unsigned(fields["style"]));
        attributes.value_count = static_cast<std::uint32_t>(Unsigned(fields["value_count"]));
        const auto& values = Array(fields["display_values"]);
        for (std::uint32_t v = 0; v < values.size; ++v)
            attributes.display_values.push_back(Text(values.ptr[v]));
        decoded.mDescriptiveInfo.emplace(static_cast<std::uint32_t>(Unsigned(entry.key)), attributes);
    }

    auto navigation = Map(top["parameter_navigation"], {"performance_mode", "groups"});
    const auto& pages = Array(navigation["performance_mode"]);
    for (std::uint32_t k = 0; k < pages.size; ++k)
        decoded.mPerformance.push_back(Page(pages.ptr[k]));
    const auto& groups = Array(navigation["groups"]);
    for (std::uint32_t k = 0; k < groups.size; ++k)
    {
        auto fields = Map(groups.ptr[k], {"name", "sections"});
        nks::metadata::v1::Group group{Text(fields["name"]), {}};
        const auto& sections = Array(fields["sections"]);
        for (std::uint32_t s = 0; s < sections.size; ++s)
            group.sections.push_back(Page(sections.ptr[s]));
        decoded.mGroups.push_back(std::move(group));
    }
    return decoded;
}

} // namespace Quorvel::test
