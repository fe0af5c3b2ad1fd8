#include "jucequorvellib/src/actions/UnisonPolyConstrainer.h"

#include "jucequorvellib/actions/ActionTestSupport.h"
#include "jucequorvellib/actions/PresetFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using Texts = std::vector<std::string>;

// Poly mode (1), unison voices (2; items "1", "2", "3", "4"), poly voices (3; the ten counts of the
// default list), unison switch (4).
class UnisonPolyConstrainerTest : public testing::Test
{
protected:
    UnisonPolyConstrainerTest()
    {
        mContext.AddParam(1, "PolyMode", 0.0F, 2);
        mContext.AddParam(2, "UnisonVoices", 0.0F, 4);
        mContext.parameters.params[2].itemNames = {"1", "2", "3", "4"};
        mContext.AddParam(3, "PolyVoices", 0.0F, 10);
        mContext.AddParam(4, "UnisonOn", 1.0F);
        mContext.generator.presetManager = &mPresets;
    }

    std::unique_ptr<UnisonPolyConstrainer> Build(const std::string& attributes = {})
    {
        mDocument = ParseFixture("<unisonpolyconstrainer " + attributes + R"(><multiple_params param="PolyMode"/>
            <multiple_params param="UnisonVoices"/><multiple_params param="PolyVoices"/><multiple_params param="UnisonOn"/>
            </unisonpolyconstrainer>)");
        auto action = UnisonPolyConstrainer::Create(mDocument->Root(), "Voices", mContext);
        action->FindSignal<void(int, int)>("DisableItem")->connect([this](int item, int disabled) {
            if (disabled != 0)
                mDisabled.push_back(item);
            ++mMarks;
        });
        return action;
    }

    void Step(UnisonPolyConstrainer& action, std::uint32_t id, int step, int items)
    {
        mContext.parameters.params[id].value = (static_cast<float>(step) + 0.5F) / static_cast<float>(items);
        action.OnParamChanged(id);
    }
    void Marks() { mDisabled.clear(), mMarks = 0; }
    Texts TakeWrites() { return std::exchange(mContext.parameters.writes, {}); }

    ActionTestContext mContext;
    FakePresetManager mPresets;
    std::unique_ptr<XmlDocument> mDocument;
    std::vector<int> mDisabled;
    int mMarks = 0;
};

TEST_F(UnisonPolyConstrainerTest, UnisonLowersThePolyVoicesAndGivesThemBackWhenItEnds)
{
    auto action = Build();
    Step(*action, 3, 8, 10); // 16 poly voices
    EXPECT_EQ(mMarks, 0);     // poly off, no unison change: nothing constrained
    Step(*action, 2, 3, 4);   // four unison voices: a budget of 8
    EXPECT_EQ(action->GetPolyVoices(), 8);
    EXPECT_EQ(action->GetRememberedPolyVoices(), 16);
    EXPECT_EQ(TakeWrites(), (Texts{"PolyVoices = " + Receiver::Short(7.0F / 9.0F)}));
    EXPECT_EQ(mDisabled, (std::vector<int>{8, 9}));
    EXPECT_EQ(mMarks, 10);
    Marks();
    Step(*action, 2, 2, 4); // three: a budget of 10, still 8
    EXPECT_EQ(mDisabled, (std::vector<int>{8, 9}));
    EXPECT_TRUE(TakeWrites().empty());
    Marks();
    Step(*action, 2, 0, 4); // one voice: unison off, the 16 comes back
    EXPECT_EQ(action->GetPolyVoices(), 16);
    EXPECT_EQ(TakeWrites(), (Texts{"PolyVoices = " + Receiver::Short(8.0F / 9.0F)}));
    EXPECT_TRUE(mDisabled.empty());
}

TEST_F(UnisonPolyConstrainerTest, UnisonSwitchOffGivesTheValueBackAndEnablesEveryItem)
{
    auto action = Build();
    Step(*action, 3, 8, 10);
    Step(*action, 2, 3, 4);
    TakeWrites();
    Marks();
    mContext.parameters.params[4].value = 0.4F;
    action->OnParamChanged(4);
    EXPECT_EQ(TakeWrites(), (Texts{"PolyVoices = " + Receiver::Short(8.0F / 9.0F)}));
    EXPECT_TRUE(mDisabled.empty());
    EXPECT_EQ(mMarks, 10);
}

