#include "wrapperlib/src/Params/ParamListenerRegistry.h"

#include "basictools/LogCapture.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace Quorvel::WrapperLib {
namespace {

struct Call
{
    std::uint32_t id;
    float value;
    int source;
};

class RecordingListener : public IParamListener
{
public:
    void OnParamChanged(std::uint32_t id, const ParamValue& value, int source) override
    {
        mCalls.push_back({id, value.IsFloat() ? value.GetFloat() : -1.0f, source});
        if (mOnChange)
            mOnChange();
    }
    std::vector<Call> mCalls;
    std::function<void()> mOnChange;
};

class ListenerTest : public testing::Test
{
protected:
    static constexpr std::uint32_t kSlot0 = 5;
    static constexpr std::uint32_t kSlot2 = 2000005;
    static constexpr std::uint32_t kInternalSlot1 = kInternalParamBit | 1000002;

    void Notify(std::uint32_t id, float value = 0.5f, int source = 2)
    {
        mRegistry.NotifyListeners(id, ParamValue(value), source);
    }

    test::LogCapture mLog;
    ParamListenerRegistry mRegistry;
};

TEST_F(ListenerTest, RegisteredListenersAreToldOfTheirIdOnly)
{
    RecordingListener a;
    RecordingListener b;
    EXPECT_TRUE(mRegistry.AddListener(kSlot0, &a));
    EXPECT_TRUE(mRegistry.AddListener(kSlot0, &a)) << "a second registration changes nothing";
    EXPECT_TRUE(mRegistry.AddListener(kInternalSlot1, &b));
    Notify(kSlot0, 0.25f, 3);
    Notify(kInternalSlot1, 0.75f, 4);
    Notify(kSlot2);
    ASSERT_EQ(a.mCalls.size(), 1u);
    EXPECT_EQ(a.mCalls[0].id, kSlot0);
    EXPECT_EQ(a.mCalls[0].value, 0.25f);
    EXPECT_EQ(a.mCalls[0].source, 3);
    ASSERT_EQ(b.mCalls.size(), 1u);
    EXPECT_EQ(b.mCalls[0].id, kInternalSlot1);
    EXPECT_EQ(a.FindRegistration(kSlot0), &mRegistry);
}

TEST_F(ListenerTest, RefusedRegistrations)
{
    RecordingListener a;
    EXPECT_FALSE(mRegistry.AddListener(kNoParamId, &a));
    EXPECT_FALSE(mRegistry.AddListener(kSlot0, nullptr));
    EXPECT_FALSE(mRegistry.AddListener(4000001, &a)) << "global ids belong to no slot";
    EXPECT_FALSE(mRegistry.AddListener(3000000, &a));
    EXPECT_EQ(a.GetRegistrationCount(), 0u);
}

TEST_F(ListenerTest, RemovalAndUnknownRemoval)
{
    RecordingListener a;
    mRegistry.AddListener(kSlot2, &a);
    ParamListenerRegistry::RemoveRegisteredListener(kSlot2, &a);
    EXPECT_EQ(a.GetRegistrationCount(), 0u);
    EXPECT_EQ(mRegistry.FindListeners(kSlot2), nullptr) << "an empty set leaves the map";
    Notify(kSlot2);
    EXPECT_TRUE(a.mCalls.empty());
    EXPECT_TRUE(mLog.Matching("could not find listener").empty());

    mRegistry.RemoveListener(kSlot2, &a);
    const auto lines = mLog.Matching("Param 2000005:could not find listener to remove ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[RemoveListener] "), std::string::npos);
    mRegistry.RemoveListener(4000001, &a); // an id without a slot is only reported
    EXPECT_EQ(mLog.Matching("could not find listener to remove ").size(), 2u);
}

