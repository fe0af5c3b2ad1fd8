#include "jucequorvellib/src/actions/DataDispatcher.h"

#include "jucequorvellib/actions/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using Writes = std::vector<std::string>;

class DataDispatcherTest : public testing::Test
{
protected:
    DataDispatcherTest()
    {
        mContext.AddParam(1, "P1");
        mContext.AddParam(2, "P2");
        mContext.AddParam(3, "Choice", 0.5F, 3); // item 1 of 3
        mContext.AddParam(4, "Target", 0.0F, 5);
        mContext.AddParam(5, "Level", 0.2F);
    }

    std::unique_ptr<DataDispatcher> Build(const std::string& xml)
    {
        mDocument = ParseFixture(xml);
        auto dispatcher = DataDispatcher::Create(mDocument->Root(), "Dispatch", mContext);
        mContext.parameters.writes.clear();
        return dispatcher;
    }

    // Changes the source's data as the host would, then tells the dispatcher.
    void SetSource(DataDispatcher& dispatcher, std::vector<std::uint8_t> bytes)
    {
        mContext.parameters.params[9].data = std::move(bytes);
        dispatcher.OnParamChanged(9);
    }

    static std::vector<std::uint8_t> FloatBytes(float value)
    {
        std::vector<std::uint8_t> bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        return bytes;
    }

    static std::vector<std::uint8_t> Bytes(float first, std::size_t size, std::uint8_t last)
    {
        std::vector<std::uint8_t> bytes(size, 0x77);
        std::memcpy(bytes.data(), &first, sizeof first);
        bytes.back() = last;
        return bytes;
    }

    Writes TakeWrites() { return std::exchange(mContext.parameters.writes, {}); }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
};

constexpr const char* kBlocks = R"x(<data_dispatcher param="Data">
    <data_block forward_to="P1"/><data_block skip="2*2"/><data_block forward_to="P2" block_size="1"/></data_dispatcher>)x";

TEST_F(DataDispatcherTest, NineBytesGiveTheFloatAndTheByte)
{
    mContext.AddDataParam(9, "Data", {});
    auto dispatcher = Build(kBlocks);
    SetSource(*dispatcher, Bytes(0.25F, 9, 51));
    EXPECT_EQ(TakeWrites(), (Writes{"P1 = 0.25", "P2 = 0.2 notify"}));
}

TEST_F(DataDispatcherTest, EightBytesStopBeforeTheByteAndSaySo)
{
    LogCapture log;
    mContext.AddDataParam(9, "Data", {});
    auto dispatcher = Build(kBlocks);
    SetSource(*dispatcher, Bytes(0.25F, 8, 0));
    EXPECT_EQ(TakeWrites(), (Writes{"P1 = 0.25"}));
    EXPECT_EQ(log.Count("parameters error",
                        "DataDispatcher:" ),
              1U);
    EXPECT_EQ(log.Count("parameters error",
                        "[UpdateViewFromModel] Data Dispatcher : there is more target blocks than available data !"),
              1U);
}

TEST_F(DataDispatcherTest, CheckValueZeroWritesAnEqualFloatAgain)
{
    mContext.AddDataParam(9, "Data", {});
    mContext.parameters.params[1].value = 0.5F;
    auto checked = Build(R"x(<data_dispatcher param="Data"><data_block forward_to="P1"/></data_dispatcher>)x");
    SetSource(*checked, FloatBytes(0.5F));
    EXPECT_TRUE(TakeWrites().empty());
    auto unchecked = Build(R"x(<data_dispatcher param="Data"><data_block forward_to="P1" check_value="0"/></data_dispatcher>)x");
    SetSource(*unchecked, FloatBytes(0.5F));
    EXPECT_EQ(TakeWrites(), (Writes{"P1 = 0.5"}));
}

TEST_F(DataDispatcherTest, ChildrenRebuildTheSourceOnlyWhenAsked)
{
    mContext.AddDataParam(9, "Data", std::vector<std::uint8_t>(9, 0xFF));
    auto quiet = Build(kBlocks);
    mContext.parameters.params[1].value = 0.75F;
    quiet->OnParamChanged(1);
    EXPECT_TRUE(TakeWrites().empty());

    auto rebuilding = Build(std::string(kBlocks).replace(16, 0, " build_data_when_children_changed=\"true\""));
    mContext.parameters.params[2].value = 1.0F;
    rebuilding->OnParamChanged(2);
    EXPECT_EQ(TakeWrites(), (Writes{"Data data 9"}));
    const auto& data = mContext.parameters.params[9].data;
    float first = 0.0F;
    std::memcpy(&first, data.data(), sizeof first);
    EXPECT_EQ(first, 0.75F);
    EXPECT_EQ(data[4], 0);
    EXPECT_EQ(data[8], 255);
}

