#include "jucequorvellib/src/actions/ParamBlockModifier.h"

#include "jucequorvellib/actions/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using Texts = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// Four envelopes of 20 parameters from id 100 (Env<k>_P<j>, value k / 10 + j / 1000, default
// 0.5); four sample slots of two data parameters from id 600 (Smp<k>_D, Smp<k>_E, bytes {k, j});
// envelopes with letters EnvA.. EnvB (ids 300.., 20 each).
class ParamBlockModifierTest : public testing::Test
{
protected:
    ParamBlockModifierTest()
    {
        for (std::uint32_t k = 1; k <= 4; ++k) {
            for (std::uint32_t j = 0; j < 20; ++j) {
                const std::uint32_t id = 100 + (k - 1) * 20 + j;
                mContext.AddParam(id, "Env" + std::to_string(k) + "_P" + std::to_string(j), Value(k, j));
                mContext.parameters.params[id].defaultValue = 0.5F;
            }
            for (std::uint32_t j = 0; j < 2; ++j)
                mContext.AddDataParam(600 + (k - 1) * 2 + j, "Smp" + std::to_string(k) + "_" + std::string(1, static_cast<char>('D' + j)),
                                      Bytes{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(j)});
        }
        for (std::uint32_t k = 0; k < 2; ++k)
            for (std::uint32_t j = 0; j < 20; ++j)
                mContext.AddParam(300 + k * 20 + j, std::string("Env") + static_cast<char>('A' + k) + "_P" + std::to_string(j));
    }

    static float Value(std::uint32_t block, std::uint32_t j)
    {
        return static_cast<float>(block) / 10.0F + static_cast<float>(j) / 1000.0F;
    }

    std::unique_ptr<ParamBlockModifier> Build(const std::string& attributes, const std::string& children = {})
    {
        mDocument = ParseFixture("<param_block_modifier " + attributes + ">" + children + "</param_block_modifier>");
        auto modifier = ParamBlockModifier::Create(mDocument->Root(), "Blocks", mContext);
        for (const char* name : {"BeforePaste", "AfterPaste", "BeforeSwap", "AfterSwap"}) {
            SignalInfo info;
            modifier->GetSignal(name, info); // made on demand
            modifier->FindSignal<void()>(name)->connect([this, name] { mSignals.push_back(name); });
        }
        return modifier;
    }

    float ValueOf(std::uint32_t id) { return mContext.parameters.params[id].value; }
    Bytes DataOf(std::uint32_t id) { return mContext.parameters.params[id].data; }
    Texts TakeWrites() { return std::exchange(mContext.parameters.writes, {}); }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
    Texts mSignals;
};

constexpr const char* kEnvelopes = R"(block-start-param="Env${BLOCK_IDX}_P0" max-block="4")";

TEST_F(ParamBlockModifierTest, ResetBlockReturnsTheResetableParametersToTheirDefaults)
{
    mContext.parameters.params[161].resetable = false;
    auto modifier = Build(R"(block-start-param="Env${BLOCK_IDX}_P0,Smp${BLOCK_IDX}_D," max-block="4")");
    ASSERT_EQ(modifier->GetGroups().front().size(), 2U); // the trailing comma adds no pattern
    (*modifier->FindSlot<void(int)>("ResetBlock"))(3);
    EXPECT_EQ(ValueOf(160), 0.5F);
    EXPECT_EQ(ValueOf(161), Value(4, 1));
    EXPECT_EQ(ValueOf(179), 0.5F);
    EXPECT_EQ(ValueOf(159), Value(3, 19));
    EXPECT_TRUE(DataOf(606).empty());
    EXPECT_EQ(DataOf(605), (Bytes{3, 1}));
}

