#include "jucequorvellib/src/DeclarativeUI/core/ConnectionNodes.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include "basictools/CException.h"

#include "LanguageFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test;

// A widget or action of the fake build: it sends "Changed(int)" and counts what reaches its
// "SetValue(int)" slot.
struct Endpoint : Signals, Slots
{
    explicit Endpoint(bool withSlot = true)
    {
        RegisterSignal("Changed", e_void_int, &changed);
        if (withSlot)
            RegisterSlot<void(int)>("SetValue", e_void_int, [this](int) { ++received; });
    }
    boost::signals2::signal<void(int)> changed;
    int received = 0;
};

class ConnectionContext : public TestContext, public ConnectionTargets
{
public:
    Signals* FindSignals(const std::string& name) override
    {
        if (auto* found = Find(components, name))
            return found;
        if (auto* found = Find(actions, name))
            return found;
        QUORVEL_THROW("'" + name + "' not found in components and actions.");
    }
    Slots* FindSlots(const std::string& name) override
    {
        if (auto* found = Find(components, name))
            return found;
        if (auto* found = Find(actions, name))
            return found;
        QUORVEL_THROW("'" + name + "' not found in components and actions.");
    }
    Signals* FindSourceSignals(const std::string& name) override
    {
        if (auto* found = Find(components, name))
            return found;
        return Find(actions, name);
    }
    void ForEachComponentSlots(const std::function<void(const std::string&, Slots&)>& visit) override
    {
        for (auto& [name, endpoint] : components)
            visit(name, *endpoint);
    }
    void ForEachActionSlots(const std::function<void(const std::string&, Slots&)>& visit) override
    {
        for (auto& [name, endpoint] : actions)
            visit(name, *endpoint);
    }
    int GetSlotIndex() const override { return slotIndex; }

    Endpoint& Component(const std::string& name, bool withSlot = true)
    {
        return *(components[name] = std::make_unique<Endpoint>(withSlot));
    }
    Endpoint& Action(const std::string& name, bool withSlot = true)
    {
        return *(actions[name] = std::make_unique<Endpoint>(withSlot));
    }

    std::map<std::string, std::unique_ptr<Endpoint>> components;
    std::map<std::string, std::unique_ptr<Endpoint>> actions;
    int slotIndex = 0;

private:
    static Endpoint* Find(std::map<std::string, std::unique_ptr<Endpoint>>& table, const std::string& name)
    {
        const auto found = table.find(name);
        return found == table.end() ? nullptr : found->second.get();
    }
};

struct ConnectFixture : ::testing::Test
{
    void Connect(const std::string& attributes)
    {
        const auto document = Parse("<connect " + attributes + "/>");
        BuildConnectNode(document->Root(), context, context);
    }
    void MultiConnect(const std::string& xml)
    {
        const auto document = Parse(xml);
        BuildMultiConnectNode(document->Root(), context, context);
    }

    ConnectionContext context;
};

TEST_F(ConnectFixture, ConnectsOneSignalToOneSlot)
{
    Endpoint& knob = context.Component("Knob");
    Endpoint& label = context.Component("Label");
    context.mStringConstants["TARGET"] = "Label";
    Connect("signal=\"Changed\" src=\"Knob\" slot=\"SetValue\" dest=\"${TARGET}\"");
    knob.changed(3);
    EXPECT_EQ(label.received, 1);
}

TEST_F(ConnectFixture, StarReachesEveryComponentAndActionsThatHaveTheSlot)
{
    Endpoint& source = context.Component("Source");
    Endpoint& a = context.Component("A");
    Endpoint& withSlot = context.Action("Dispatcher");
    Endpoint& withoutSlot = context.Action("Timer", false);
    Connect("signal=\"Changed\" src=\"Source\" slot=\"SetValue\" dest=\"*\" subname=\"false\"");
    source.changed(1);
    EXPECT_EQ(a.received, 1);
    EXPECT_EQ(source.received, 1);
    EXPECT_EQ(withSlot.received, 1);
    EXPECT_FALSE(withoutSlot.HasSlot("SetValue"));
}

TEST_F(ConnectFixture, SubnameMatchesAnywhereInTheName)
{
    Endpoint& source = context.Action("Source");
    Endpoint& first = context.Component("Knob1");
    Endpoint& middle = context.Component("MyKnobA");
    Endpoint& other = context.Component("Fader");
    Connect("signal=\"Changed\" src=\"Source\" slot=\"SetValue\" dest=\"Knob\" subname=\"1\"");
    source.changed(1);
    EXPECT_EQ(first.received + middle.received, 2);
    EXPECT_EQ(other.received, 0);

    context.mDoubleConstants["ALL"] = 1.0;
    Endpoint& everything = context.Action("Everything", false);
    Connect("signal=\"Changed\" src=\"Everything\" slot=\"SetValue\" dest=\"\" subname=\"${ALL}\"");
    everything.changed(1);
    EXPECT_EQ(other.received, 1);
}

TEST_F(ConnectFixture, ABroadcastComponentThatRefusesStopsTheBuild)
{
    context.Component("Source");
    context.Component("Mute", false);
    EXPECT_EQ(ThrownMessage([this] { Connect("signal=\"Changed\" src=\"Source\" slot=\"SetValue\" dest=\"*\""); }),
              "Cannot connect signal Changed from component  (Source) to slot SetValue for component (Mute)");
}

