#include "jucequorvellib/src/actions/ABComparison.h"

#include "jucequorvellib/actions/ActionTestSupport.h"
#include "jucequorvellib/actions/PresetFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using Texts = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kInternal = ABComparison::kFirstInternalId;

// Host parameters 0..5: floats 0, 1, 5 ("LastVSTParam"), data 2, a meter 3, the bypass 4;
// internal parameters: a float and "LastInternalParam"; the AB view parameter.
class ABComparisonTest : public testing::Test
{
protected:
    ABComparisonTest()
    {
        mContext.AddParam(0, "Volume", 0.2F);
        mContext.AddParam(1, "Tone", 0.4F);
        mContext.parameters.params[1].defaultValue = 0.5F;
        mContext.AddDataParam(2, "Sample", Bytes{1, 2, 3});
        mContext.AddParam(3, "Meter", 0.7F);
        mContext.parameters.params[3].meter = true;
        mContext.AddParam(4, "Bypass", 0.0F);
        mContext.parameters.params[4].bypass = true;
        mContext.AddParam(5, "LastVSTParam", 0.0F);
        mContext.AddParam(kInternal, "Drive", 0.6F);
        mContext.AddParam(kInternal + 1, "LastInternalParam", 0.0F);
        mContext.AddParam(kInternal + 9, "ABView", 0.0F);
        mContext.generator.presetManager = &mPresets;
        mPresets.undo = &mUndo;
    }

    std::unique_ptr<ABComparison> Build(const char* xml = R"(<abcomparison param="ABView"><multiple_params param="LastVSTParam"/>
        <multiple_params param="LastInternalParam"/></abcomparison>)")
    {
        mDocument = ParseFixture(xml);
        auto action = ABComparison::Create(mDocument->Root(), "AB", mContext);
        action->FindSignal<void(int)>("StartSwitchingStates")->connect([this](int on) { mSwitching.push_back(on); });
        return action;
    }

    // A user edit: the value changes and the binding hears of it.
    void Edit(ABComparison& action, std::uint32_t id, float value)
    {
        mContext.parameters.params[id].value = value;
        action.OnParamChanged(id);
    }
    float ValueOf(std::uint32_t id) { return mContext.parameters.params[id].value; }
    void Switch(ABComparison& action) { (*action.FindSlot<void()>("SwitchStates"))(); }

    ActionTestContext mContext;
    FakePresetManager mPresets;
    RecordingUndoSystem mUndo;
    std::unique_ptr<XmlDocument> mDocument;
    std::vector<int> mSwitching;
};

TEST_F(ABComparisonTest, MetersAndBypassAreNotCompared)
{
    auto action = Build();
    std::vector<std::uint32_t> ids;
    for (const auto& entry : action->GetEntries())
        ids.push_back(entry.id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 1, 2, 5, kInternal, kInternal + 1, kInternal + 9}));
    EXPECT_EQ(action->GetStates().OtherFloats().at(1), 0.5F); // the default until the GUI is loaded
}

TEST_F(ABComparisonTest, SwitchingTwiceRestoresAndLeavesMetersBypassAndViewAlone)
{
    auto action = Build();
    action->onAllGUILoaded();
    Edit(*action, 0, 0.9F);
    Edit(*action, kInternal, 0.1F);
    mContext.parameters.writes.clear();
    Switch(*action);
    EXPECT_EQ(ValueOf(0), 0.2F);
    EXPECT_EQ(ValueOf(kInternal), 0.6F);
    EXPECT_EQ(mContext.parameters.writes, (Texts{"Volume = 0.2", "Drive = 0.6", "Sample data 3"}));
    Switch(*action);
    EXPECT_EQ(ValueOf(0), 0.9F);
    EXPECT_EQ(ValueOf(kInternal), 0.1F);
    EXPECT_EQ(ValueOf(3), 0.7F);
    EXPECT_EQ(ValueOf(4), 0.0F);
    EXPECT_EQ(ValueOf(kInternal + 9), 0.0F);
    EXPECT_EQ(mSwitching, (std::vector<int>{1, 0, 1, 0}));
}

