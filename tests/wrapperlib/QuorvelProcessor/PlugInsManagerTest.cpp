#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"

#include "tests/wrapperlib/QuorvelProcessor/HandlerTestSupport.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::WrapperLib {
namespace {

using test::Fake;
using test::FakeEngineLibrary;
using test::HandlerLogCapture;

struct NoModifier : IParametersModifier
{
};

// Descriptors of the process-wide list for one test, each naming a fake engine library.
class SlotManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { ProcessorDescriptors::Instance()->Clear(); }
    void TearDown() override { ProcessorDescriptors::Instance()->Clear(); }

    void Describe(const std::string& path, const std::string& name, bool isMain)
    {
        ASSERT_EQ(ProcessorDescriptors::Instance()->AddDescriptor(path, name, isMain),
                  ProcessorDescriptors::AddResult::kAdded);
    }

    std::unique_ptr<PlugInsManager> Loaded(bool expectLoad = true)
    {
        auto manager = std::make_unique<PlugInsManager>();
        EXPECT_TRUE(manager->Init(&mModifier, nullptr));
        EXPECT_EQ(manager->LoadPlugInsFactories(), expectLoad);
        return manager;
    }

    HandlerLogCapture mLog;
    FakeEngineLibrary mPlain{HARLOWE_FAKE_ENGINE_PLAIN_PATH};
    FakeEngineLibrary mFull{HARLOWE_FAKE_ENGINE_FULL_PATH};
    NoModifier mModifier;
};

TEST_F(SlotManagerTest, SlotCountFollowsTheDescriptorCount)
{
    struct Case
    {
        int descriptors;
        std::size_t slots;
    };
    for (const Case c : {Case{0, 3}, Case{1, 1}, Case{2, 3}, Case{3, 3}})
    {
        ProcessorDescriptors::Instance()->Clear();
        for (int i = 0; i < c.descriptors; ++i)
            Describe(mPlain.Path(), "P" + std::to_string(i), false);
        PlugInsManager manager;
        EXPECT_TRUE(manager.Init(&mModifier, nullptr)) << c.descriptors;
        EXPECT_EQ(manager.GetSlots().size(), c.slots);
        EXPECT_EQ(manager.GetOutgoingSlots().size(), c.slots);
        EXPECT_EQ(manager.GetPendingSlots().size(), c.slots);
        for (const auto& slot : manager.GetSlots())
        {
            EXPECT_FALSE(slot.HasHandler());
            EXPECT_EQ(slot.mProcessorId, -1);
            EXPECT_TRUE(slot.mNeedsBinding);
        }
    }
}

TEST_F(SlotManagerTest, MainProcessorGoesIntoTheFirstSlotAndOthersOnlyLoad)
{
    Describe(mPlain.Path(), "Main", true);
    Describe(mFull.Path(), "Other", false);
    auto manager = Loaded();
    ASSERT_TRUE(manager->ArePluginsLoaded());
    EXPECT_TRUE(manager->IsLibraryLoaded(0));
    EXPECT_TRUE(manager->IsLibraryLoaded(1));
    ASSERT_NE(manager->FindFactories(1), nullptr);
    EXPECT_NE(manager->FindFactories(1)->mProcessorFactory, nullptr);

    PlugInSlot& first = manager->GetSlots()[0];
    ASSERT_TRUE(first.HasHandler());
    EXPECT_EQ(first.mProcessorId, 0);
    EXPECT_TRUE(first.mNeedsBinding);
    EXPECT_EQ(first.mSampleRate, 44100.0f);
    EXPECT_TRUE(first.mHandler->IsInitialized());
    EXPECT_EQ(first.mHandler->GetInstrumentId(), PlugInsManager::kOwnInstrumentId);
    EXPECT_FALSE(manager->GetSlots()[1].HasHandler());
    EXPECT_EQ(manager->CountInstances(1), 0u);

    // A second load touches nothing.
    PlugInHandler* handler = first.mHandler.get();
    mLog.Clear();
    EXPECT_TRUE(manager->LoadPlugInsFactories());
    EXPECT_EQ(first.mHandler.get(), handler);
    EXPECT_EQ(mLog.Count("Plugins already loaded, no need to reload"), 1u);
}

TEST_F(SlotManagerTest, MissingLibraryFailsTheLoadButNotTheOthers)
{
    Describe("/nonexistent/libnothing.so", "Missing", false);
    Describe(mPlain.Path(), "Main", true);
    auto manager = Loaded(false);
    EXPECT_EQ(mLog.Count("unable to find lib: /nonexistent/libnothing.so"), 1u);
    EXPECT_EQ(mLog.Matching("could not load the engine ", "internal").size(), 1u);
    EXPECT_EQ(mLog.Count("processor_name.c_str() = Missing"), 1u);
    EXPECT_TRUE(manager->GetSlots()[0].HasHandler());
    EXPECT_EQ(manager->GetSlots()[0].mProcessorId, 1);
}

