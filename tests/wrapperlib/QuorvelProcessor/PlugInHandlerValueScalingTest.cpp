// Host normalized values, item indices and the processor's own values.
#include "tests/wrapperlib/QuorvelProcessor/HandlerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace Quorvel;
using namespace Quorvel::test;
using WrapperLib::ParamDescriptor;
using WrapperLib::ParamItemList;
using WrapperLib::PlugInHandler;

ParamItemList MakeList(std::size_t items, std::vector<std::uint32_t> values)
{
    ParamItemList list;
    for (std::size_t i = 0; i < items; ++i)
        list.mItems.push_back("item" + std::to_string(i));
    list.mAutoValues = values.empty();
    if (values.empty())
        for (std::size_t i = 0; i < items; ++i)
            values.push_back(static_cast<std::uint32_t>(i));
    list.mValues = std::move(values);
    return list;
}

struct ToProcessorCase
{
    const char* name;
    std::size_t items;
    std::vector<std::uint32_t> values; // empty: automatic values
    std::int32_t processorValueCount;
    float in;
    bool ok;
    float out;
};

class ScaleToProcessor : public testing::TestWithParam<ToProcessorCase>
{
};

TEST_P(ScaleToProcessor, MapsTheItemIndex)
{
    const ToProcessorCase& c = GetParam();
    const ParamItemList list = MakeList(c.items, c.values);
    ParamDescriptor descriptor;
    descriptor.mName = "Mode";
    descriptor.mIsList = true;
    descriptor.mItemList = &list;
    float out = -1.0f;
    EXPECT_EQ(PlugInHandler::ScaleParamValueToIProcessor(descriptor, c.processorValueCount, out, c.in), c.ok);
    EXPECT_FLOAT_EQ(out, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleToProcessor,
    testing::Values(ToProcessorCase{"AutoMiddle", 5, {}, 0, 0.5f, true, 0.5f},
                    ToProcessorCase{"AutoTop", 5, {}, 0, 1.0f, true, 1.0f},
                    ToProcessorCase{"AutoBottom", 5, {}, 0, 0.0f, true, 0.0f},
                    ToProcessorCase{"AutoNineValues", 5, {}, 9, 0.5f, true, 0.25f},
                    ToProcessorCase{"ExplicitValues", 3, {0, 3, 7}, 8, 0.5f, true, 3.0f / 7.0f},
                    ToProcessorCase{"OneItem", 1, {}, 0, 0.8f, true, 0.0f},
                    ToProcessorCase{"AboveRangeClamps", 4, {}, 0, 7.0f, true, 1.0f},
                    ToProcessorCase{"NegativeClamps", 4, {}, 0, -3.0f, true, 0.0f},
                    ToProcessorCase{"NotANumber", 4, {}, 0, std::nanf(""), true, 0.0f},
                    ToProcessorCase{"ValueBeyondCount", 3, {0, 3, 9}, 8, 1.0f, false, 1.0f},
                    ToProcessorCase{"MissingValue", 3, {0, 3}, 8, 1.0f, false, 1.0f}),
    [](const testing::TestParamInfo<ToProcessorCase>& info) { return std::string(info.param.name); });

struct ToParamCase
{
    const char* name;
    std::size_t items;
    std::vector<std::uint32_t> values;
    std::int32_t processorValueCount;
    float in;
    float out;
};

class ScaleToParam : public testing::TestWithParam<ToParamCase>
{
};

TEST_P(ScaleToParam, FindsTheItem)
{
    const ToParamCase& c = GetParam();
    const ParamItemList list = MakeList(c.items, c.values);
    ParamDescriptor descriptor;
    descriptor.mIsList = true;
    descriptor.mItemList = &list;
    EXPECT_FLOAT_EQ(PlugInHandler::ScaleIProcessorValueToParam(descriptor, c.processorValueCount, c.in), c.out);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScaleToParam,
                         testing::Values(ToParamCase{"ExplicitValues", 3, {0, 3, 7}, 8, 3.0f / 7.0f, 0.5f},
                                         ToParamCase{"AutoValues", 5, {}, 0, 0.5f, 0.5f},
                                         ToParamCase{"OneItem", 1, {}, 0, 0.9f, 0.0f},
                                         ToParamCase{"NotFound", 3, {0, 3, 7}, 8, 0.25f, 0.0f}),
                         [](const testing::TestParamInfo<ToParamCase>& info) { return std::string(info.param.name); });

TEST(ValueScaling, ContinuousValuesPassUnchanged)
{
    ParamDescriptor descriptor;
    float out = 0.0f;
    EXPECT_TRUE(PlugInHandler::ScaleParamValueToIProcessor(descriptor, 5, out, 0.3f));
    EXPECT_EQ(out, 0.3f);
    EXPECT_EQ(PlugInHandler::ScaleIProcessorValueToParam(descriptor, 5, 0.3f), 0.3f);
}

TEST(ValueScaling, FailuresNameTheParameter)
{
    HandlerLogCapture log;
    const ParamItemList list = MakeList(3, {0, 3, 9});
    ParamDescriptor descriptor;
    descriptor.mName = "Voicing";
    descriptor.mIsList = true;
    descriptor.mItemList = &list;
    float out = 0.0f;
    EXPECT_FALSE(PlugInHandler::ScaleParamValueToIProcessor(descriptor, 8, out, 1.0f));
    EXPECT_EQ(log.Matching("PlugInHandler:344 [ScaleParamValueToIProcessor] wrong value to map\n[LOG] ## desc.mName = "
                           "Voicing\n[LOG] ## desc_value_mapped = 9\n[LOG] ## inProcessorValueNb = 8",
                           "parameters", CLog::kError)
                  .size(),
              1u);
    EXPECT_EQ(PlugInHandler::ScaleIProcessorValueToParam(descriptor, 8, 0.3f), 0.0f);
    EXPECT_EQ(log.Matching("PlugInHandler:404 [ScaleIProcessorValueToParam] wrong value to map\n[LOG] ## inDesc.mName = "
                           "Voicing\n[LOG] ## processor_values_size = 3\n[LOG] ## processor_int = 2\n[LOG] ## "
                           "inProcessorValueNb = 8")
                  .size(),
              1u);
}

class PacketCreation : public testing::Test
{
protected:
    PacketCreation() : mEngine(HARLOWE_FAKE_ENGINE_PLAIN_PATH)
    {
        mEngine.Config().mParameterCount = 6;
        mEngine.Config().mDiscrete = {{4, 9}};
        mFactories = std::make_unique<LoadedFactories>(mEngine.Path());
        mHandler = std::make_unique<PlugInHandler>("Fake Engine", 1, mFactories->mPair.mProcessorFactory, nullptr);
        mList = MakeList(5, {});
        mDescriptor.mName = "Pickup";
        mDescriptor.mIsList = true;
        mDescriptor.mItemList = &mList;
        mDescriptor.mPlugInsBinding = 4;
    }
    ~PacketCreation() override
    {
        mHandler.reset();
        mFactories.reset();
    }

    HandlerLogCapture mLog;
    FakeEngineLibrary mEngine;
    std::unique_ptr<LoadedFactories> mFactories;
    std::unique_ptr<PlugInHandler> mHandler;
    ParamItemList mList;
    ParamDescriptor mDescriptor;
};

TEST_F(PacketCreation, ScalesWithTheEngineValueCount)
{
    ASSERT_TRUE(mHandler->InitProcessor(false));
    Processor::ParameterPacket packet;
    ASSERT_TRUE(mHandler->CreateParameterPacket(mDescriptor, packet, 0.5f));
    EXPECT_EQ(packet.mId, 4);
    EXPECT_EQ(packet.mSampleOffset, 0);
    EXPECT_FLOAT_EQ(packet.mValue, 0.25f); // item 2 of a processor with 9 values
    float value = 0.5f;
    EXPECT_TRUE(mHandler->ToEngineValue(mDescriptor, value));
    EXPECT_FLOAT_EQ(value, 0.25f);
}

TEST_F(PacketCreation, UnknownIdAndUnboundHandlerAreReported)
{
    Processor::ParameterPacket packet;
    EXPECT_FALSE(mHandler->CreateParameterPacket(mDescriptor, packet, 0.5f));
    EXPECT_EQ(mLog.Matching(" The Pluginhandler is not initialized PlugInHandler:270 [CreateParameterPacket] ",
                            "internal", CLog::kError)
                  .size(),
              1u);
    ASSERT_TRUE(mHandler->InitProcessor(false));
    mDescriptor.mPlugInsBinding = 40;
    EXPECT_FALSE(mHandler->CreateParameterPacket(mDescriptor, packet, 0.5f));
    EXPECT_EQ(mLog.Matching("PlugInHandler:289 [CreateParameterPacket] processor param id 40 (Pickup) not found on "
                            "audio engine (map size is 6) 'Fake Engine'",
                            "internal", CLog::kError)
                  .size(),
              1u);
}

TEST_F(PacketCreation, UnmappableValueIsSentUnscaled)
{
    ASSERT_TRUE(mHandler->InitProcessor(false));
    mList = MakeList(3, {0, 3, 12});
    Processor::ParameterPacket packet;
    EXPECT_TRUE(mHandler->CreateParameterPacket(mDescriptor, packet, 0.9f));
    EXPECT_EQ(packet.mValue, 0.9f);
    EXPECT_EQ(mLog.Matching("PlugInHandler:283 [CreateParameterPacket] couldnot map", "parameters").size(), 1u);
}

} // namespace
