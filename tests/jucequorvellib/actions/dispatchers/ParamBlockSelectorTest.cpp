#include "jucequorvellib/src/actions/ParamBlockSelector.h"
#include "jucequorvellib/src/widgets/Slider.h"

#include "jucequorvellib/actions/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using Texts = std::vector<std::string>;
using Ids = std::vector<std::uint32_t>;

// Envelopes Env1..Env3: blocks of 20 parameters from id 100 (Env<k>_P<j>); oscillators
// Osc1..Osc3: blocks of 5 from id 500 (Osc<k>_<letter>); the selector "Sel" (four steps) and a
// parameter outside every block ("Other", id 900). Knob1 edits Env1_P3, Knob2 Osc1_B; the panel
// holds Knob3 (Env1_P4) and Stray (Other).
class ParamBlockSelectorTest : public testing::Test
{
protected:
    ParamBlockSelectorTest()
    {
        for (std::uint32_t k = 1; k <= 3; ++k) {
            for (std::uint32_t j = 0; j < 20; ++j)
                mContext.AddParam(100 + (k - 1) * 20 + j, "Env" + std::to_string(k) + "_P" + std::to_string(j));
            for (std::uint32_t j = 0; j < 5; ++j)
                mContext.AddParam(500 + (k - 1) * 5 + j, "Osc" + std::to_string(k) + "_" + std::string(1, static_cast<char>('A' + j)));
        }
        mContext.AddParam(1, "Sel", 0.0F, 4);
        mContext.AddParam(900, "Other");
        mContext.AddParam(700, "Lfo8");
        mContext.AddParam(701, "Lfo8x");
        mContext.AddParam(702, "Lfo9");
        AddWidget("Knob1", 103);
        AddWidget("Knob2", 501);
        mPanel.AddNamedChild(std::make_unique<Slider>("Knob3", &mContext.generator, Ids{104}));
        mPanel.AddNamedChild(std::make_unique<Slider>("Stray", &mContext.generator, Ids{900}));
        mContext.widgets["Panel"] = &mPanel;
    }

    void AddWidget(const std::string& name, std::uint32_t id)
    {
        mSliders.push_back(std::make_unique<Slider>(name, &mContext.generator, Ids{id}));
        mContext.widgets[name] = mSliders.back().get();
    }

    std::unique_ptr<ParamBlockSelector> Build(const std::string& attributes, const std::string& children)
    {
        mDocument = ParseFixture(R"(<param_block_selector param="Sel" )" + attributes + ">" + children +
                                 "</param_block_selector>");
        auto selector = ParamBlockSelector::Create(mDocument->Root(), "Blocks", mContext, mContext);
        selector->FindSignal<void(int)>("BlockUpdating")->connect([this](int on) { mSignals.push_back("Updating " + std::to_string(on)); });
        selector->FindSignal<void()>("BlockUpdated")->connect([this] { mSignals.push_back("Updated"); });
        return selector;
    }

    void Step(ParamBlockSelector& selector, int step)
    {
        mContext.parameters.params[1].value = (static_cast<float>(step) + 0.5F) / 4.0F;
        selector.OnParamChanged(1);
    }

    std::uint32_t IdOf(const std::string& widget)
    {
        SmartComponent* component = mContext.widgets.count(widget) != 0 ? mContext.widgets[widget] : mPanel.FindChild(widget);
        return dynamic_cast<DeclarativeUI::IViewControlled&>(*component).GetEntries().front().id;
    }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
    std::vector<std::unique_ptr<Slider>> mSliders;
    SmartComponent mPanel{"Panel"};
    Texts mSignals;
};

TEST_F(ParamBlockSelectorTest, EachEntryMovesByItsOwnBlocksSize)
{
    auto selector = Build(R"(block-start-param="Env${BLOCK_IDX}_P0,Osc${BLOCK_IDX}_A")",
                          R"(<smartcomponent title="Knob1"/><smartcomponent title="Knob2"/>)");
    EXPECT_EQ(selector->GetBlocks(), (std::vector<ActionLogic::ParamBlock>{{100, 20}, {500, 5}}));
    Step(*selector, 2);
    EXPECT_EQ(IdOf("Knob1"), 143U);
    EXPECT_EQ(IdOf("Knob2"), 511U);
    EXPECT_EQ(mSignals, (Texts{"Updating 1", "Updating 0", "Updated"}));
    Step(*selector, 1);
    EXPECT_EQ(IdOf("Knob1"), 123U);
    EXPECT_EQ(IdOf("Knob2"), 506U);
    mSignals.clear();
    Step(*selector, 1); // the current block: nothing at all
    EXPECT_TRUE(mSignals.empty());
}

