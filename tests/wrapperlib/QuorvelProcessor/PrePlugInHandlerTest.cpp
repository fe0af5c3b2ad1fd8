// The shared pre-processor: handler kinds per library, the common id numbering, values held back
// while the pre-processor is not active for a slot and sent when it becomes active.
#include "tests/wrapperlib/QuorvelProcessor/HandlerTestSupport.h"
#include "wrapperlib/src/QuorvelProcessor/MultiPlugInHandler.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInHandlerFactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Quorvel;
using namespace Quorvel::test;
using WrapperLib::MultiPlugInHandler;
using WrapperLib::ParamDescriptor;
using WrapperLib::PlugInHandler;
using WrapperLib::PrePlugInHandler;
using WrapperLib::TransmissionTarget;

TEST(PreProcessorHandlers, LibraryWithoutPreProcessorGivesPlainHandlers)
{
    FakeEngineLibrary engine(HARLOWE_FAKE_ENGINE_PLAIN_PATH);
    LoadedFactories factories(engine.Path());
    std::unique_ptr<PrePlugInHandler> holder;
    auto handler = WrapperLib::CreateHandlerForFactories("Engine", 1, factories.mPair, holder, nullptr);
    ASSERT_TRUE(handler->InitProcessor(false));
    EXPECT_EQ(dynamic_cast<MultiPlugInHandler*>(handler.get()), nullptr);
    EXPECT_EQ(holder, nullptr);
    EXPECT_FALSE(handler->IsPreProcessorActive());
    EXPECT_EQ(&handler->GetParameterMap(1), &handler->GetParameterMap(0));
}

// Two slots of a library with a 100-parameter processor and a 20-parameter pre-processor whose
// parameter 3 is "PresetLoading".
class SharedPreProcessor : public testing::Test
{
protected:
    SharedPreProcessor() : mEngine(HARLOWE_FAKE_ENGINE_FULL_PATH)
    {
        mEngine.Config().mParameterCount = 100;
        mEngine.Config().mPreParameterCount = 20;
        mEngine.Config().mNames = {{3, "PresetLoading"}};
        mEngine.Config().mDiscrete = {{5, 9}};
        mFactories = std::make_unique<LoadedFactories>(mEngine.Path());
        mFirst = WrapperLib::CreateHandlerForFactories("Engine", 1, mFactories->mPair, mHolder, nullptr);
        mSecond = WrapperLib::CreateHandlerForFactories("Engine", 1, mFactories->mPair, mHolder, nullptr);
        EXPECT_TRUE(mFirst->InitProcessor(false));
        EXPECT_TRUE(mSecond->InitProcessor(false));
        Pre().mCalls.clear();
        mDescriptor.mTransmissionTarget = TransmissionTarget::kPreprocessor;
        mDescriptor.mPlugInsBinding = 105;
    }
    ~SharedPreProcessor() override
    {
        mFirst.reset();
        mSecond.reset();
        mHolder.reset();
        mFactories.reset();
    }
    FakeProcessor& Pre() { return Fake(*mHolder); }

    FakeEngineLibrary mEngine;
    std::unique_ptr<LoadedFactories> mFactories;
    std::unique_ptr<PrePlugInHandler> mHolder;
    std::unique_ptr<PlugInHandler> mFirst;
    std::unique_ptr<PlugInHandler> mSecond;
    ParamDescriptor mDescriptor;
};

TEST_F(SharedPreProcessor, FirstMultiHandlerIsActiveForTheOnePreHandler)
{
    ASSERT_NE(mHolder, nullptr);
    auto* first = dynamic_cast<MultiPlugInHandler*>(mFirst.get());
    auto* second = dynamic_cast<MultiPlugInHandler*>(mSecond.get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetPreProcessorHandler(), mHolder.get());
    EXPECT_EQ(second->GetPreProcessorHandler(), mHolder.get());
    EXPECT_TRUE(first->IsPreProcessorActive());
    EXPECT_FALSE(second->IsPreProcessorActive());
    EXPECT_STREQ(mHolder->GetName().c_str(), "Engine");
}