TEST_F(ABComparisonTest, DataIsExchangedAtTheSizeItHasNowWhateverItsLength)
{
    auto action = Build();
    action->onAllGUILoaded();
    const Bytes large(6000, 9);
    mContext.parameters.params[2].data = large;
    action->OnParamChanged(2);
    Switch(*action);
    Bytes expected{1, 2, 3};
    expected.resize(6000, 0);
    EXPECT_EQ(mContext.parameters.params[2].data, expected);
    Switch(*action);
    EXPECT_EQ(mContext.parameters.params[2].data, large);
}

TEST_F(ABComparisonTest, CopyThenSwitchWritesNoFloat)
{
    auto action = Build();
    action->onAllGUILoaded();
    Edit(*action, 1, 0.8F);
    (*action->FindSlot<void()>("DuplicateState"))();
    mContext.parameters.writes.clear();
    Switch(*action);
    EXPECT_EQ(mContext.parameters.writes, (Texts{"Sample data 3"}));
}

TEST_F(ABComparisonTest, ChangesReportedDuringTheExchangeDoNotTouchTheCurrentSide)
{
    auto action = Build();
    action->onAllGUILoaded();
    Edit(*action, 0, 0.9F);
    action->FindSignal<void(int)>("StartSwitchingStates")->connect([&](int on) {
        if (on == 1)
            Edit(*action, 1, 0.33F); // a host change arriving mid-way
    });
    Switch(*action);
    EXPECT_EQ(action->GetStates().OtherFloats().at(1), 0.4F); // not 0.33: the edit was not taken
}

TEST_F(ABComparisonTest, SwitchIsOneUndoStepThatFlipsTheView)
{
    auto action = Build();
    action->onAllGUILoaded();
    mUndo.calls.clear();
    Edit(*action, 0, 0.9F);
    Switch(*action);
    EXPECT_EQ(mUndo.calls, (Texts{"change Switch A / B", "recording off", "recording on"}));
    ASSERT_TRUE(mUndo.lastUndo);
    mUndo.calls.clear();
    EXPECT_TRUE(mUndo.Apply(mUndo.lastUndo));
    EXPECT_EQ(ValueOf(0), 0.9F);
    EXPECT_EQ(ValueOf(kInternal + 9), 1.0F);
    EXPECT_TRUE(mUndo.Apply(mUndo.lastRedo));
    EXPECT_EQ(ValueOf(0), 0.2F);
    EXPECT_EQ(ValueOf(kInternal + 9), 0.0F);
    EXPECT_TRUE(mUndo.calls.empty()); // nothing recorded while the history walks
}

TEST_F(ABComparisonTest, UndoingACopyRestoresTheOtherSide)
{
    auto action = Build();
    action->onAllGUILoaded();
    Edit(*action, 0, 0.9F);
    (*action->FindSlot<void()>("DuplicateState"))();
    EXPECT_EQ(action->GetStates().OtherFloats().at(0), 0.9F);
    mUndo.Apply(mUndo.lastUndo);
    EXPECT_EQ(action->GetStates().OtherFloats().at(0), 0.2F);
}

TEST_F(ABComparisonTest, InternalParametersNeedAnInternalLastParameter)
{
    mContext.AddParam(40, "LastInternalParam", 0.0F);
    mContext.parameters.params[kInternal + 1].name = "Spare";
    auto action = Build();
    EXPECT_EQ(action->GetEntries().size(), 5U); // 0, 1, 2, 5 and the view
}

TEST_F(ABComparisonTest, MissingNamedParameterIsRefused)
{
    mDocument = ParseFixture(R"(<abcomparison param="ABView"><multiple_params param="LastVSTParam"/></abcomparison>)");
    EXPECT_EQ(ThrownMessage([&] { ABComparison::Create(mDocument->Root(), "AB", mContext); }),
              "[AB Comparison] last VST, last Internal, AB View, and preset loading params must be defined.");
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