TEST_F(SlotManagerTest, DotSlashPathIsRetriedWithoutThePrefix)
{
    Describe("./" + mPlain.Path(), "Main", true);
    auto manager = Loaded();
    EXPECT_TRUE(manager->GetSlots()[0].HasHandler());
}

TEST_F(SlotManagerTest, SecondMainReplacesTheFirstWhichIsCached)
{
    Describe(mPlain.Path(), "MainA", true);
    Describe(mPlain.Path(), "MainB", true);
    auto manager = Loaded();
    EXPECT_EQ(manager->GetSlots()[0].mProcessorId, 1);
    // The first instance went to the cache (the first main processor's are always kept); with no
    // cache settings (limit 0) making the second one evicts it to the disposal thread.
    EXPECT_EQ(mLog.Count("AddToCacheOrDestroy "), 1u);
    EXPECT_EQ(manager->GetCache().GetSize(), 0u);
    manager.reset();
    EXPECT_EQ(mLog.Count("Dtor (call terminate) for plugins"), 2u);
}

TEST_F(SlotManagerTest, SameIdOnlyRefreshesAndMinusOneEmptiesIntoTheCache)
{
    Describe(mPlain.Path(), "Main", true);
    auto manager = Loaded();
    PlugInSlot& slot = manager->GetSlots()[0];
    PlugInHandler* handler = slot.mHandler.get();

    manager->SetSampleRate(48000.0f);
    EXPECT_TRUE(manager->PutProcessorInstanceInSlot(slot, 0, 92));
    EXPECT_EQ(slot.mHandler.get(), handler);
    EXPECT_EQ(slot.mSampleRate, 48000.0f);
    EXPECT_EQ(Fake(*handler).mCalls.back(), "Initialize 48000");

    EXPECT_TRUE(manager->PutProcessorInstanceInSlot(slot, -1, 92));
    EXPECT_FALSE(slot.HasHandler());
    EXPECT_EQ(slot.mProcessorId, -1);
    ASSERT_EQ(manager->GetCache().GetSize(), 1u);

    // The cached instance comes back rather than a new one.
    EXPECT_TRUE(manager->PutProcessorInstanceInSlot(slot, 0, 92));
    EXPECT_EQ(slot.mHandler.get(), handler);
    EXPECT_EQ(manager->GetCache().GetSize(), 0u);
}

TEST_F(SlotManagerTest, RefusedFixedBlockSizeLeavesTheSlotWithout)
{
    Describe(mPlain.Path(), "Main", true);
    auto manager = Loaded();
    PlugInSlot& slot = manager->GetSlots()[0];
    manager->SetFixedBlockSize(512u);
    EXPECT_TRUE(manager->SetUpPluginSlot(slot));
    EXPECT_EQ(slot.mFixedBlockSize, std::optional<std::uint32_t>(512u));
    manager->SetFixedBlockSize(4096u);
    EXPECT_FALSE(manager->SetUpPluginSlot(slot));
    EXPECT_EQ(slot.mFixedBlockSize, std::nullopt);
    EXPECT_EQ(mLog.Matching("error when setting processor::setup on plug in handler", "init").size(), 1u);
}

TEST_F(SlotManagerTest, UnknownProcessorIdIsRefused)
{
    Describe(mPlain.Path(), "Main", true);
    auto manager = Loaded();
    PlugInSlot slot;
    EXPECT_FALSE(manager->CreatePlugInHandler(slot, 7, 0, false));
    EXPECT_EQ(slot.mProcessorId, 7);
    EXPECT_FALSE(slot.HasHandler());
    EXPECT_EQ(mLog.Count("invalid processorid 7 for mPlugInFactories"), 1u);
}

TEST_F(SlotManagerTest, WithoutParametersModifierNothingIsPut)
{
    Describe(mPlain.Path(), "Main", true);
    PlugInsManager manager;
    ASSERT_TRUE(manager.Init(nullptr, nullptr));
    EXPECT_FALSE(manager.LoadPlugInsFactories());
    EXPECT_FALSE(manager.GetSlots()[0].HasHandler());
}

