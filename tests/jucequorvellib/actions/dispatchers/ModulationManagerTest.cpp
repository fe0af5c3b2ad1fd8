#include "jucequorvellib/src/actions/ModulationManager.h"
#include "jucequorvellib/src/widgets/Button.h"
#include "jucequorvellib/src/widgets/ButtonControlled.h"
#include "jucequorvellib/src/widgets/ModulationManagerDest.h"

#include "jucequorvellib/actions/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using Ids = std::vector<std::uint32_t>;
using Texts = std::vector<std::string>;
using DeclarativeUI::kNoParamId;

// A widget that tells its parameter changes through "ParameterValueChangedWithParamId".
class BoundKnob : public SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    BoundKnob(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, const Ids& ids)
        : SmartComponent(name), IViewControlled(generator, ids, this)
    {
    }
    void OnParamChanged(std::uint32_t) override {}
};

// A destination: entry 0 shows the amount, entry 1 the activation, entry 2 the assignment.
class FakeDestination : public BoundKnob, public ModulationManagerDest
{
public:
    FakeDestination(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator)
        : BoundKnob(name, generator, {999, 999, 999})
    {
    }
    int GetAssignmentEntryIndex() const override { return 2; }
    float GetNeutralAmount() const override { return neutral; }

    Ids BoundIds() const
    {
        Ids ids;
        for (const auto& entry : GetEntries())
            ids.push_back(entry.id);
        return ids;
    }

    float neutral = 0.5F;
};

// Two sources and three destinations. Blocks of six from 100 (amounts), 200 (activations),
// 400 (side-chains), 500 (side-chain amounts); assignments 300..302. The selectors: "CurSrc"
// (id 1, 3 items), "CurDest" (id 2, 4 items); "CurSrc5" has 5 items.
class ModulationManagerTest : public testing::Test
{
protected:
    ModulationManagerTest()
    {
        mContext.AddParam(1, "CurSrc", 0.0F, 3);
        mContext.AddParam(2, "CurDest", 0.0F, 4);
        mContext.AddParam(3, "CurSrc5", 0.0F, 5);
        for (std::uint32_t i = 0; i < 6; ++i) {
            mContext.AddParam(100 + i, "Amt" + std::to_string(i), 0.5F);
            mContext.AddParam(200 + i, "Act" + std::to_string(i));
            mContext.AddParam(400 + i, "Sc" + std::to_string(i));
            mContext.AddParam(500 + i, "ScAmt" + std::to_string(i), 0.5F);
        }
        for (std::uint32_t i = 0; i < 3; ++i)
            mContext.AddParam(300 + i, "Assign" + std::to_string(i));
        mContext.AddParam(999, "Placeholder");
        for (const char* name : {"Src1", "Src2", "SrcBad"})
            Add(std::make_unique<ButtonControlled>(name, &mContext.generator, Ids{std::string(name) == "SrcBad" ? 2U : 1U}));
        for (const char* name : {"Sel1", "Sel2", "Sel3"})
            Add(std::make_unique<ButtonControlled>(name, &mContext.generator, Ids{2}));
        for (const char* name : {"Knob1", "Knob2", "ScKnob"})
            Add(std::make_unique<BoundKnob>(name, &mContext.generator, Ids{100}));
        for (const char* name : {"Dest1", "Dest2", "Dest3"})
            Add(std::make_unique<FakeDestination>(name, &mContext.generator));
        Add(std::make_unique<Button>("Plain"));
    }

    void Add(std::unique_ptr<SmartComponent> widget)
    {
        mContext.widgets[widget->GetComponentName()] = widget.get();
        mWidgets.push_back(std::move(widget));
    }
    template <class Widget>
    Widget& Get(const std::string& name)
    {
        return dynamic_cast<Widget&>(*mContext.widgets.at(name));
    }

