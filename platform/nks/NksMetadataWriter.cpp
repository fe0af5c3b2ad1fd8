#include "platform/nks/NksMetadataWriter.h"

#include <msgpack.hpp>

#include <algorithm>

namespace nks::metadata::v1 {

namespace {

constexpr std::uint8_t kFirstIconStyle = 6;

Result Fail(std::string message)
{
    return Result{1, std::move(message)};
}

Result ValidatePage(const Page& page, const char* what)
{
    if (page.name.empty())
        return Fail(std::string("a ") + what + " has no name");
    for (const Parameter& parameter : page.parameters)
        if (parameter.id == kNoParameterId)
            return Fail(std::string("the ") + what + " \"" + page.name + "\" lists a parameter without id");
    return {};
}

using Packer = msgpack::packer<msgpack::sbuffer>;

void PackString(Packer& packer, const std::string& text)
{
    packer.pack_str(static_cast<std::uint32_t>(text.size()));
    packer.pack_str_body(text.data(), static_cast<std::uint32_t>(text.size()));
}

void PackPage(Packer& packer, const Page& page)
{
    packer.pack_map(2);
    PackString(packer, "name");
    PackString(packer, page.name);
    PackString(packer, "parameters");
    packer.pack_array(static_cast<std::uint32_t>(page.parameters.size()));
    for (const Parameter& parameter : page.parameters)
    {
        packer.pack_map(2);
        PackString(packer, "id");
        packer.pack_uint32(parameter.id);
        PackString(packer, "name");
        PackString(packer, parameter.name);
    }
}

} // namespace

Result validate(const Metadata& metadata)
{
    for (const Page& page : metadata.performance_mode)
        if (Result r = ValidatePage(page, "performance page"); r.status != 0)
            return r;
    for (const Group& group : metadata.groups)
    {
        if (group.name.empty())
            return Fail("a navigation group has no name");
        for (const Section& section : group.sections)
            if (Result r = ValidatePage(section, "section"); r.status != 0)
                return r;
    }
    for (const auto& [id, attributes] : metadata.descriptive_info)
    {
        const std::string which = "parameter " + std::to_string(id);
        if (id == kNoParameterId)
            return Fail("a descriptive record has no parameter id");
        if (attributes.type > kMaxTypeCode)
            return Fail(which + ": type code out of range");
        if (attributes.style > kMaxStyleCode)
            return Fail(which + ": style code out of range");
        if (attributes.style >= kFirstIconStyle && attributes.display_values.empty())
            return Fail(which + ": an icon style needs display values");
        if (!attributes.display_values.empty() && attributes.display_values.size() != attributes.value_count)
            return Fail(which + ": the display values do not match the value count");
    }
    return {};
}

Result write(const Metadata& metadata, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (Result r = validate(metadata); r.status != 0)
        return r;

    msgpack::sbuffer buffer;
    Packer packer(buffer);
    packer.pack_map(3);
    PackString(packer, "version");
    packer.pack_uint32(1);

    PackString(packer, "parameter_descriptive_info");
    std::vector<std::uint32_t> ids;
    ids.reserve(metadata.descriptive_info.size());
    for (const auto& entry : metadata.descriptive_info)
        ids.push_back(entry.first);
    std::sort(ids.begin(), ids.end());
    packer.pack_map(static_cast<std::uint32_t>(ids.size()));
    for (const std::uint32_t id : ids)
    {
        const auto& attributes = metadata.descriptive_info.at(id);
        packer.pack_uint32(id);
        packer.pack_map(4);
        PackString(packer, "type");
        packer.pack_uint8(attributes.type);
        PackString(packer, "style");
        packer.pack_uint8(attributes.style);
        PackString(packer, "value_count");
        packer.pack_uint32(attributes.value_count);
        PackString(packer, "display_values");
        packer.pack_array(static_cast<std::uint32_t>(attributes.display_values.size()));
        for (const std::string& value : attributes.display_values)
            PackString(packer, value);
    }

    PackString(packer, "parameter_navigation");
    packer.pack_map(2);
    PackString(packer, "performance_mode");
    packer.pack_array(static_cast<std::uint32_t>(metadata.performance_mode.size()));
    for (const Page& page : metadata.performance_mode)
        PackPage(packer, page);
    PackString(packer, "groups");
    packer.pack_array(static_cast<std::uint32_t>(metadata.groups.size()));
    for (const Group& group : metadata.groups)
    {
        packer.pack_map(2);
        PackString(packer, "name");
        PackString(packer, group.name);
        PackString(packer, "sections");
        packer.pack_array(static_cast<std::uint32_t>(group.sections.size()));
        for (const Section& section : group.sections)
            PackPage(packer, section);
    }

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
    out.assign(bytes, bytes + buffer.size());
    return {};
}

} // namespace nks::metadata::v1