// An engine that fails to bind stays in its slot (silent); when it leaves, it is destroyed,
// never kept for a later preset.
TEST_F(SlotManagerTest, HandlerThatFailedToInitialiseIsNeverCached)
{
    Describe(mPlain.Path(), "Main", true);
    Describe(mFull.Path(), "Broken", false);
    mFull.Config().mRefuseHost = true;
    auto manager = Loaded();
    manager->SetInstanceLimit(10);
    PlugInSlot& slot = manager->GetSlots()[1];
    EXPECT_FALSE(manager->PutProcessorInstanceInSlot(slot, 1, 0));
    EXPECT_TRUE(slot.HasHandler());
    EXPECT_FALSE(slot.mHandler->IsInitialized());
    EXPECT_EQ(mLog.Count("could not init the engine "), 1u);

    EXPECT_TRUE(manager->PutProcessorInstanceInSlot(slot, -1, 0));
    EXPECT_EQ(manager->GetCache().GetCount(1), 0u);

    // Nor does the cache fill keep one.
    manager->GetCacheQuota()[1] = CacheQuota{2, 4};
    manager->InitEngineCache();
    EXPECT_EQ(manager->GetCache().GetCount(1), 0u);
    EXPECT_EQ(mLog.Count("Failed to create processor for Broken"), 2u);
}

TEST_F(SlotManagerTest, ProcessorWithDuplicateNamesFailsItsSlotOnly)
{
    Describe(mPlain.Path(), "Main", true);
    Describe(mFull.Path(), "Twins", false);
    mFull.Config().mNames = {{1, "Same"}, {2, "Same"}};
    auto manager = Loaded();
    PlugInSlot& slot = manager->GetSlots()[1];
    EXPECT_FALSE(manager->PutProcessorInstanceInSlot(slot, 1, 0));
    EXPECT_TRUE(slot.HasHandler());
    EXPECT_FALSE(slot.mHandler->IsInitialized());
    EXPECT_EQ(mLog.Count("Duplicate param name found in processor during initialisation"), 1u);
    EXPECT_EQ(mLog.Count("could not init the engine "), 1u);
}

TEST_F(SlotManagerTest, InitAfterLoadingReportsTheDescriptorsTwice)
{
    Describe(mPlain.Path(), "Main", true);
    auto manager = Loaded();
    EXPECT_FALSE(manager->Init(&mModifier, nullptr));
    const auto lines = mLog.Matching("twice the same ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ProcessorDescriptor idx0 Type:" + mPlain.Path() + " Name:Main Id:0"), std::string::npos);
    EXPECT_NE(lines[0].find("[LOG] ## desc.mProcessorInstanceName = Main"), std::string::npos);
}

TEST_F(SlotManagerTest, PacketsForAnEmptyOrMissingSlotAreRefused)
{
    Describe(mPlain.Path(), "Main", true);
    Describe(mPlain.Path(), "Other", false);
    auto manager = Loaded();
    ParamDescriptor descriptor;
    descriptor.mPlugInsBinding = 1;
    Processor::ParameterPacket packet;
    EXPECT_TRUE(manager->CreateParameterPacketForSlot(0, descriptor, packet, 0.5f));
    EXPECT_EQ(packet.mId, 1);
    EXPECT_FALSE(manager->CreateParameterPacketForSlot(1, descriptor, packet, 0.5f));
    EXPECT_FALSE(manager->CreateParameterPacketForSlot(3, descriptor, packet, 0.5f));
}

TEST_F(SlotManagerTest, LimitReachedWithNothingEvictableStillCreates)
{
    Describe(mPlain.Path(), "Main", true);
    Describe(mPlain.Path(), "Second", false);
    auto manager = Loaded();
    manager->SetInstanceLimit(1);
    PlugInSlot& slot = manager->GetSlots()[1];
    EXPECT_TRUE(manager->PutProcessorInstanceInSlot(slot, 1, 0));
    EXPECT_TRUE(slot.HasHandler());
    EXPECT_EQ(manager->CountInstances(1), 1u);
}

TEST_F(SlotManagerTest, DescriptorsAreAddedWithTheirIndexAsId)
{
    Describe(mPlain.Path(), "A", true);
    Describe("lib/other.so", "B", false);
    EXPECT_EQ(ProcessorDescriptors::Instance()->AddDescriptor("", "C", false), ProcessorDescriptors::AddResult::kRefused);
    EXPECT_EQ(mLog.Count("empty id or type of descriptor"), 1u);
    const auto b = ProcessorDescriptors::Instance()->FindDescriptorByFullname("other");
    EXPECT_EQ(b.mProcessorId, 1);
    EXPECT_EQ(b.mProcessorInstanceName, "B");
    EXPECT_EQ(ProcessorDescriptors::Instance()->FindDescriptorByFullname("").mProcessorId, 0);
    EXPECT_EQ(ProcessorDescriptors::Instance()->FindDescriptorByFullname("absent").mProcessorId, -1);
}

} // namespace
} // namespace Quorvel::WrapperLib