    // The parameter list naming the given positions (separated by blanks).
    static std::string Params(const std::string& roles)
    {
        static const std::map<std::string, std::string> parameterOf = {
            {"first-amount", "Amt0"},          {"current-mod-src", "CurSrc"},       {"current-mod-dest", "CurDest"},
            {"first-activated", "Act0"},       {"first-dest-assigned", "Assign0"}, {"first-sidechain", "Sc0"},
            {"first-sidechain-amount", "ScAmt0"}};
        std::string xml;
        std::istringstream names(roles);
        for (std::string role; names >> role;)
            xml += "<multiple_params param=\"" + parameterOf.at(role) + "\" title=\"" + role + "\"/>";
        return xml;
    }

    static constexpr const char* kAllRoles =
        "first-amount current-mod-src current-mod-dest first-activated first-dest-assigned";
    static constexpr const char* kMatrix = R"(<src title="Src1" amount="Knob1"/>
        <src title="Src2" amount="Knob2" group="3"/>
        <dest title="Dest1" select="Sel1"/><dest title="Dest2" select="Sel2" listen="1"/><dest title="Dest3" select="Sel3"/>)";

    std::unique_ptr<ModulationManager> Build(const std::string& attributes = R"(signal-assigned-to-dst="1")",
                                             const std::string& roles = kAllRoles, const std::string& matrix = kMatrix)
    {
        mDocument = ParseFixture("<modulationmanager " + attributes + ">" + Params(roles) + matrix + "</modulationmanager>");
        auto manager = ModulationManager::Create(mDocument->Root(), "Mod", mContext, mContext);
        if (auto* focused = manager->FindSignal<void(int)>("FocusedSrc"))
            focused->connect([this](int v) { mSignals.push_back("Focused(" + std::to_string(v) + ")"); });
        if (auto* assigned = manager->FindSignal<void(int, int)>("SrcAssignedToCurrentDst"))
            assigned->connect([this](int a, int s) {
                mSignals.push_back("Assigned(" + std::to_string(a) + "," + std::to_string(s) + ")");
            });
        if (auto* any = manager->FindSignal<void(int)>("AtLeastOneSrcAssignedToCurrentDst"))
            any->connect([this](int v) { mSignals.push_back("Any(" + std::to_string(v) + ")"); });
        return manager;
    }

    // A widget tells the manager that its parameter `id` moved to `value`.
    void Emit(const std::string& knob, int id, float value)
    {
        (*Get<SmartComponent>(knob).FindSignal<void(int, float)>("ParameterValueChangedWithParamId"))(id, value);
    }
    bool Listens(const std::string& widget, const ModulationManager& manager)
    {
        return Get<SmartComponent>(widget).GetListeners().count(const_cast<ModulationManager*>(&manager)) == 1;
    }
    void Call(ModulationManager& manager, const char* slot) { (*manager.FindSlot<void()>(slot))(); }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
    std::vector<std::unique_ptr<SmartComponent>> mWidgets;
    Texts mSignals;
};

TEST_F(ModulationManagerTest, ConstructionGivesSelectButtonsTheirValuesAndBindsAssignments)
{
    auto manager = Build();
    EXPECT_EQ(Get<ButtonControlled>("Src1").GetOnStateValue(), 0.5F);
    EXPECT_EQ(Get<ButtonControlled>("Src2").GetOnStateValue(), 1.0F);
    EXPECT_FLOAT_EQ(Get<ButtonControlled>("Sel1").GetOnStateValue(), 1.0F / 3.0F);
    EXPECT_FLOAT_EQ(Get<ButtonControlled>("Sel2").GetOnStateValue(), 2.0F / 3.0F);
    EXPECT_EQ(Get<ButtonControlled>("Sel3").GetOnStateValue(), 1.0F);
    EXPECT_EQ(Get<FakeDestination>("Dest1").BoundIds()[2], 300U);
    EXPECT_EQ(Get<FakeDestination>("Dest3").BoundIds()[2], 302U);
    // No source selected: the destinations show nothing.
    EXPECT_EQ(Get<FakeDestination>("Dest2").BoundIds(), (Ids{kNoParamId, kNoParamId, 301}));
    EXPECT_EQ(manager->GetCurrentSource(), -1);
    EXPECT_EQ(manager->GetCurrentDestination(), -1);
    EXPECT_FALSE(manager->IsRestricted());
    // Listened: amount widgets, destinations asking for it, destination selectors.
    EXPECT_TRUE(Listens("Knob1", *manager));
    EXPECT_TRUE(Listens("Dest2", *manager));
    EXPECT_TRUE(Listens("Sel1", *manager));
    EXPECT_FALSE(Listens("Dest1", *manager));
    EXPECT_FALSE(Listens("Src1", *manager));
    manager.reset();
    for (const auto& widget : mWidgets)
        EXPECT_TRUE(widget->GetListeners().empty()) << widget->GetComponentName();
}