TEST_F(ParamBlockModifierTest, IndexOutsideTheBlocksOrEqualIndicesChangeNothing)
{
    LogCapture log;
    auto modifier = Build(kEnvelopes);
    modifier->ResetBlock(4);
    modifier->ResetBlock(-1);
    modifier->PasteBlock(2, 2, false);
    modifier->SwapBlock(1, 1);
    modifier->PasteBlock(0, 7, true);
    EXPECT_TRUE(TakeWrites().empty());
    EXPECT_TRUE(mSignals.empty());
    EXPECT_EQ(log.Count("gui error", "Trying to reset slot: 4 whereas mMaxIndex=3"), 1U);
    EXPECT_EQ(log.Count("gui error", "Trying to reset slot: -1 whereas mMaxIndex=3"), 1U);
    EXPECT_EQ(log.Count("gui error", "inSrcIdx: 2must be different than inDestIdx:2"), 1U);
    EXPECT_EQ(log.Count("gui error", "inLIdx: 1must be different than inRIdx:1"), 1U);
    EXPECT_EQ(log.Count("gui error", "Trying to reset slot: 7 whereas mMaxIndex=3"), 1U);
}

TEST_F(ParamBlockModifierTest, CopyKeepsTheIgnoredParametersAndAnnouncesItself)
{
    auto modifier = Build(kEnvelopes, R"(<copy_ignore block-start-param="Env${BLOCK_IDX}_P0">
        <multiple_params param="Env${BLOCK_IDX}_P2"/></copy_ignore>)");
    (*modifier->FindSlot<void(int, int)>("CopyPasteBlock"))(0, 2);
    EXPECT_EQ(ValueOf(140), Value(1, 0));
    EXPECT_EQ(ValueOf(142), Value(3, 2));
    EXPECT_EQ(ValueOf(159), Value(1, 19));
    EXPECT_EQ(ValueOf(100), Value(1, 0));
    EXPECT_EQ(mSignals, (Texts{"BeforePaste", "AfterPaste"}));
}

TEST_F(ParamBlockModifierTest, CutResetsTheWholeSourceWithoutPasteSignals)
{
    mContext.parameters.params[105].resetable = false;
    auto modifier = Build(kEnvelopes, R"(<copy_ignore block-start-param="Env${BLOCK_IDX}_P0">
        <multiple_params param="Env${BLOCK_IDX}_P2"/></copy_ignore>)");
    (*modifier->FindSlot<void(int, int)>("CutPasteBlock"))(0, 1);
    EXPECT_EQ(ValueOf(120), Value(1, 0));
    EXPECT_EQ(ValueOf(122), Value(2, 2)); // ignored by the copy
    EXPECT_EQ(ValueOf(100), 0.5F);
    EXPECT_EQ(ValueOf(102), 0.5F); // reset although ignored
    EXPECT_EQ(ValueOf(105), Value(1, 5));
    EXPECT_TRUE(mSignals.empty());
}

TEST_F(ParamBlockModifierTest, SwapExchangesValuesAndDataButNotTheIgnoredOnes)
{
    auto modifier = Build(R"(block-start-param="Env${BLOCK_IDX}_P0" max-block="4")",
                          R"(<block block-start-param="Smp${BLOCK_IDX}_D"/>
                             <swap_ignore block-start-param="Env${BLOCK_IDX}_P0"><multiple_params param="Env${BLOCK_IDX}_P3"/></swap_ignore>)");
    (*modifier->FindSlot<void(int, int)>("SwapBlock"))(0, 3);
    EXPECT_EQ(ValueOf(100), Value(4, 0));
    EXPECT_EQ(ValueOf(160), Value(1, 0));
    EXPECT_EQ(ValueOf(103), Value(1, 3));
    EXPECT_EQ(ValueOf(163), Value(4, 3));
    EXPECT_EQ(DataOf(600), (Bytes{4, 0}));
    EXPECT_EQ(DataOf(607), (Bytes{1, 1}));
    EXPECT_EQ(mSignals, (Texts{"BeforeSwap", "AfterSwap"}));
    for (const auto& write : TakeWrites())
        EXPECT_EQ(write.find("notify"), std::string::npos) << write; // swaps write silently
}

