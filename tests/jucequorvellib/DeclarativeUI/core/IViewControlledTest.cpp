#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"

#include "BindingFakes.h"
#include "basictools/CException.h"
#include "basictools/LogCapture.h"
#include "support/ExceptionText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI::fakes;

using Binding = RecordingBinding<IViewControlled>;
constexpr std::uint32_t kNone = kNoParamId;

std::string ThrownText(const std::function<void()>& action)
{
    return Quorvel::test::ThrownMessage(action);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class BindingTest : public testing::Test
{
protected:
    std::unique_ptr<Binding> Make(const std::vector<std::uint32_t>& ids)
    {
        auto binding = std::make_unique<Binding>(&mGenerator, ids, &mComponent);
        mJournal.calls.clear();
        return binding;
    }
    std::vector<bool> Displayed(const IViewControlled& binding) const
    {
        std::vector<bool> flags;
        for (const auto& entry : binding.GetEntries())
            flags.push_back(entry.displayed);
        return flags;
    }

    test::LogCapture mLog;
    ControllerJournal mJournal;
    FakeGenerator mGenerator{mJournal};
    FakeComponent mComponent;
};

TEST_F(BindingTest, CurrentIndexDecidesWhichControllerAnIdGets)
{
    auto binding = Make({5, 7});
    EXPECT_EQ(binding->GetParameterController(5).GetParameterId(), 5u);
    EXPECT_EQ(binding->GetParameterController(kNone).GetParameterId(), 5u);
    EXPECT_EQ(binding->GetParameterController(7).GetParameterId(), 7u);
    EXPECT_TRUE(Contains(ThrownText([&] { binding->GetParameterController(9); }),
                         "An IViewControlled does not have its IParameterController param_id 9"));
    binding->SetCurrentEntry(1);
    EXPECT_EQ(binding->GetParameterController(5).GetParameterId(), 7u);
    EXPECT_EQ(binding->GetParameterController(9).GetParameterId(), 7u);

    Binding empty;
    EXPECT_TRUE(Contains(ThrownText([&] { empty.GetParameterController(kNone); }), "param_id 4294967295"));
    EXPECT_TRUE(Contains(ThrownText([&] { binding->GetParameterControllerByIndex(2); }),
                         "IViewControlled: out of range ParameterController index 2"));
}

TEST_F(BindingTest, InitBindsEveryIdButTheUnboundAndShowsTheFirst)
{
    auto binding = Make({kNone, 12, 13});
    ASSERT_EQ(binding->GetEntries().size(), 3u);
    EXPECT_EQ(Displayed(*binding), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(binding->GetEntries()[0].controller, nullptr);
    EXPECT_EQ(binding->GetEntries()[0].id, kNone);
    EXPECT_TRUE(binding->HasController());
    EXPECT_TRUE(Contains(ThrownText([&] { binding->GetParameterControllerByIndex(0); }),
                         "IViewControlled: does not have a IParameterController at index 0"));
    EXPECT_EQ(binding->GetParamIdFromIdx(2), 13u);
    EXPECT_EQ(binding->GetParamIdFromIdx(3), kNone);
    EXPECT_EQ(mLog.Matching("[GetParamIdFromIdx] Cannot find index 3 on the parameter controller list (size:3)").size(),
              1u);
    // Init appends.
    binding->Init({14});
    EXPECT_EQ(binding->GetEntries().size(), 4u);
    EXPECT_EQ(Displayed(*binding), (std::vector<bool>{false, true, false, true}));

    Binding noGenerator;
    EXPECT_EQ(ThrownText([&] { noGenerator.Init({1}); }),
              "Init failed, ParameterController Generator is null for component ");
    FakeComponent named("Knob");
    Binding noIds(&mGenerator, {}, &named);
    EXPECT_EQ(ThrownText([&] { noIds.Init({}); }), "Init failed, no param id defined for componentKnob");
}

TEST_F(BindingTest, StepValuesStayNormalized)
{
    struct Case
    {
        int items;
        int step;
        const char* sent;
    };
    const Case cases[] = {{5, 2, "0.5"}, {5, 4, "1"}, {1, 3, "0"}, {0, 3, "0"}, {0, -2, "1"}, {5, 9, "1"}, {5, -1, "0"}};
    auto binding = Make({4});
    for (const Case& c : cases) {
        mJournal.parameters[4].items.assign(static_cast<std::size_t>(c.items), "x");
        mJournal.calls.clear();
        binding->SetParamStepValue(4, c.step, true);
        EXPECT_EQ(mJournal.calls, std::vector<std::string>{std::string("value 4 ") + c.sent + " notify"})
            << c.items << " items, step " << c.step;
    }
}

TEST_F(BindingTest, SwitchParamAtAndBeyondTheEnd)
{
    auto binding = Make({20, 21, 22});
    binding->SwitchParam(1);
    EXPECT_EQ(binding->GetCurrentIndex(), 1);
    EXPECT_EQ(Displayed(*binding), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(binding->changed.back(), 21);

    binding->changed.clear();
    binding->SwitchParam(-5); // nothing shown, entry 0 current
    EXPECT_EQ(Displayed(*binding), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(binding->GetCurrentIndex(), 0);
    EXPECT_EQ(binding->changed, (std::vector<std::int64_t>{20}));

    binding->changed.clear();
    binding->SwitchParam(3);
    EXPECT_EQ(binding->changed, (std::vector<std::int64_t>{-1}));
    EXPECT_EQ(mLog.Matching("Cannot find index 3 on the parameter controller list (size:3)").size(), 1u);
    // Later look-ups log the same and fall back to the first entry.
    EXPECT_EQ(binding->GetParameterController(22).GetParameterId(), 20u);
    EXPECT_EQ(mLog.Matching("Cannot find index 3 on the parameter controller list (size:3)").size(), 2u);

    binding->changed.clear();
    binding->SetParamDisplayed(2, 1); // the first displayed entry becomes current
    EXPECT_EQ(binding->GetCurrentIndex(), 2);
    EXPECT_EQ(binding->changed, (std::vector<std::int64_t>{22}));
}

TEST_F(BindingTest, IdChangesDropRebindOrCreateControllers)
{
    auto binding = Make({5, 7});
    binding->SetParamIdAt(1, kNone, true);
    EXPECT_EQ(binding->GetEntries()[1].controller, nullptr);
    EXPECT_EQ(binding->idChanges, (std::vector<std::pair<int, std::int32_t>>{{1, -1}}));
    EXPECT_EQ(binding->changed, (std::vector<std::int64_t>{-1}));
    EXPECT_TRUE(binding->HasController());

    binding->SetParamIdAt(1, 30, false);
    binding->SetParamIdAt(0, 31, false);
    EXPECT_EQ(mJournal.calls, (std::vector<std::string>{"create 30", "rebind 5->31"}));
    EXPECT_EQ(binding->GetEntries()[1].midiAssignable.GetController(), binding->GetEntries()[1].controller.get());
    binding->SetParamIdAt(4, 40, true); // outside: nothing changes, still notified
    EXPECT_EQ(binding->idChanges.back(), (std::pair<int, std::int32_t>{4, 40}));

    binding->changed.clear();
    binding->idChanges.clear();
    mJournal.calls.clear();
    binding->OffsetParamIdsBy([](int index) { return index == 0 ? 100 : 1; });
    EXPECT_EQ(mJournal.calls, (std::vector<std::string>{"rebind 31->131", "rebind 30->31"}));
    EXPECT_EQ(binding->changed, (std::vector<std::int64_t>{31, 131}));
}

TEST_F(BindingTest, RefreshNotifiesSortedIdsOncePerEntry)
{
    auto binding = Make({9, kNone, 3, 9});
    binding->RefreshParamControllers();
    EXPECT_EQ(binding->changed, (std::vector<std::int64_t>{3, 9, 9}));
    EXPECT_EQ(binding->idChanges, (std::vector<std::pair<int, std::int32_t>>{{0, 9}, {2, 3}, {3, 9}}));
}

TEST_F(BindingTest, RebindingFromAttributesKeepsTheShownParameter)
{
    auto binding = Make({5, 7});
    binding->InitFromAttributes({{3, 5}, std::nullopt, std::string("Cutoff"), 0x80FF0000u}, true);
    EXPECT_EQ(mJournal.calls, (std::vector<std::string>{"rebind 5->-1", "rebind 7->-1", "create 3", "create 5"}));
    EXPECT_EQ(binding->GetCurrentIndex(), 1);
    EXPECT_EQ(Displayed(*binding), (std::vector<bool>{false, true}));
    EXPECT_EQ(binding->changed.back(), 5);
    EXPECT_EQ(binding->GetTooltipName(kNone), "Cutoff");
    EXPECT_EQ(binding->GetTooltipColour(), 0x80FF0000u);

    binding->InitFromAttributes({{8}, 77u, std::nullopt, std::nullopt}, true);
    EXPECT_EQ(mLog.Matching("[GetParamIdxFromId] Cannot find param id 3 on the parameter controller list (size:1)")
                  .size(),
              1u);
    EXPECT_EQ(binding->GetCurrentIndex(), 0);
    ASSERT_NE(binding->GetMacroController(), nullptr);
    EXPECT_EQ(binding->GetMacroController()->GetParameterId(), 77u);
    EXPECT_EQ(binding->GetTooltipColour(), IViewControlled::kDefaultTooltipColour);

    // Without rebinding the ids stay.
    binding->InitFromAttributes({{1, 2}, std::nullopt, std::nullopt, std::nullopt}, false);
    EXPECT_EQ(binding->GetEntries().size(), 1u);
}

TEST_F(BindingTest, DiscreteChecksNameTheParameterAndTheWidget)
{
    FakeComponent combo("Combo");
    Binding binding(&mGenerator, {6}, &combo);
    EXPECT_EQ(ThrownText([&] { binding.CheckDiscrete(6); }),
              "IViewControlled - The parameter P6(attached to Combo) should be discrete but isn't, maybe you forgot to "
              "assign an item list for this parameter.");
    mJournal.parameters[6].items = {"a", "b", "c", "d"};
    EXPECT_NO_THROW(binding.CheckDiscreteCount(6, 4));
    EXPECT_EQ(ThrownText([&] { binding.CheckDiscreteCount(6, 3); }),
              "IViewControlled - The parameter P6(attached to Combo) have 4 discrete values but this not match to the "
              "component nb values (3)");
    Binding noWidget(&mGenerator, {6}, nullptr);
    mJournal.parameters[6].items.clear();
    EXPECT_TRUE(Contains(ThrownText([&] { noWidget.CheckDiscrete(6); }), "(attached to None)"));
    EXPECT_EQ(ThrownText([&] { Binding().GetMidiAssignable(1); }),
              "Calling GetMidiAssignable on IViewControlled \"\" with no parameters.");
}

TEST_F(BindingTest, ValuesTextsAndTooltipsComeFromTheControllers)
{
    auto binding = Make({5, 7, 8});
    mJournal.parameters[5].value = 0.25f;
    binding->SetParamDisplayed(2, 1);
    EXPECT_EQ(binding->GetDisplayedParamNames(), (std::vector<std::string>{"P5", "P8"}));
    EXPECT_EQ(binding->GetDisplayedParamValueTexts(), (std::vector<std::string>{"text5", "text8"}));
    EXPECT_EQ(binding->GetDisplayedParamValues(), (std::vector<float>{0.25f, 0.0f}));
    EXPECT_EQ(binding->GetParamValueString(5), "0.250000");
    EXPECT_EQ(binding->GetParamPlugInsBinding(5), -1);

    std::vector<ParamTooltipInfo> info;
    binding->CollectParamInfo(info);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].paramId, 5);
    EXPECT_EQ(info[0].name, "Display5");
    EXPECT_EQ(info[0].text, "text5");
    EXPECT_EQ(info[0].value, "0.250000");
    EXPECT_EQ(info[0].paramName, "P5");
    binding->CollectParamDescription(info);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].paramId, -1);
    EXPECT_EQ(info[0].text, "about5");

    binding->SetTooltipModes(1, false);
    EXPECT_TRUE(binding->IsTooltipPopup());
    binding->SetTooltipModes(2, true);
    EXPECT_TRUE(binding->IsTooltipPopup());
    EXPECT_TRUE(binding->IsTooltipDescription());
    binding->SetTooltipModes(0, true);
    EXPECT_FALSE(binding->IsTooltipPopup());
}

