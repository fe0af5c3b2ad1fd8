#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include "basictools/CException.h"
#include "basictools/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Quorvel;

// An owner that creates the names it knows on their first lookup and counts the requests.
class LazySignals : public Signals
{
public:
    boost::signals2::signal<void(int)> changed;
    int hookCalls = 0;
    bool lie = false; // answers yes without registering

protected:
    bool RegisterSignalImpl(std::string_view name) override
    {
        ++hookCalls;
        if (lie)
            return true;
        if (name != "Changed")
            return false;
        RegisterSignal("Changed", e_void_int, &changed);
        return true;
    }
};

class LazySlots : public Slots
{
public:
    std::vector<std::string> calls;
    int hookCalls = 0;

protected:
    bool RegisterSlotImpl(std::string_view name) override
    {
        ++hookCalls;
        if (name == "Show") {
            RegisterSlot<void()>("Show", e_void_void, [this] { calls.push_back("Show"); });
            return true;
        }
        if (name == "SetValue") {
            RegisterSlot<void(int)>("SetValue", e_void_int, [this](int v) { calls.push_back(std::to_string(v)); });
            return true;
        }
        return false;
    }
};

class RegistryTest : public testing::Test
{
protected:
    test::LogCapture mLog;
    LazySignals mSignals;
    LazySlots mSlots;
    SignalConnector mConnector{mSignals, mSlots};
};

TEST_F(RegistryTest, LazyHookRunsOncePerName)
{
    SignalInfo info;
    ASSERT_TRUE(mSignals.GetSignal("Changed", info));
    ASSERT_TRUE(mSignals.GetSignal("Changed", info));
    EXPECT_EQ(mSignals.hookCalls, 1);
    EXPECT_EQ(info.name, "Changed");
    EXPECT_EQ(info.type, e_void_int);
    EXPECT_EQ(std::any_cast<boost::signals2::signal<void(int)>*>(info.value), &mSignals.changed);
    EXPECT_EQ(mSlots.GetSlotType("Show"), e_void_void);
    EXPECT_EQ(mSlots.GetSlotType("Show"), e_void_void);
    EXPECT_EQ(mSlots.hookCalls, 1);
}

TEST_F(RegistryTest, UnknownNamesWarnAndTypeAccessorsThrow)
{
    SignalInfo info;
    EXPECT_FALSE(mSignals.GetSignal("Nope", info));
    EXPECT_EQ(mLog.Matching("[GetSignal] this signal has not been created: Nope").size(), 1u);
    EXPECT_THROW(mSlots.GetSlotType("Nope"), CException);
    EXPECT_EQ(mLog.Matching("[GetSlot] this slot has not been created: Nope").size(), 1u);
    try {
        mSignals.GetSignalType("Other");
        FAIL();
    } catch (const CException& error) {
        EXPECT_NE(std::string(error.what()).find("this signal is not registered: Other"), std::string::npos);
    }
    mSignals.lie = true;
    EXPECT_FALSE(mSignals.GetSignal("Ghost", info));
    EXPECT_EQ(mLog.Matching("SHOULD NEVER HAPPEN - this signal is not registered: Ghost").size(), 1u);
}

TEST_F(RegistryTest, SecondRegistrationKeepsTheFirstAndWarns)
{
    boost::signals2::signal<void(int)> first;
    boost::signals2::signal<void(int)> second;
    Signals signals;
    signals.RegisterSignal("ValueChanged", e_void_int, &first);
    signals.RegisterSignal("ValueChanged", e_void_int, &second);
    EXPECT_EQ(signals.FindSignal<void(int)>("ValueChanged"), &first);
    EXPECT_EQ(mLog.Matching("[RegisterSignal] signal is registered for the second time : ValueChanged").size(), 1u);

    std::string called;
    mSlots.RegisterSlot<void()>("Open", e_void_void, [&] { called = "first"; });
    mSlots.RegisterSlot<void()>("Open", e_void_void, [&] { called = "second"; });
    (*mSlots.FindSlot<void()>("Open"))();
    EXPECT_EQ(called, "first");
    EXPECT_EQ(mLog.Matching("[RegisterSlot] slot is registered for the second time : Open").size(), 1u);
}

TEST_F(RegistryTest, NamesAreComparedExactlyAndLookupsCheckTheSignature)
{
    Slots slots;
    slots.RegisterSlot<void(const std::string&)>("SetText", e_void_string, [](const std::string&) {});
    slots.RegisterSlot<void(const std::string&)>("settext", e_void_string, [](const std::string&) {});
    EXPECT_EQ(slots.Size(), 2u);
    EXPECT_TRUE(mLog.Matching("second time").empty());
    EXPECT_EQ(slots.FindSlot<void(int)>("SetText"), nullptr);
    boost::signals2::signal<void(double)> level;
    Signals signals;
    signals.RegisterSignal("Level", e_void_double, &level);
    EXPECT_EQ(signals.FindSignal<void(int)>("Level"), nullptr);
    EXPECT_EQ(signals.FindSignal<void()>("Missing"), nullptr);
}