TEST_F(SharedPreProcessor, PreProcessorIdsFollowTheProcessorIds)
{
    EXPECT_EQ(mHolder->GetIdOffset(), 100);
    EXPECT_EQ(mFirst->GetParameterMap(1).size(), 20u);
    EXPECT_EQ(mFirst->GetParameterMap(1).count(100), 1u);
    EXPECT_EQ(mFirst->GetParameterMap(1).count(119), 1u);
    EXPECT_FALSE(mFirst->IsPreProcessorParameter(99));
    EXPECT_TRUE(mFirst->IsPreProcessorParameter(100));
    float value = 0.0f;
    EXPECT_FALSE(mHolder->GetParameter(120, value));
    Pre().mValues[5] = 0.625f;
    EXPECT_TRUE(mSecond->GetParameter(105, value)); // inactive slots read it too
    EXPECT_EQ(value, 0.625f);
    EXPECT_EQ(mFirst->FindPreProcessorParamId("PresetLoading"), 103);
    EXPECT_EQ(mSecond->FindPreProcessorParamId("PresetLoading"), std::nullopt);
    EXPECT_EQ(mHolder->GetPresetLoadingId(), 103);
}

TEST_F(SharedPreProcessor, HeldBackValuesAreSentBetweenPresetLoadingMarks)
{
    EXPECT_TRUE(mSecond->SetParameter(mDescriptor, 0.3f));
    EXPECT_TRUE(mSecond->SetParameter(mDescriptor, 0.7f));
    auto& second = dynamic_cast<MultiPlugInHandler&>(*mSecond);
    EXPECT_EQ(second.GetPendingValues(), (std::map<std::int32_t, float>{{105, 0.7f}}));
    EXPECT_TRUE(Pre().mCalls.empty());

    mFirst->SetPreProcessorActive(false);
    mSecond->SetPreProcessorActive(true);
    EXPECT_EQ(Pre().mCalls, (std::vector<std::string>{"Set 3=1", "Set 5=0.7", "Set 3=0"}));
    EXPECT_TRUE(second.GetPendingValues().empty());
}

TEST_F(SharedPreProcessor, ValuesMarkedForTransitionsGoStraightThrough)
{
    mDescriptor.mSendToPreprocessorDuringTransition = true;
    EXPECT_TRUE(mSecond->SetParameter(mDescriptor, 0.3f));
    EXPECT_EQ(Pre().mCalls, (std::vector<std::string>{"Set 5=0.3"}));
    EXPECT_TRUE(dynamic_cast<MultiPlugInHandler&>(*mSecond).GetPendingValues().empty());

    mSecond->AddSendToPreProcessorDuringTransition(106);
    mSecond->SetParameterValue({106, 0, 0.5f});
    EXPECT_EQ(Pre().mCalls.back(), "Set 6=0.5");
    EXPECT_FALSE(mSecond->SetParameterValue({107, 0, 0.25f}));
    EXPECT_EQ(dynamic_cast<MultiPlugInHandler&>(*mSecond).GetPendingValues(),
              (std::map<std::int32_t, float>{{107, 0.25f}}));
}

TEST_F(SharedPreProcessor, RoutingDecidesWhichProcessorHearsAValue)
{
    mDescriptor.mTransmissionTarget = TransmissionTarget::kSharedByPreAndProcessor;
    mDescriptor.mPlugInsBinding = 4;
    mDescriptor.mSecondaryBinding = 104;
    Fake(*mFirst).mCalls.clear();
    EXPECT_TRUE(mFirst->SetParameter(mDescriptor, 0.5f));
    EXPECT_EQ(Fake(*mFirst).mCalls, (std::vector<std::string>{"Set 4=0.5"}));
    EXPECT_EQ(Pre().mCalls, (std::vector<std::string>{"Set 4=0.5"}));

    mDescriptor.mTransmissionTarget = TransmissionTarget::kProcessor;
    Pre().mCalls.clear();
    EXPECT_TRUE(mFirst->SetParameter(mDescriptor, 0.25f));
    EXPECT_TRUE(Pre().mCalls.empty());

    ParamDescriptor noPreId;
    noPreId.mTransmissionTarget = TransmissionTarget::kPreprocessor;
    noPreId.mPlugInsBinding = 50;
    EXPECT_FALSE(mFirst->SetParameter(noPreId, 0.5f));
}