TEST_F(ParamBlockModifierTest, BlockSizeLimitsTheTouchedAndBoundParameters)
{
    auto modifier = Build(R"(block-start-param="Env${BLOCK_IDX}_P1" max-block="2" block-size="N - 1")");
    EXPECT_EQ(modifier->GetEntries().size(), 4U); // two parameters of two blocks
    modifier->PasteBlock(1, 0, false);
    EXPECT_EQ(TakeWrites(), (Texts{"Env1_P1 = 0.201 notify", "Env1_P2 = 0.202 notify"}));
}

TEST_F(ParamBlockModifierTest, GroupsSelectBlocksByTheirStartsAndAnEmptyGroupTouchesNothing)
{
    auto modifier = Build(R"(block-start-param="Env${BLOCK_IDX}_P0" max-block="4")",
                          R"(<group first-param-block-1="Env2_P0"/><group first-param-block-1="EnvB_P0"/><group/>)");
    ASSERT_EQ(modifier->GetGroups().size(), 3U);
    modifier->PasteBlock(0, 1, false);
    EXPECT_EQ(ValueOf(320), Value(2, 0));
    EXPECT_EQ(ValueOf(339), Value(2, 19));
    mSignals.clear();
    TakeWrites();
    modifier->SwapBlock(2, 0);
    EXPECT_TRUE(TakeWrites().empty());
    EXPECT_EQ(mSignals, (Texts{"BeforeSwap", "AfterSwap"}));
}

TEST_F(ParamBlockModifierTest, IndexWithoutGroupIsLoggedAndChangesNothing)
{
    LogCapture log;
    auto modifier = Build(R"(block-start-param="Env${BLOCK_IDX}_P0" max-block="4")",
                          R"(<group first-param-block-1="Env2_P0"/><group first-param-block-1="EnvB_P0"/>)");
    modifier->ResetBlock(3);
    modifier->SwapBlock(0, 3);
    EXPECT_TRUE(TakeWrites().empty());
    EXPECT_TRUE(mSignals.empty());
    EXPECT_EQ(log.Count("gui error", "ParamBlockModifier Blocks: no group 3 (2 groups)"), 2U);
}

TEST_F(ParamBlockModifierTest, GroupsOfDifferentLengthsPairOnlyTheBlocksBothHave)
{
    auto modifier = Build(R"(block-start-param="Env${BLOCK_IDX}_P0,Smp${BLOCK_IDX}_D" max-block="2")",
                          R"(<group first-param-block-1="Env1_P0" first-param-block-2="Smp1_D"/><group first-param-block-1="Env3_P0"/>)");
    modifier->SwapBlock(0, 1);
    EXPECT_EQ(ValueOf(100), Value(3, 0));
    EXPECT_EQ(ValueOf(140), Value(1, 0));
    EXPECT_EQ(DataOf(600), (Bytes{1, 0}));
}

TEST_F(ParamBlockModifierTest, AlphabeticalIndexNamesTheBlocksWithLetters)
{
    auto modifier = Build(R"(block-start-param="Env${BLOCK_IDX}_P0" max-block="2" use-alphabetical-index="1" start-value="12")");
    EXPECT_EQ(modifier->GetGroups().front().front(), (ActionLogic::ModifierBlock{300, 20, {}, {}}));
}