TEST_F(DataDispatcherTest, ForwardDiscreteIndexWithOffsetAndTheEchoIgnored)
{
    mContext.parameters.params[3] = FakeParam{"Choice", 0.5F, 5, false, {}}; // item 2 of 5
    auto dispatcher = Build(R"x(<data_dispatcher param="Choice" forward_to="Target" dest_offset="1"/>)x");
    dispatcher->OnParamChanged(3);
    EXPECT_EQ(TakeWrites(), (Writes{"Target = 0.75"}));
    dispatcher->OnParamChanged(3); // already at item 3
    EXPECT_TRUE(TakeWrites().empty());
    dispatcher->OnParamChanged(4); // a change of the target does nothing
    EXPECT_TRUE(TakeWrites().empty());
}

TEST_F(DataDispatcherTest, ForwardIndexBeyondTheTargetItemsIsClamped)
{
    mContext.parameters.params[3] = FakeParam{"Choice", 1.0F, 5, false, {}}; // item 4 of 5
    auto dispatcher = Build(R"x(<data_dispatcher param="Choice" forward_to="Target" dest_offset="3"/>)x");
    dispatcher->OnParamChanged(3);
    EXPECT_EQ(TakeWrites(), (Writes{"Target = 1"}));
}

TEST_F(DataDispatcherTest, ForwardConditionOnTheTarget)
{
    auto dispatcher = Build(R"x(<data_dispatcher param="Choice" forward_to="Target" if_dest_equals="0"/>)x");
    dispatcher->OnParamChanged(3);
    EXPECT_EQ(TakeWrites(), (Writes{"Target = 0.25"}));
    mContext.parameters.params[3].value = 0.9F; // item 2
    dispatcher->OnParamChanged(3);              // the target is no longer at item 0
    EXPECT_TRUE(TakeWrites().empty());

    auto continuous = Build(R"x(<data_dispatcher param="Level" forward_to="P1" if_dest_equals="0"/>)x");
    continuous->OnParamChanged(5);
    continuous->OnParamChanged(5);
    EXPECT_EQ(TakeWrites(), (Writes{"P1 = 0.2"}));
}

class DataDispatcherCreation : public DataDispatcherTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(DataDispatcherCreation, RefusesTheDescription)
{
    mContext.AddDataParam(9, "Data", {});
    EXPECT_EQ(ThrownMessage([&] { Build(GetParam().xml); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, DataDispatcherCreation,
    testing::Values(
        DescriptionError{"NoParam", R"x(<data_dispatcher forward_to="P1"/>)x", "No parameter attribute for node Dispatch"},
        DescriptionError{"UnknownParam", R"x(<data_dispatcher param="Nope" forward_to="P1"/>)x", "Param id not found Nope"},
        DescriptionError{"NoForwardTo", R"x(<data_dispatcher param="P1"/>)x", "No parameter attribute for node data_dispatcher"},
        DescriptionError{"UnknownChild", R"x(<data_dispatcher param="Data"><block/></data_dispatcher>)x",
                      "[DATA DISPATCHER] Unknown node block"},
        DescriptionError{"BlockWithoutTarget", R"x(<data_dispatcher param="Data"><data_block skip="0"/></data_dispatcher>)x",
                      "No parameter attribute for node data_block"},
        DescriptionError{"CheckValueTooBig", R"x(<data_dispatcher param="Data"><data_block forward_to="P1" check_value="256"/></data_dispatcher>)x",
                      "attribute check_value too big: 256 (max 255)"},
        DescriptionError{"BadBoolean", R"x(<data_dispatcher param="Data" build_data_when_children_changed="yes"><data_block forward_to="P1"/></data_dispatcher>)x",
                      "Invalid argument for attribute build_data_when_children_changed in node Dispatch: required one of 0, false, 1, true instead of : yes"},
        DescriptionError{"NonNumericOffset", R"x(<data_dispatcher param="P1" forward_to="P2" dest_offset="one"/>)x", "stof"}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