TEST_F(ParamBlockSelectorTest, BlockChildrenAndMaximumAndFirstItemNone)
{
    auto selector = Build(R"(max-block="2" param-first-item-none="1")",
                          R"(<block block-start-param="Env${BLOCK_IDX}_P0"/><smartcomponent title="Knob1"/>)");
    Step(*selector, 0); // none
    EXPECT_EQ(IdOf("Knob1"), 103U);
    Step(*selector, 2); // index 1
    EXPECT_EQ(IdOf("Knob1"), 123U);
    Step(*selector, 3); // index 2, past max-block 2
    EXPECT_EQ(IdOf("Knob1"), 123U);
}

TEST_F(ParamBlockSelectorTest, ChildrenOfAComponentAreManagedExceptTheExcludedOnes)
{
    auto selector = Build(R"(block-start-param="Env${BLOCK_IDX}_P0")",
                          R"(<smartcomponent title="Panel" include-children="true" exclude="Stray"/>)");
    ASSERT_EQ(selector->GetTargets().size(), 1U);
    Step(*selector, 1);
    EXPECT_EQ(IdOf("Knob3"), 124U);
    EXPECT_EQ(IdOf("Stray"), 900U);
}

TEST_F(ParamBlockSelectorTest, ParametersOutsideTheBlocksStayWhenAllowed)
{
    auto selector = Build(R"(block-start-param="Env${BLOCK_IDX}_P0" ignore-params-outside-block-range="1")",
                          R"(<smartcomponent title="Panel" include-children="1"/>)");
    Step(*selector, 2);
    EXPECT_EQ(IdOf("Knob3"), 144U);
    EXPECT_EQ(IdOf("Stray"), 900U);
}

TEST_F(ParamBlockSelectorTest, ParameterOutsideTheBlocksIsRefusedWithTheExpectedRanges)
{
    EXPECT_EQ(ThrownMessage([&] {
                  Build(R"(block-start-param="Env${BLOCK_IDX}_P0,Osc${BLOCK_IDX}_A")",
                        R"(<smartcomponent title="Panel" include-children="true"/>)");
              }),
              "ParamBlockSelector 'Blocks': Bad parameter in target \"Stray\":\n  Got param Other (id 900).\n  But expected "
              "a param between Env1_P0 (id 100) and Env2_P0 (id 120).\n  or between Osc1_A (id 500) and Osc2_A (id 505).\n"
              "  You might want to add \"Stray\" to the exclude list, or check the block-start-param attributes.\n");
}

struct StartValueCase
{
    const char* name;
    const char* attributes;
    const char* outcome; // the error, or "" when accepted
};

class ParamBlockSelectorStartTest : public ParamBlockSelectorTest, public testing::WithParamInterface<StartValueCase>
{
};

TEST_P(ParamBlockSelectorStartTest, StartValueRange)
{
    EXPECT_EQ(ThrownMessage([&] { Build(GetParam().attributes, ""); }),
              *GetParam().outcome ? GetParam().outcome : "(no exception)");
    EXPECT_EQ(mContext.mStringConstants.count("BLOCK_IDX"), 0U); // never left behind
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParamBlockSelectorStartTest,
    testing::Values(StartValueCase{"EightIsAccepted", R"(start-value="8" block-start-param="Lfo${BLOCK_IDX}")", ""},
                    StartValueCase{"AbsentMeansOne", R"(block-start-param="Env${BLOCK_IDX}_P0")", ""},
                    StartValueCase{"NineIsRefused", R"(start-value="9" block-start-param="Lfo${BLOCK_IDX}")",
                                   "Blocks: can't have a start value greater than 8 (the code needs to be changed)."},
                    StartValueCase{"NegativeIsRefused", R"(start-value="-1" block-start-param="Lfo${BLOCK_IDX}")",
                                   "Blocks: invalid start value."},
                    StartValueCase{"ZeroFindsNoBlockZero", R"(start-value="0" block-start-param="Env${BLOCK_IDX}_P0")",
                                   "Blocks: bad parameter. 'Env0_P0' is greater than 'Env1_P0'"}),
    [](const testing::TestParamInfo<StartValueCase>& info) { return std::string(info.param.name); });