class ParamBlockModifierErrorTest : public ParamBlockModifierTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(ParamBlockModifierErrorTest, CreationRefusesTheDescription)
{
    mDocument = ParseFixture(GetParam().xml);
    EXPECT_EQ(ThrownMessage([&] { ParamBlockModifier::Create(mDocument->Root(), "Blocks", mContext); }), GetParam().message);
    EXPECT_EQ(mContext.mStringConstants.count("BLOCK_IDX"), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, ParamBlockModifierErrorTest,
    testing::Values(
        DescriptionError{"NegativeStart", R"(<param_block_modifier start-value="-1" max-block="2" block-start-param="Env${BLOCK_IDX}_P0"/>)",
                         "Blocks: invalid start value."},
        DescriptionError{"StartNine", R"(<param_block_modifier start-value="9" max-block="2" block-start-param="Env${BLOCK_IDX}_P0"/>)",
                         "Blocks: can't have a start value greater than 8 (the code needs to be changed)."},
        DescriptionError{"LeadingComma", R"(<param_block_modifier max-block="2" block-start-param=",Env${BLOCK_IDX}_P0"/>)",
                         "Blocks: block-start-param attribute MUST contain the BLOCK_IDX macro. It's required to compute the block size."},
        DescriptionError{"MacroTwice", R"(<param_block_modifier max-block="2" block-start-param="Env${BLOCK_IDX}_P${BLOCK_IDX}"/>)",
                         "Blocks: block-start-param attribute must contain the BLOCK_IDX macro ONLY ONCE."},
        DescriptionError{"SecondBlockMissing", R"(<param_block_modifier max-block="2" start-value="4" block-start-param="Env${BLOCK_IDX}_P0"/>)",
                         "Blocks: bad parameter. 'Env4_P0' is greater than 'Env5_P0'"},
        DescriptionError{"NotTheFirstParameter", R"(<param_block_modifier max-block="2" block-start-param="Env${BLOCK_IDX}_P1"/>)",
                         "Blocks: block-start-param 'Env${BLOCK_IDX}_P1' is not the first param of the block. There's at least "
                         "one parameter before: 'Env1_P0'"},
        DescriptionError{"BlockWithoutPattern", R"(<param_block_modifier max-block="2"><block/></param_block_modifier>)",
                         "Blocks: Attribute (block-start-param) required not defined"},
        DescriptionError{"NoPattern", R"(<param_block_modifier max-block="2"/>)",
                         "Blocks: param_block_modifier needs at least one block-start-param attribute."},
        DescriptionError{"NoMaximum", R"(<param_block_modifier block-start-param="Env${BLOCK_IDX}_P0"/>)",
                         "Attribute (max-block) required not defined"},
        DescriptionError{"BlockSizeAboveTheStride",
                         R"(<param_block_modifier max-block="2" block-size="21" block-start-param="Env${BLOCK_IDX}_P0"/>)",
                         "Blocks: param_block_modifier block-size is greater than the size of the block"},
        DescriptionError{"BlockSizeBelowMinusOne",
                         R"(<param_block_modifier max-block="2" block-size="-2" block-start-param="Env${BLOCK_IDX}_P0"/>)",
                         "Blocks: param_block_modifier block-size can't be below -1"},
        DescriptionError{"IgnoreBeforeItsBlock",
                         R"(<param_block_modifier max-block="2"><copy_ignore block-start-param="Env${BLOCK_IDX}_P0"><multiple_params param="Env1_P2"/></copy_ignore><block block-start-param="Env${BLOCK_IDX}_P0"/></param_block_modifier>)",
                         "Env${BLOCK_IDX}_P0 is not a valid param name"},
        DescriptionError{"EmptyIgnoreList",
                         R"(<param_block_modifier max-block="2" block-start-param="Env${BLOCK_IDX}_P0"><swap_ignore block-start-param="Env${BLOCK_IDX}_P0"/></param_block_modifier>)",
                         "No parameters found to add to the list of parameters to ignore"},
        DescriptionError{"IgnoreWithoutParam",
                         R"(<param_block_modifier max-block="2" block-start-param="Env${BLOCK_IDX}_P0"><swap_ignore block-start-param="Env${BLOCK_IDX}_P0"><multiple_params/></swap_ignore></param_block_modifier>)",
                         "Attribute (param) required not defined"}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