TEST_F(ListenerTest, DestroyedListenerLeavesEverySetWithoutWarning)
{
    auto a = std::make_unique<RecordingListener>();
    RecordingListener b;
    mRegistry.AddListener(kSlot0, a.get());
    mRegistry.AddListener(kSlot2, a.get());
    mRegistry.AddListener(kSlot2, &b);
    a.reset();
    EXPECT_EQ(mRegistry.FindListeners(kSlot0), nullptr);
    ASSERT_NE(mRegistry.FindListeners(kSlot2), nullptr);
    EXPECT_EQ(mRegistry.FindListeners(kSlot2)->size(), 1u);
    EXPECT_TRUE(mLog.Matching("could not find listener").empty());
}

TEST_F(ListenerTest, ListenersMayChangeRegistrationsWhileTold)
{
    RecordingListener self;
    RecordingListener late;
    auto victim = std::make_unique<RecordingListener>();
    mRegistry.AddListener(kSlot0, &self);
    mRegistry.AddListener(kSlot0, victim.get());
    self.mOnChange = [&] {
        ParamListenerRegistry::RemoveRegisteredListener(kSlot0, &self);
        mRegistry.AddListener(kSlot0, &late);
        victim.reset(); // a listener destroyed during the pass is not called any more
    };
    Notify(kSlot0);
    EXPECT_EQ(self.mCalls.size(), 1u);
    EXPECT_TRUE(late.mCalls.empty()) << "registered during the pass: told from the next one";
    Notify(kSlot0);
    EXPECT_EQ(self.mCalls.size(), 1u);
    EXPECT_EQ(late.mCalls.size(), 1u);
}

TEST_F(ListenerTest, TransitionGroupWaitsForTheMerge)
{
    RecordingListener live;
    RecordingListener incoming;
    mRegistry.AddListener(kSlot2, &live);
    mRegistry.AddListener(kSlot2, &incoming, ParamListenerRegistry::Group::kTransition);
    Notify(kSlot2);
    EXPECT_TRUE(incoming.mCalls.empty());
    mRegistry.MergeTransitionListeners(2);
    EXPECT_TRUE(mRegistry.GetMap(2, ParamListenerRegistry::Group::kTransition).empty());
    Notify(kSlot2);
    EXPECT_EQ(live.mCalls.size(), 2u);
    EXPECT_EQ(incoming.mCalls.size(), 1u);

    // Removal finds a listener in the transition group as well.
    RecordingListener pending;
    mRegistry.AddListener(kSlot0, &pending, ParamListenerRegistry::Group::kTransition);
    ParamListenerRegistry::RemoveRegisteredListener(kSlot0, &pending);
    EXPECT_TRUE(mRegistry.GetMap(0, ParamListenerRegistry::Group::kTransition).empty());
    EXPECT_TRUE(mLog.Matching("could not find listener").empty());
}

TEST_F(ListenerTest, ClearingASlotUnlinksItsListeners)
{
    RecordingListener a;
    mRegistry.AddListener(kSlot0, &a);
    mRegistry.AddListener(kSlot2, &a);
    mRegistry.ClearSlotListeners(2, ParamListenerRegistry::Group::kLive);
    EXPECT_EQ(a.FindRegistration(kSlot2), nullptr);
    EXPECT_EQ(a.FindRegistration(kSlot0), &mRegistry);
    Notify(kSlot2);
    EXPECT_TRUE(a.mCalls.empty());
}

TEST(ListenerRegistry, AfterCloseAllDestroyedListenersAreSilent)
{
    test::LogCapture log;
    auto registry = std::make_unique<ParamListenerRegistry>();
    auto a = std::make_unique<RecordingListener>();
    auto b = std::make_unique<RecordingListener>();
    registry->AddListener(7, a.get());
    registry->AddListener(7, b.get());
    registry->CloseAll();
    EXPECT_TRUE(registry->IsClosed());
    EXPECT_EQ(a->GetRegistrationCount(), 0u);
    a.reset();
    registry->RemoveListener(7, b.get()); // closed: ignored
    registry.reset();
    b.reset(); // outlives the registry: its records were unlinked
    EXPECT_TRUE(log.Matching("could not find listener").empty());
}