TEST_F(BindingTest, EditsReachTheDisplayedOrAllControllers)
{
    auto binding = Make({5, 7});
    mJournal.parameters[7].defaultValue = 0.75f;
    mJournal.parameters[5].data.resize(4);
    binding->SetDisplayedParamsValue(false, 0.5f);
    binding->ResetAllParams(true);
    binding->SetParamDataFromString(5, "abcdefgh", false);
    EXPECT_EQ(mJournal.parameters[5].data, (std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}));
    binding->SetParamDataFromString(5, "z", true);
    EXPECT_EQ(mJournal.parameters[5].data, (std::vector<std::uint8_t>{'z', 0, 0, 0}));
    const std::uint8_t bytes[] = {1, 2, 3};
    binding->SetDisplayedParamsData(bytes, false);
    EXPECT_EQ(mJournal.calls, (std::vector<std::string>{"value 5 0.5", "value 5 0 notify", "value 7 0.75 notify",
                                                        "data 5 4", "data 5 4 notify", "data 5 3"}));
}

// --- Named signals and slots --------------------------------------------------------------------

TEST_F(BindingTest, ValueSignalsAreMadeOnceAndOnlyWithAComponent)
{
    auto binding = Make({5});
    SignalInfo info;
    ASSERT_TRUE(mComponent.signals.GetSignal("ParameterValueChanged", info));
    EXPECT_EQ(info.type, e_void_double);
    auto* first = binding->GetValueSignal();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(mComponent.signals.GetSignal("ParameterValueChanged", info));
    EXPECT_EQ(binding->GetValueSignal(), first);
    // Asked directly a second time, the binding keeps the signal the registry points to.
    EXPECT_TRUE(binding->onSmartComponentSignalRegistered(mComponent.signals, "ParameterValueChanged"));
    EXPECT_EQ(binding->GetValueSignal(), first);
    EXPECT_EQ(mComponent.signals.FindSignal<void(double)>("ParameterValueChanged"), first);

    EXPECT_EQ(mComponent.signals.GetSignalType("ParameterValueChangedWithParamId"), e_void_int_float);
    EXPECT_EQ(mComponent.signals.GetSignalType("DiscreteParameterValueChanged"), e_void_int);
    EXPECT_FALSE(mComponent.signals.GetSignal("Other", info));

    Binding alone(&mGenerator, {5}, nullptr);
    Signals signals;
    Slots slots;
    EXPECT_FALSE(alone.onSmartComponentSignalRegistered(signals, "ParameterValueChanged"));
    EXPECT_FALSE(alone.onSmartComponentSlotRegistered(slots, "SwitchParam"));
    EXPECT_EQ(alone.GetValueSignal(), nullptr);
    EXPECT_EQ(signals.Size() + slots.Size(), 0u);
}