TEST_F(SharedPreProcessor, HeldBackDataIsSentOnActivation)
{
    std::uint32_t size = 3;
    EXPECT_TRUE(mSecond->SetParameterData(108, "xyz", size));
    EXPECT_EQ(dynamic_cast<MultiPlugInHandler&>(*mSecond).GetPendingDataCount(), 1u);
    EXPECT_TRUE(Pre().mCalls.empty());
    mSecond->SetPreProcessorActive(true);
    EXPECT_EQ(Pre().mCalls, (std::vector<std::string>{"Set 3=1", "SetData 8 xyz", "Set 3=0"}));
}

TEST_F(SharedPreProcessor, TerminateOfAnInactiveSlotLeavesThePreProcessorBound)
{
    EXPECT_TRUE(mSecond->Terminate());
    EXPECT_TRUE(mHolder->IsInitialized());
    EXPECT_TRUE(mFirst->Terminate());
    EXPECT_FALSE(mHolder->IsInitialized());
}

TEST_F(SharedPreProcessor, ActiveSlotSetsUpThePreProcessorToo)
{
    const float rate = 44100.0f;
    EXPECT_TRUE(mFirst->Init(&rate));
    EXPECT_EQ(Pre().mCalls.back(), "Initialize 44100");
    Pre().mCalls.clear();
    EXPECT_TRUE(mSecond->Init(&rate));
    EXPECT_TRUE(Pre().mCalls.empty());
}

TEST_F(SharedPreProcessor, TransitionTriggersAndLinksFollowTheIdRange)
{
    mFirst->AddTransitionTrigger(110);
    mFirst->AddTransitionTrigger(10);
    EXPECT_TRUE(mHolder->SetParameterValue({110, 0, 0.5f}));
    EXPECT_TRUE(mFirst->SetParameterValue({10, 0, 0.5f}));
    EXPECT_FALSE(mFirst->SetParameterValue({11, 0, 0.5f}));
    mFirst->LinkPreProcessorParam(110, 7);
    EXPECT_EQ(mHolder->GetParameterLinks().at(110), 7);
    EXPECT_EQ(&mFirst->GetParameterLinks(), &mHolder->GetParameterLinks());
    EXPECT_NE(&mSecond->GetParameterLinks(), &mHolder->GetParameterLinks());
}

TEST_F(SharedPreProcessor, PreProcessorValuesAreScaledWithItsOwnValueCount)
{
    WrapperLib::ParamItemList list;
    list.mItems = {"a", "b", "c", "d", "e"};
    list.mValues = {0, 1, 2, 3, 4};
    mDescriptor.mIsList = true;
    mDescriptor.mItemList = &list;
    float value = 0.5f;
    EXPECT_TRUE(mSecond->ToEngineValue(mDescriptor, value));
    EXPECT_FLOAT_EQ(value, 0.25f); // item 2 of the pre-processor's 9 values
    Processor::ParameterPacket packet;
    ASSERT_TRUE(mFirst->CreateParameterPacket(mDescriptor, packet, 0.5f));
    EXPECT_EQ(packet.mId, 105);
    EXPECT_FLOAT_EQ(packet.mValue, 0.25f);
    EXPECT_EQ(mFirst->GetProcessorValueCount(105), 9);
    EXPECT_EQ(mFirst->GetProcessorValueCount(106), 0);
}

} // namespace