TEST_F(ModulationManagerTest, TheStoredSelectorsChooseSourceAndDestination)
{
    mContext.parameters.params[1].value = 1.0F; // source 1
    mContext.parameters.params[2].value = 0.5F; // step 2: destination 1
    auto manager = Build(R"(signal-assigned-to-dst="1" hover-on-src="1")");
    EXPECT_EQ(manager->GetCurrentSource(), 1);
    EXPECT_EQ(manager->GetCurrentDestination(), 1);
    EXPECT_EQ(Get<FakeDestination>("Dest1").BoundIds(), (Ids{101, 201, 300}));
    EXPECT_EQ(Get<FakeDestination>("Dest3").BoundIds(), (Ids{105, 205, 302}));
    EXPECT_TRUE(Listens("Src1", *manager));
    EXPECT_TRUE(Listens("Dest1", *manager));

    Call(*manager, "NotifyFocusedSrc");
    Call(*manager, "UnselectModSrc");
    EXPECT_EQ(mContext.parameters.params[1].value, 0.0F);
    EXPECT_EQ(manager->GetCurrentSource(), -1);
    EXPECT_EQ(Get<FakeDestination>("Dest1").BoundIds(), (Ids{kNoParamId, kNoParamId, 300}));
    Call(*manager, "NotifyFocusedSrc");
    EXPECT_EQ(mSignals, (Texts{"Focused(2)", "Focused(0)", "Focused(0)"}));
}