// The binding's slots, driven through real connections from a source of every needed signature.
class BindingSlotsTest : public BindingTest
{
protected:
    void SetUp() override
    {
        source.RegisterSignal("void", e_void_void, &voidSignal);
        source.RegisterSignal("int", e_void_int, &intSignal);
        source.RegisterSignal("intint", e_void_int_int, &intIntSignal);
        source.RegisterSignal("double", e_void_double, &doubleSignal);
        source.RegisterSignal("text", e_void_string, &textSignal);
    }
    void Connect(const std::string& signal, const std::string& slot)
    {
        SignalConnector connector(source, mComponent.slots);
        ASSERT_TRUE(connector.CheckConnection(signal, slot)) << slot;
    }

    Signals source;
    boost::signals2::signal<void()> voidSignal;
    boost::signals2::signal<void(int)> intSignal;
    boost::signals2::signal<void(int, int)> intIntSignal;
    boost::signals2::signal<void(double)> doubleSignal;
    boost::signals2::signal<void(const std::string&)> textSignal;
};

TEST_F(BindingSlotsTest, SlotTableOfTheBinding)
{
    struct Row
    {
        const char* name;
        SignalType type;
    };
    const Row rows[] = {{"SwitchParam", e_void_int},
                        {"ResetParam", e_void_string},
                        {"SetParamValue", e_void_double},
                        {"Parameter_NotifyAll", e_void_void},
                        {"Parameter_NotifyFirst", e_void_void},
                        {"Parameter_NotifyIdx", e_void_int_int},
                        {"SetParamIdForIndex", e_void_int_int},
                        {"SelectControllerForAssignment", e_void_void},
                        {"UnselectControllerForAssignment", e_void_void}};
    auto binding = Make({1});
    for (const Row& row : rows)
        EXPECT_EQ(mComponent.slots.GetSlotType(row.name), row.type) << row.name;
    EXPECT_EQ(mComponent.slots.Size(), std::size(rows));
    SignalInfo info;
    EXPECT_FALSE(mComponent.slots.GetSlot("SetVisible", info));
}