// The parameter's notification modes.
class SetValueTest : public ListenerTest
{
protected:
    InternalParam mParam{kSlot0, "p", false, nullptr, "", 0.0f, &mRegistry};
    RecordingListener mListener;
    void SetUp() override { mRegistry.AddListener(kSlot0, &mListener); }
};

TEST_F(SetValueTest, DeferredThenIfChangedTellsOnce)
{
    mParam.SetValue(ParamValue(0.5f), 2, NotifyMode::kDeferred);
    EXPECT_TRUE(mListener.mCalls.empty());
    EXPECT_TRUE(mParam.IsChangePending());
    mParam.SetValue(ParamValue(0.5f), 2, NotifyMode::kIfChanged);
    ASSERT_EQ(mListener.mCalls.size(), 1u);
    EXPECT_FALSE(mParam.IsChangePending());
    mParam.SetValue(ParamValue(0.5f), 2, NotifyMode::kIfChanged);
    EXPECT_EQ(mListener.mCalls.size(), 1u) << "equal value, nothing pending";
    mParam.SetValue(ParamValue(0.5f), 2, NotifyMode::kAlways);
    EXPECT_EQ(mListener.mCalls.size(), 2u);
}

TEST_F(SetValueTest, DataIsAlwaysAChange)
{
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    mParam.SetValue(ParamValue(bytes, 4), 2, NotifyMode::kIfChanged);
    mParam.SetValue(ParamValue(bytes, 4), 2, NotifyMode::kIfChanged);
    EXPECT_EQ(mListener.mCalls.size(), 2u);
    ParamValue moved(bytes, 4);
    mParam.SetValue(std::move(moved), 2, NotifyMode::kDeferred);
    EXPECT_TRUE(moved.IsFloat()) << "the value was moved in";
}

class FakeManager : public IParamManager
{
public:
    explicit FakeManager(ParamListenerRegistry& registry) : mRegistry(registry) {}
    std::uint32_t AddParamListener(std::uint32_t id, IParamListener* listener) override
    {
        mRegistry.AddListener(id, listener);
        return ++mCount;
    }
    void RemoveParamListener(std::uint32_t id, IParamListener* listener) override
    {
        ++mRemovals;
        ParamListenerRegistry::RemoveRegisteredListener(id, listener);
    }
    const ParamDescriptor& GetParamDescriptor(std::uint32_t) const override { return mDescriptor; }

    ParamListenerRegistry& mRegistry;
    ParamDescriptor mDescriptor;
    std::uint32_t mCount = 0;
    int mRemovals = 0;
};

class Widget : public GuiParamController
{
public:
    using GuiParamController::GuiParamController;
    void OnValueChanged(const ParamValue& value) override { mValues.push_back(value.GetFloat()); }
    void OnSource6ValueChanged(const ParamValue& value) override { mSource6.push_back(value.GetFloat()); }
    std::vector<float> mValues;
    std::vector<float> mSource6;
};

TEST_F(ListenerTest, GuiControllerIgnoresItsOwnSource)
{
    FakeManager manager(mRegistry);
    {
        Widget widget(&manager, kSlot0, 5);
        manager.AddParamListener(kSlot0, &widget);
        Notify(kSlot0, 0.1f, 5);
        Notify(kSlot0, 0.2f, 2);
        Notify(kSlot0, 0.3f, 6);
        widget.OnParamChanged(kSlot2, ParamValue(0.4f), 2); // another parameter
        EXPECT_EQ(widget.mValues, std::vector<float>{0.2f});
        EXPECT_EQ(widget.mSource6, std::vector<float>{0.3f});
    }
    EXPECT_EQ(manager.mRemovals, 1);
    EXPECT_EQ(mRegistry.FindListeners(kSlot0), nullptr);
    EXPECT_TRUE(mLog.Matching("could not find listener").empty());
}

} // namespace
} // namespace Quorvel::WrapperLib