TEST_F(ModulationManagerTest, AmountChangesOnTheCurrentDestinationTellWhetherTheSourceIsAssigned)
{
    mContext.parameters.params[2].value = 1.0F; // destination 2
    auto manager = Build(R"(signal-assigned-to-dst="1" src-color-assigned="#FF00FF00" src-color-default="#FF808080")");
    mSignals.clear();
    Emit("Knob2", 105, 0.8F); // pair (destination 2, source 1)
    Emit("Knob2", 105, 0.5F);
    Emit("Knob1", 102, 0.8F); // destination 1: not the current one
    Emit("Knob1", 106, 0.8F); // outside the block
    Emit("Knob1", 99, 0.8F);
    EXPECT_EQ(mSignals, (Texts{"Assigned(1,1)", "Assigned(0,1)"}));
    // Colours follow every amount change, current destination or not.
    EXPECT_EQ(Get<ButtonControlled>("Src1").GetBackground().GetColour(), juce::Colour(0xFF00FF00));
    EXPECT_EQ(Get<ButtonControlled>("Src2").GetBackground().GetColour(), juce::Colour(0xFF808080));
}

TEST_F(ModulationManagerTest, WithSideChainsTheWholeDestinationIsEvaluated)
{
    mContext.parameters.params[2].value = 1.0F; // destination 2: pairs at offsets 4 and 5
    mContext.parameters.params[404].value = 1.0F;
    mContext.parameters.params[504].value = 0.7F; // source 0 modulates through its side-chain
    auto manager =
        Build(R"(signal-assigned-to-dst="1")", std::string(kAllRoles) + " first-sidechain first-sidechain-amount");
    mSignals.clear();
    Emit("Knob1", 105, 0.5F);
    (*manager->FindSlot<void(int, float)>("SrcSCChanged"))(404, 1.0F);
    (*manager->FindSlot<void(int, float)>("SrcSCAmountChanged"))(404, 1.0F); // not a side-chain amount id
    (*manager->FindSlot<void(int, float)>("SrcSCAmountChanged"))(500, 1.0F); // destination 0: not current
    const Texts once{"Any(1)", "Assigned(1,0)", "Assigned(0,1)"};
    Texts twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(mSignals, twice);
}

TEST_F(ModulationManagerTest, WithoutTheAssignmentOptionNoAssignmentSignalExists)
{
    mContext.parameters.params[2].value = 1.0F;
    auto manager = Build("");
    EXPECT_EQ(manager->FindSignal<void(int, int)>("SrcAssignedToCurrentDst"), nullptr);
    EXPECT_EQ(manager->FindSignal<void(int)>("AtLeastOneSrcAssignedToCurrentDst"), nullptr);
    mSignals.clear();
    Emit("Knob2", 105, 0.8F);
    EXPECT_TRUE(mSignals.empty());
}

TEST_F(ModulationManagerTest, WithoutADestinationSelectorSelectButtonsAreLeftAlone)
{
    auto manager = Build(R"(signal-assigned-to-dst="1")", "first-amount current-mod-src");
    EXPECT_EQ(Get<ButtonControlled>("Sel1").GetOnStateValue(), 1.0F);
    EXPECT_FALSE(Listens("Sel1", *manager));
    // No assignment parameters: the destinations keep theirs.
    EXPECT_EQ(Get<FakeDestination>("Dest1").BoundIds()[2], 999U);
    EXPECT_EQ(manager->GetCurrentDestination(), -1);
}

TEST_F(ModulationManagerTest, LockingAndHoveringSources)
{
    mContext.parameters.params[1].value = 0.5F; // source 0
    auto manager = Build();
    (*manager->FindSlot<void(int, int)>("LockSrc"))(5, 1); // no such source
    EXPECT_FALSE(manager->IsRestricted());
    Get<FakeDestination>("Dest1").SetParamIdAt(0, 999, false);
    (*manager->FindSlot<void(int, int)>("LockSrc"))(0, 1); // the current source: rebound
    EXPECT_TRUE(manager->IsSourceLocked(0));
    EXPECT_TRUE(manager->IsRestricted());
    EXPECT_EQ(Get<FakeDestination>("Dest1").BoundIds()[0], 100U);

    mSignals.clear();
    (*manager->FindSlot<void(int)>("SetCurrentSrcHovered"))(1);
    EXPECT_TRUE(manager->isTimerRunning(ModulationManager::kHoverTimer));
    manager->timerCallback(ModulationManager::kHoverTimer);
    EXPECT_FALSE(manager->isTimerRunning(ModulationManager::kHoverTimer));
    EXPECT_EQ(Get<FakeDestination>("Dest1").BoundIds()[0], 101U);
    EXPECT_EQ(mSignals, (Texts{"Focused(2)"}));
}

TEST_F(ModulationManagerTest, GroupRestrictionsRestrictFromTheStart)
{
    auto manager = Build();
    EXPECT_FALSE(manager->IsRestricted());
    auto restricted = Build(R"(signal-assigned-to-dst="1")", kAllRoles,
                            R"(<src title="Src1" amount="Knob1" only-assign-to-groups="1,2"/><src title="Src2"/>
                               <dest title="Dest1"/><dest title="Dest2"/><dest title="Dest3"/>)");
    EXPECT_TRUE(restricted->IsRestricted());
}

// A failed creation leaves no listener behind on any widget.
class ModulationManagerErrorTest : public ModulationManagerTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(ModulationManagerErrorTest, CreationFailsWithTheExactMessage)
{
    mDocument = ParseFixture(GetParam().xml);
    EXPECT_EQ(ThrownMessage([&] { ModulationManager::Create(mDocument->Root(), "Mod", mContext, mContext); }),
              GetParam().message);
    for (const auto& widget : mWidgets)
        EXPECT_TRUE(widget->GetListeners().empty()) << widget->GetComponentName();
}

#define MM_PARAMS R"(<multiple_params param="Amt0" title="first-amount"/><multiple_params param="CurSrc" title="current-mod-src"/>)"
#define MM_DEST R"(<multiple_params param="CurDest" title="current-mod-dest"/>)"
#define MM_TWO_SOURCES R"(<src title="Src1" amount="Knob1"/><src title="Src2"/>)"
#define MM_THREE_DESTS R"(<dest title="Dest1" select="Sel1"/><dest title="Dest2"/><dest title="Dest3"/>)"

INSTANTIATE_TEST_SUITE_P(
    ModulationManager, ModulationManagerErrorTest,
    testing::Values(
        DescriptionError{"NoSourceSelector",
                         R"(<modulationmanager><multiple_params param="Amt0" title="first-amount"/>)" MM_TWO_SOURCES
                         "</modulationmanager>",
                         "Mod: Missing required parameter ."},
        DescriptionError{"NoFirstAmount",
                         R"(<modulationmanager><multiple_params param="CurSrc" title="current-mod-src"/>)" MM_TWO_SOURCES
                         "</modulationmanager>",
                         "Mod: Missing required parameter ."},
        DescriptionError{"ThreeSourcesAgainstFiveItems",
                         R"(<modulationmanager><multiple_params param="Amt0" title="first-amount"/>)"
                         R"(<multiple_params param="CurSrc5" title="current-mod-src"/>)"
                         R"(<src title="Src1"/><src/><src/></modulationmanager>)",
                         "Mod: modulationmanager has 3 sources, but the param for current mod source has 5 discrete "
                         "values. It should have 4 values. (counting the value 0 for no src)"},
        DescriptionError{"TwoDestinationsAgainstFourItems",
                         "<modulationmanager>" MM_PARAMS MM_DEST MM_TWO_SOURCES
                         R"(<dest title="Dest1"/><dest title="Dest2"/></modulationmanager>)",
                         "Mod: modulationmanager has 2 destinations, but the param for current mod dest has 4 discrete "
                         "values. It should have 3 values. (counting the value 0 for no dest)"},
        DescriptionError{"SourceButtonOnAnotherParameter",
                         R"(<modulationmanager hover-on-src="0">)" MM_PARAMS
                         R"(<src title="SrcBad"/><src/></modulationmanager>)",
                         "Mod: src 0: component SrcBad should be a buttoncontrolled connected to the current-mod-src param."},
        DescriptionError{"SourceButtonThatIsNoBoundButton",
                         "<modulationmanager>" MM_PARAMS R"(<src/><src title="Plain"/></modulationmanager>)",
                         "Mod: src 1: component Plain should be a buttoncontrolled connected to the current-mod-src param."},
        DescriptionError{"AmountWidgetWithoutItsSignal",
                         R"(<modulationmanager hover-on-src="1">)" MM_PARAMS MM_THREE_DESTS
                         R"(<src title="Src1" amount="Knob1"/><src title="Src2" amount="Sel2"/></modulationmanager>)",
                         "ModulationManager: Src Amount component should have a signal ParameterValueChangedWithParamId"},
        DescriptionError{"SideChainAmountWidgetWithoutBinding",
                         "<modulationmanager>" MM_PARAMS R"(<src sc-amount="Plain"/><src/></modulationmanager>)",
                         "ModulationManager: Src SC Amount component should have a signal ParameterValueChangedWithParamId"},
        DescriptionError{"DestinationSelectOnAnotherParameter",
                         R"(<modulationmanager hover-on-src="1">)" MM_PARAMS MM_DEST MM_TWO_SOURCES
                         R"(<dest title="Dest1" select="Src1"/><dest title="Dest2"/><dest title="Dest3"/></modulationmanager>)",
                         "Mod: dest 0: 'select' component Src1 should be a buttoncontrolled connected to the current-mod-dest param."},
        DescriptionError{"UnknownWidget",
                         "<modulationmanager>" MM_PARAMS R"(<src title="Nope"/><src/></modulationmanager>)",
                         "[ModulationManager] Mod: component Nope not found."}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