TEST_F(BindingSlotsTest, NotifySlotsChangeOnlyTheDisplayedFlags)
{
    auto binding = Make({1, 2, 3});
    Connect("void", "Parameter_NotifyAll");
    Connect("double", "SetParamValue");
    voidSignal();
    EXPECT_EQ(Displayed(*binding), (std::vector<bool>{true, true, true}));
    doubleSignal(0.5);
    EXPECT_EQ(mJournal.calls,
              (std::vector<std::string>{"value 1 0.5 notify", "value 2 0.5 notify", "value 3 0.5 notify"}));

    Connect("void", "Parameter_NotifyFirst");
    Connect("intint", "Parameter_NotifyIdx");
    voidSignal(); // all, then first only: connection order
    EXPECT_EQ(Displayed(*binding), (std::vector<bool>{true, false, false}));
    intIntSignal(2, 1);
    EXPECT_EQ(Displayed(*binding), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(binding->GetCurrentIndex(), -1);
    EXPECT_TRUE(binding->changed.empty());
}

TEST_F(BindingSlotsTest, SwitchResetRebindAndAssignmentSlots)
{
    auto binding = Make({1, 2, 3});
    mJournal.parameters[2].defaultValue = 0.25f;
    Connect("int", "SwitchParam");
    Connect("text", "ResetParam");
    Connect("intint", "SetParamIdForIndex");
    Connect("void", "SelectControllerForAssignment");

    intSignal(1);
    EXPECT_EQ(binding->GetCurrentIndex(), 1);
    EXPECT_EQ(binding->changed.back(), 2);
    textSignal("anything at all");
    EXPECT_EQ(mJournal.calls, (std::vector<std::string>{"value 2 0.25 notify"}));

    mJournal.calls.clear();
    intIntSignal(2, 40);
    EXPECT_EQ(binding->GetEntries()[2].id, 40u);
    EXPECT_EQ(binding->idChanges.back(), (std::pair<int, std::int32_t>{2, 40}));
    voidSignal();
    EXPECT_EQ(mJournal.calls, (std::vector<std::string>{"rebind 3->40", "select 1 01", "select 2 01", "select 40 01"}));

    SignalConnector connector(source, mComponent.slots);
    ASSERT_TRUE(connector.Disconnect("void", "SelectControllerForAssignment"));
    Connect("void", "UnselectControllerForAssignment");
    mJournal.calls.clear();
    voidSignal();
    EXPECT_EQ(mJournal.calls, (std::vector<std::string>{"select 1 11", "select 2 11", "select 40 11"}));

    intSignal(7);
    EXPECT_EQ(binding->changed.back(), -1);
    EXPECT_EQ(mLog.Matching("Cannot find index 3 on the parameter controller list").size(), 1u);
}

TEST_F(BindingSlotsTest, ResetWithoutControllerIsLoggedNotThrown)
{
    auto binding = Make({kNone});
    Connect("text", "ResetParam");
    EXPECT_NO_THROW(textSignal("x"));
    EXPECT_EQ(mLog.Matching("ResetParam: An IViewControlled does not have its IParameterController").size(), 1u);
}

TEST_F(BindingSlotsTest, SlotsOutlivingTheBindingDoNothing)
{
    auto binding = Make({1, 2});
    Connect("void", "Parameter_NotifyAll");
    Connect("int", "SwitchParam");
    binding.reset(); // the component and its registry stay
    EXPECT_NO_THROW(voidSignal());
    EXPECT_NO_THROW(intSignal(1));
    EXPECT_TRUE(mJournal.calls.empty());
}

} // namespace
