// The engine's data streams: sized at set-up, bound to their stream parameters by address,
// filled by the blocks, and the engine's values back to the controller.
#include "basictools/CException.h"
#include "tests/wrapperlib/HostProcessing/HostProcessingSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Quorvel::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class StreamBinding : public ::testing::Test, public ProcessingRig
{
protected:
    void SetUp() override
    {
        mEngineLibrary.Config().mFeedback = 2;
        ParameterDescriptors& d = InstrumentParamDescArray::GetInstrumentDescriptors(static_cast<std::uint32_t>(mInstrument));
        d.mVstParamDescriptors[TestIds::kDrive].mStreamValue = 1;
        d.mVstParamDescriptors[TestIds::kText].mStreamValue = 0;
        d.mStreamIds = {TestIds::kDrive, TestIds::kText};
        Create();
    }
    ParameterDescriptors& Descriptors()
    {
        return InstrumentParamDescArray::GetInstrumentDescriptors(static_cast<std::uint32_t>(mInstrument));
    }
    const void* AddressIn(const ParamValue& value)
    {
        const void* address = nullptr;
        EXPECT_FALSE(value.IsFloat());
        std::memcpy(&address, value.GetData(), sizeof(address));
        return address;
    }
};

TEST_F(StreamBinding, SetUpSizesTheStreamsAndHandsTheirAddressesToTheParameters)
{
    auto& streams = mProcessing->GetProcessDataManager()->GetFeedbackStreams(0);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].GetCapacity(), 0u);
    mController.mEngine.TakeSetCalls();
    SetUpProcessing(48000.0, 4096);
    EXPECT_EQ(streams[0].GetCapacity(), 9601u);
    const auto calls = mController.mEngine.TakeSetCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].mId, TestIds::kDrive);
    EXPECT_EQ(calls[0].mSource, IProcessingController::kSourceEngine);
    EXPECT_EQ(AddressIn(calls[0].mValue), &streams[1]);
    EXPECT_EQ(AddressIn(calls[1].mValue), &streams[0]);

    HostBlock host(48000.0);
    host.Next(440);
    mProcessing->process(host.mData);
    std::vector<float> values(1000);
    EXPECT_GT(streams[0].Read(values.data(), 1000), 0u);

    mProcessing->UnbindStreamParams(mInstrument, 0);
    const auto cleared = mController.mEngine.TakeSetCalls();
    ASSERT_EQ(cleared.size(), 2u);
    EXPECT_EQ(AddressIn(cleared[0].mValue), nullptr);
}

TEST_F(StreamBinding, TwoParametersOnOneStreamAreReportedNotThrownFromSetUp)
{
    Descriptors().mVstParamDescriptors[TestIds::kText].mStreamValue = 1;
    EXPECT_THROW(mProcessing->BindStreamParams(mInstrument, 0), Quorvel::CException);
    EXPECT_EQ(mProcessing->setupProcessing(MakeSetup(48000.0)), kResultOk);
    EXPECT_EQ(mLog.Count("Multiple streams define the same id for their \"stream\" attribute."), 1u);
}

TEST_F(StreamBinding, AStreamParameterMissingFromTheInstrumentStopsTheSlotsBinding)
{
    Descriptors().mStreamIds = {TestIds::kDrive, 5000};
    mController.mEngine.TakeSetCalls();
    mProcessing->BindStreamParams(mInstrument, 0);
    EXPECT_EQ(mController.mEngine.TakeSetCalls().size(), 1u);
    EXPECT_EQ(mLog.Matching("Can't send engine value to controller: param 5000 doesn't exist in slot 0", "parameters")
                  .size(),
              1u);
}

TEST_F(StreamBinding, EngineValuesReachTheControllerOnlyWhenChanged)
{
    SetUpProcessing(48000.0, 4096);
    mEngineLibrary.Config().mOutgoingParameters = 0;
    // The engine reports its gain (read back) after the blocks; the controller already holds
    // the same value for one pull and another value for the next.
    HostBlock host(48000.0);
    for (int b = 0; b < 40; ++b)
    {
        host.Next(512);
        mProcessing->process(host.mData);
    }
    mController.mEngine.TakeSetCalls();
    mController.mEngine.mValues[TestIds::kGain] = ParamValue(-1.0f);
    mProcessing->PullEngineOutputParams();
    const auto calls = mController.mEngine.TakeSetCalls();
    bool gain = false;
    for (const auto& call : calls)
        if (call.mId == TestIds::kGain)
        {
            gain = true;
            EXPECT_EQ(call.mSource, IProcessingController::kSourceEngine);
            mController.mEngine.mValues[TestIds::kGain] = call.mValue;
        }
    EXPECT_TRUE(gain);
    for (int b = 0; b < 40; ++b)
    {
        host.Next(512);
        mProcessing->process(host.mData);
    }
    mProcessing->PullEngineOutputParams();
    for (const auto& call : mController.mEngine.TakeSetCalls())
        EXPECT_NE(call.mId, TestIds::kGain);
}

} // namespace
} // namespace Quorvel::test