class ParamBlockSelectorErrorTest : public ParamBlockSelectorTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(ParamBlockSelectorErrorTest, CreationRefusesTheDescription)
{
    mDocument = ParseFixture(GetParam().xml);
    EXPECT_EQ(ThrownMessage([&] { ParamBlockSelector::Create(mDocument->Root(), "Blocks", mContext, mContext); }),
              GetParam().message);
    EXPECT_EQ(mContext.mStringConstants.count("BLOCK_IDX"), 0U);
}

// The description's own BLOCK_IDX is refused and left as it was.
TEST_F(ParamBlockSelectorTest, MacroAlreadyDefinedIsRefusedAndKept)
{
    mContext.mStringConstants["BLOCK_IDX"] = "1";
    mDocument = ParseFixture(R"(<param_block_selector param="Sel" block-start-param="Env${BLOCK_IDX}_P0"/>)");
    EXPECT_EQ(ThrownMessage([&] { ParamBlockSelector::Create(mDocument->Root(), "Blocks", mContext, mContext); }),
              "Blocks: macro BLOCK_IDX is already defined. Can't use param_block_selector :(");
    EXPECT_EQ(mContext.mStringConstants.at("BLOCK_IDX"), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, ParamBlockSelectorErrorTest,
    testing::Values(
        DescriptionError{"NoBlock", R"(<param_block_selector param="Sel"/>)",
                         "Blocks: param_block_selector needs at least one block-start-param attribute."},
        DescriptionError{"BlockWithoutPattern", R"(<param_block_selector param="Sel"><block/></param_block_selector>)",
                         "Blocks: Attribute (block-start-param) required not defined"},
        DescriptionError{"PatternWithoutMacro", R"(<param_block_selector param="Sel" block-start-param="Env1_P0"/>)",
                         "Blocks: block-start-param attribute MUST contain the BLOCK_IDX macro. It's required to compute "
                         "the block size."},
        DescriptionError{"MacroTwice",
                         R"(<param_block_selector param="Sel" block-start-param="Env${BLOCK_IDX}_P${BLOCK_IDX}"/>)",
                         "Blocks: block-start-param attribute must contain the BLOCK_IDX macro ONLY ONCE."},
        DescriptionError{"NotTheFirstParameterOfItsBlock",
                         R"(<param_block_selector param="Sel" block-start-param="Env${BLOCK_IDX}_P1"/>)",
                         "Blocks: block-start-param 'Env${BLOCK_IDX}_P1' is not the first param of the block. There's at "
                         "least one parameter before: 'Env1_P0'"},
        DescriptionError{"OverlappingBlocks",
                         R"(<param_block_selector param="Sel" block-start-param="Env${BLOCK_IDX}_P0,Env${BLOCK_IDX}_P0"><smartcomponent title="Knob1"/></param_block_selector>)",
                         "Blocks: blocks managed by the same param_block_selector can't overlap !"},
        DescriptionError{"UnknownComponent",
                         R"(<param_block_selector param="Sel" block-start-param="Env${BLOCK_IDX}_P0"><smartcomponent title="Nope"/></param_block_selector>)",
                         "Blocks: smartcomponent Nope not found."},
        DescriptionError{"ComponentWithoutBinding",
                         R"(<param_block_selector param="Sel" block-start-param="Env${BLOCK_IDX}_P0"><smartcomponent title="Panel"/></param_block_selector>)",
                         "Blocks: if include-children is false, smartcomponent \"Panel\" must be a IViewControlled."},
        DescriptionError{"ExcludeWithoutChildren",
                         R"(<param_block_selector param="Sel" block-start-param="Env${BLOCK_IDX}_P0"><smartcomponent title="Knob1" exclude="Stray"/></param_block_selector>)",
                         "Blocks: exclude is accepted only if include-children is true"},
        DescriptionError{"UnknownAction",
                         R"(<param_block_selector param="Sel" block-start-param="Env${BLOCK_IDX}_P0"><action title="Nope"/></param_block_selector>)",
                         "Blocks: action Nope not found."},
        DescriptionError{"ActionWithoutBinding",
                         R"(<param_block_selector param="Sel" block-start-param="Env${BLOCK_IDX}_P0"><action title="Mute"/></param_block_selector>)",
                         "Blocks: action \"Mute\" is not a IViewControlled."},
        DescriptionError{"NoSelector", R"(<param_block_selector block-start-param="Env${BLOCK_IDX}_P0"/>)",
                         "Init failed, no param id defined for component"}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