TEST_F(RegistryTest, DirectConnectionRunsTheSlotAndASecondIsRefused)
{
    ASSERT_TRUE(mConnector.CheckConnection("Changed", "SetValue"));
    EXPECT_FALSE(mConnector.CheckConnection("Changed", "SetValue"));
    EXPECT_EQ(mLog.Matching("[SignalConnector::Connect] connection already exists Changed").size(), 1u);
    // An adapted connection to the same slot shares the key.
    EXPECT_FALSE(mConnector.CheckConnection("Changed", "SetValue(7)"));
    mSignals.changed(4);
    EXPECT_EQ(mSlots.calls, (std::vector<std::string>{"4"}));

    // Disconnect ignores the argument list; afterwards the pair connects again.
    EXPECT_TRUE(mConnector.Disconnect("Changed", "SetValue(1)"));
    mSignals.changed(5);
    EXPECT_EQ(mSlots.calls.size(), 1u);
    EXPECT_FALSE(mConnector.Disconnect("Changed", "SetValue"));
    EXPECT_EQ(mLog.Matching("[SignalConnector::Disconnect] connection does not exist Changed").size(), 1u);
    EXPECT_TRUE(mConnector.CheckConnection("Changed", "SetValue( 9 )"));
    mSignals.changed(5);
    EXPECT_EQ(mSlots.calls.back(), "9");
}

TEST_F(RegistryTest, ConnectionFailuresAreLoggedAndNothingConnects)
{
    struct Case
    {
        std::string signal;
        std::string spec;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"Changed", "Show", "The signal type e_void_int is not compatible with the slot type e_void_void"},
        {"Changed", "Show(", "The slot Show( does not exist in this component"},
        {"Changed", "Show)", " Bad slot name 'Show)' : Missing parenthesis."},
        {"Nope", "Show", "[CheckConnection] The signal Nope does not exist in this component"},
        {"Changed", "Nope", "[CheckConnection] The slot Nope does not exist in this component"},
        {"Nope", "Show()", "[ConnectWithAdapter] The signal Nope does not exist in this component"},
        {"Changed", "Nope()", "[ConnectWithAdapter] The slot Nope does not exist in this component"},
    };
    for (const Case& c : cases) {
        mLog.Clear();
        EXPECT_FALSE(mConnector.CheckConnection(c.signal, c.spec)) << c.spec;
        EXPECT_EQ(mLog.Matching(c.message).size(), 1u) << c.spec;
    }
    mSignals.changed(1);
    EXPECT_TRUE(mSlots.calls.empty());
    // The same void slot through an empty argument list drops the signal's argument.
    EXPECT_TRUE(mConnector.CheckConnection("Changed", "Show()"));
    mSignals.changed(1);
    EXPECT_EQ(mSlots.calls, (std::vector<std::string>{"Show"}));
}

TEST_F(RegistryTest, BytesNeverConnect)
{
    boost::signals2::signal<Signature::Bytes> data;
    mSignals.RegisterSignal("Data", e_void_bytes, &data);
    mSlots.RegisterSlot<Signature::Bytes>("Take", e_void_bytes, [](std::span<const std::uint8_t>) {});
    EXPECT_FALSE(mConnector.CheckConnection("Data", "Take"));
    EXPECT_FALSE(mConnector.CheckConnection("Data", "Take()"));
    EXPECT_FALSE(mConnector.CheckConnection("Changed", "Take()"));
    EXPECT_EQ(mLog.Matching("This signal type does not exist").size(), 3u);
    EXPECT_EQ(SignalTypeName(e_void_bytes), "e_void_bytes");
}

TEST_F(RegistryTest, WrongStoredTypeIsDetectedAndEmptySlotsAreRefused)
{
    mSlots.RegisterSlot<void(double)>("Lies", e_void_int, [](double) {});
    EXPECT_THROW(mConnector.CheckConnection("Changed", "Lies"), std::bad_any_cast);
    mSlots.RegisterSlot<void(int)>("Empty", e_void_int, {});
    EXPECT_FALSE(mConnector.CheckConnection("Changed", "Empty"));
    EXPECT_FALSE(mConnector.CheckConnection("Changed", "Empty($1)"));
    EXPECT_EQ(mLog.Matching("[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed").size(), 2u);
    EXPECT_NO_THROW(mSignals.changed(1));

    Signals nullSignals;
    nullSignals.RegisterSignal<void(int)>("Null", e_void_int, nullptr);
    SignalConnector connector(nullSignals, mSlots);
    EXPECT_FALSE(connector.CheckConnection("Null", "SetValue"));
    EXPECT_EQ(mLog.Matching("[SignalConnector::Connect] any_cast<boost::signals2::signal<??? *> failed").size(), 1u);
}

TEST_F(RegistryTest, OneSignalReachesSlotsInConnectionOrder)
{
    LazySlots other;
    SignalConnector toOther(mSignals, other);
    ASSERT_TRUE(mConnector.CheckConnection("Changed", "SetValue"));
    ASSERT_TRUE(toOther.CheckConnection("Changed", "SetValue")); // same slot name, another registry
    std::vector<int> order;
    mSlots.RegisterSlot<void(int)>("Log", e_void_int, [&](int) { order.push_back(1); });
    other.RegisterSlot<void(int)>("Log", e_void_int, [&](int) { order.push_back(2); });
    ASSERT_TRUE(toOther.CheckConnection("Changed", "Log"));
    ASSERT_TRUE(mConnector.CheckConnection("Changed", "Log"));
    mSignals.changed(3);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    EXPECT_EQ(other.calls, (std::vector<std::string>{"3"}));
}

TEST_F(RegistryTest, DestroyedReceiverIsNeverCalled)
{
    auto receiver = std::make_unique<LazySlots>();
    {
        SignalConnector connector(mSignals, *receiver);
        ASSERT_TRUE(connector.CheckConnection("Changed", "SetValue"));
        ASSERT_TRUE(connector.CheckConnection("Changed", "Show()"));
    }
    mSignals.changed(1);
    EXPECT_EQ(receiver->calls.size(), 2u);
    receiver.reset(); // its slots capture it; emitting now must not reach them
    mSignals.changed(2);
    EXPECT_EQ(mSignals.changed.num_slots(), 0u);
}

} // namespace