TEST_F(ConnectFixture, ErrorsNameWhatIsWrong)
{
    context.Component("Knob");
    const std::vector<std::pair<std::string, std::string>> cases{
        {"slot=\"SetValue\" dest=\"Knob\"", "connect: needs the attributes signal and src."},
        {"signal=\"Changed\" slot=\"SetValue\" dest=\"Knob\"",
         "connect: can't have attribute signal without attribute src."},
        {"signal=\"Changed\" src=\"Nobody\" slot=\"SetValue\" dest=\"Knob\"",
         "'Nobody' not found in components and actions."},
        {"signal=\"Changed\" src=\"Knob\" dest=\"Knob\"", "Attribute (slot) required not defined"},
        {"signal=\"Changed\" src=\"Knob\" slot=\"SetValue\" dest=\"Knob\" subname=\"maybe\"",
         "Invalid argument for attribute subname in node connect: required one of 0, false, 1, true instead of : "
         "maybe"},
        {"signal=\"Changed\" src=\"Knob\" slot=\"Missing\" dest=\"Knob\"",
         "Cannot connect signal Changed from component  (Knob) to slot Missing for component (Knob)"},
    };
    for (const auto& [attributes, message] : cases)
        EXPECT_EQ(ThrownMessage([&] { Connect(attributes); }), message) << attributes;
}

TEST_F(ConnectFixture, OtherSlotsSkipConnectionsFromMainWindowComponents)
{
    context.slotIndex = 1;
    context.Component("Knob");
    EXPECT_NO_THROW(Connect("signal=\"Changed\" src=\"Tutorial\" slot=\"SetValue\" dest=\"Knob\""));
    context.slotIndex = 0;
    EXPECT_EQ(ThrownMessage([this] { Connect("signal=\"Changed\" src=\"Tutorial\" slot=\"SetValue\" dest=\"Knob\""); }),
              "'Tutorial' not found in components and actions.");
}

TEST_F(ConnectFixture, MultiConnectPairsEverySourceWithEveryDestination)
{
    Endpoint& a = context.Component("A");
    Endpoint& b = context.Component("B");
    MultiConnect("<multi_connect signal=\"Changed\" slot=\"SetValue\" self_connection=\"false\">"
                 "<src name=\"A\"/><src name=\"B\"/><dest name=\"A\"/><dest name=\"B\"/></multi_connect>");
    a.changed(1);
    b.changed(1);
    EXPECT_EQ(a.received, 1);
    EXPECT_EQ(b.received, 1);

    ConnectionContext fresh;
    Endpoint& c = fresh.Component("A");
    Endpoint& d = fresh.Component("B");
    const auto document =
        Parse("<multi_connect signal=\"Changed\" slot=\"SetValue\">"
              "<src name=\"A\"/><src name=\"B\"/><dest name=\"A\"/><dest name=\"B\"/></multi_connect>");
    BuildMultiConnectNode(document->Root(), fresh, fresh);
    c.changed(1);
    d.changed(1);
    EXPECT_EQ(c.received + d.received, 4);
}

TEST_F(ConnectFixture, MultiConnectErrors)
{
    context.Component("A");
    const std::vector<std::pair<std::string, std::string>> cases{
        {"<multi_connect signal=\"Changed\" slot=\"SetValue\"><src name=\"A\"/></multi_connect>",
         "[multi_connect] Missing sources or destinations"},
        {"<multi_connect signal=\"Changed\" slot=\"SetValue\"><src name=\"A\"/><target name=\"A\"/></multi_connect>",
         "[multi_connect] Unknown node target, or missing name attribute"},
        {"<multi_connect signal=\"Changed\" slot=\"SetValue\"><src/><dest name=\"A\"/></multi_connect>",
         "[multi_connect] Unknown node src, or missing name attribute"},
        {"<multi_connect signal=\"Changed\" slot=\"SetValue\"><src name=\"Z\"/><dest name=\"A\"/></multi_connect>",
         "[multi_connect] Connector src (Z) not found on component or listener"},
        {"<multi_connect signal=\"Changed\" slot=\"Nope\"><src name=\"A\"/><dest name=\"A\"/></multi_connect>",
         "[multi_connect] Cannot connect signal Changed from component  (A) to slot Nope for component (A)"},
    };
    for (const auto& [xml, message] : cases)
        EXPECT_EQ(ThrownMessage([&] { MultiConnect(xml); }), message) << xml;
}

TEST_F(ConnectFixture, MultiConnectStopsAtAMainWindowSourceInOtherSlots)
{
    context.slotIndex = 1;
    Endpoint& a = context.Component("A");
    Endpoint& b = context.Component("B");
    MultiConnect("<multi_connect signal=\"Changed\" slot=\"SetValue\">"
                 "<src name=\"A\"/><src name=\"Tutorial\"/><dest name=\"B\"/></multi_connect>");
    a.changed(1);
    EXPECT_EQ(b.received, 1);
}

TEST(MainWindowComponents, ExactNamesOnly)
{
    EXPECT_TRUE(IsMainWindowComponent("Smart_preset_browser"));
    EXPECT_FALSE(IsMainWindowComponent("tutorial"));
    EXPECT_FALSE(IsMainWindowComponent("Tutorial "));
}

} // namespace