TEST_F(UnisonPolyConstrainerTest, PolyVoicesAboveTheBudgetAreLoweredAtOnceInPolyMode)
{
    auto action = Build();
    Step(*action, 2, 3, 4);
    mContext.parameters.params[1].value = 1.0F;
    action->OnParamChanged(1);
    TakeWrites();
    Step(*action, 3, 9, 10); // 32
    EXPECT_EQ(action->GetPolyVoices(), 8);
    EXPECT_EQ(action->GetRememberedPolyVoices(), 32);
    EXPECT_EQ(TakeWrites(), (Texts{"PolyVoices = " + Receiver::Short(7.0F / 9.0F)}));
}

TEST_F(UnisonPolyConstrainerTest, NothingIsConstrainedOrGivenBackWhileAPresetIsApplied)
{
    auto action = Build();
    Step(*action, 3, 8, 10);
    mPresets.loading = true;
    Step(*action, 2, 3, 4);
    Step(*action, 2, 0, 4);
    EXPECT_TRUE(TakeWrites().empty());
    EXPECT_EQ(mMarks, 0);
}

TEST_F(UnisonPolyConstrainerTest, PolyVoicesListIsSortedAndPolyModeCanBeInverted)
{
    auto action = Build(R"(poly-voices="8, 2,4" invert-poly-mode="true")");
    EXPECT_EQ(action->GetPolyVoicesList(), (std::vector<int>{2, 4, 8}));
    mContext.parameters.params[1].value = 0.3F; // poly on, inverted
    action->OnParamChanged(1);
    EXPECT_EQ(mMarks, 3);
}

TEST_F(UnisonPolyConstrainerTest, ZeroUnisonVoicesAreNeverDividedBy)
{
    mContext.parameters.params[2].itemNames = {"0", "2", "3", "4"};
    LogCapture log;
    auto action = Build();
    Step(*action, 3, 8, 10);
    Step(*action, 2, 0, 4);
    EXPECT_EQ(mMarks, 0);
    EXPECT_EQ(log.Count("gui error", "no voice budget for 0 unison voices"), 1U);
}

class UnisonPolyConstrainerErrorTest : public UnisonPolyConstrainerTest,
                                       public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(UnisonPolyConstrainerErrorTest, CreationRefusesTheDescription)
{
    const std::string name = GetParam().name;
    if (name == "ContinuousUnisonVoices")
        mContext.parameters.params[2].items = 0;
    if (name == "FewerNamesThanItems")
        mContext.parameters.params[2].itemNames = {"1", "2"};
    if (name == "NamesThatAreNoNumbers")
        mContext.parameters.params[2].itemNames = {"1", "2", "three", "4"};
    mDocument = ParseFixture(GetParam().xml);
    EXPECT_EQ(ThrownMessage([&] { UnisonPolyConstrainer::Create(mDocument->Root(), "Voices", mContext); }),
              GetParam().message);
}

constexpr const char* kFour = R"(<unisonpolyconstrainer><multiple_params param="PolyMode"/><multiple_params param="UnisonVoices"/>
    <multiple_params param="PolyVoices"/><multiple_params param="UnisonOn"/></unisonpolyconstrainer>)";

INSTANTIATE_TEST_SUITE_P(
    Descriptions, UnisonPolyConstrainerErrorTest,
    testing::Values(
        DescriptionError{"ContinuousUnisonVoices", kFour, "[UnisonPolyConstrainer] Unison voices parameter must be discrete."},
        DescriptionError{"FewerNamesThanItems", kFour,
                         "[UnisonPolyConstrainer] Unison voices list must have as many elements as unison voices "
                         "parameters discrete values."},
        DescriptionError{"NamesThatAreNoNumbers", kFour,
                         "[UnisonPolyConstrainer] Error converting unison voices parameter list to number, ensure strings "
                         "can be cast to integers."},
        DescriptionError{"ThreeParameters",
                         R"(<unisonpolyconstrainer><multiple_params param="PolyMode"/><multiple_params param="UnisonVoices"/><multiple_params param="PolyVoices"/></unisonpolyconstrainer>)",
                         "[UnisonPolyConstrainer] Needs four parameters: poly mode, unison voices, poly voices and unison "
                         "switch."}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
