// The NKS metadata writer: what it refuses, and that what it accepts decodes to the same
// structure with an independent MessagePack reader.
#include "support/NksMetadataDecoder.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <functional>

namespace Quorvel::test {
namespace {

namespace v1 = nks::metadata::v1;

v1::Metadata ValidMetadata()
{
    v1::Metadata metadata;
    metadata.performance_mode.push_back({"Main", {{0, "Bright"}, {12, "Drive"}}});
    metadata.groups.push_back({"Master", {{"Main", {{0, "Bright"}}}, {"Tremolo", {{5, "Rate"}, {6, "Depth"}}}}});
    metadata.descriptive_info[7] = {1, 0, 0, {}};
    metadata.descriptive_info[3] = {3, 6, 3, {"sine", "saw", "S&H"}};
    return metadata;
}

TEST(NksMetadataWriter, WhatIsWrittenDecodesToTheSameStructure)
{
    const v1::Metadata metadata = ValidMetadata();
    std::vector<std::uint8_t> bytes;
    const v1::Result result = v1::write(metadata, bytes);
    ASSERT_EQ(result.status, 0) << result.message;
    const DecodedNksMetadata decoded = DecodeNksMetadata(bytes.data(), bytes.size());
    EXPECT_EQ(decoded.mVersion, 1u);
    EXPECT_EQ(decoded.mPerformance, metadata.performance_mode);
    EXPECT_EQ(decoded.mGroups, metadata.groups);
    ASSERT_EQ(decoded.mDescriptiveInfo.size(), 2u);
    EXPECT_EQ(decoded.mDescriptiveInfo.at(7), metadata.descriptive_info.at(7));
    EXPECT_EQ(decoded.mDescriptiveInfo.at(3), metadata.descriptive_info.at(3));

    // One metadata, one encoding.
    std::vector<std::uint8_t> again;
    v1::write(metadata, again);
    EXPECT_EQ(again, bytes);
}

struct RejectCase
{
    const char* mName;
    std::function<void(v1::Metadata&)> mBreak;
};

class NksMetadataRejects : public ::testing::TestWithParam<RejectCase>
{
};

TEST_P(NksMetadataRejects, InvalidMetadataIsRefusedAndNothingIsEncoded)
{
    v1::Metadata metadata = ValidMetadata();
    GetParam().mBreak(metadata);
    std::vector<std::uint8_t> bytes{1, 2, 3};
    const v1::Result result = v1::write(metadata, bytes);
    EXPECT_NE(result.status, 0);
    EXPECT_FALSE(result.message.empty());
    EXPECT_TRUE(bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NksMetadataRejects,
    ::testing::Values(RejectCase{"type code 5", [](v1::Metadata& m) { m.descriptive_info[7].type = 5; }},
                      RejectCase{"style code 8", [](v1::Metadata& m) { m.descriptive_info[7].style = 8; }},
                      RejectCase{"icon style without values",
                                 [](v1::Metadata& m) { m.descriptive_info[9] = {3, 7, 0, {}}; }},
                      RejectCase{"values unlike the count",
                                 [](v1::Metadata& m) { m.descriptive_info[3].value_count = 4; }},
                      RejectCase{"unnamed page", [](v1::Metadata& m) { m.performance_mode[0].name.clear(); }},
                      RejectCase{"unnamed group", [](v1::Metadata& m) { m.groups[0].name.clear(); }},
                      RejectCase{"unnamed section", [](v1::Metadata& m) { m.groups[0].sections[1].name.clear(); }},
                      RejectCase{"parameter without id",
                                 [](v1::Metadata& m) { m.performance_mode[0].parameters[0].id = v1::kNoParameterId; }}),
    [](const auto& info) { return ParamName(info.param.mName); });

} // namespace
} // namespace Quorvel::test
