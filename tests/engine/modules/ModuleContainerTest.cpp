// Nested containers: names along the path, change flags of forwarded parameters, lifecycle order
// (Init settings, depth-first Terminate, destruction), and the members' parameter-count check.
#include "engine/modules/LogCapture.h"
#include "engine/modules/TestModules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvel::engine::test {
namespace {

using dsp::ModuleParam;
using dsp::ParamNameBuffer;

// The flanger's shape: one 16-parameter member named "Chorus", two additional parameters.
using FlangerLike = Composite<2, Probe<16>>;
// Containers nest: a member built on a container of its own.
using Inner = Composite<1, Probe<3>>;
using Outer = Composite<1, Probe<2>, Inner>;

FlangerLike MakeFlanger(std::string name = "Flanger", std::string member = "Chorus")
{
    return FlangerLike(std::move(name), 5, 2, {"MinDelay", "DepthFlanger"}, std::move(member));
}

TEST(ModuleContainer, FlatIndicesReachMembersThenAdditionalRecordsByName)
{
    FlangerLike flanger = MakeFlanger();
    Outer outer("Outer", 2, 2, {"Mix"}, "Leaf", dsp::MemberArgs("Inner", 2u, 2u, std::vector<std::string>{"Tone"}, "Deep"));
    FlangerLike anonymous = MakeFlanger("", "");
    struct Case
    {
        dsp::Module* module;
        unsigned index;
        const char* name;
    };
    const Case cases[] = {
        {&flanger, 0, "Flanger_Chorus_P0"},
        {&flanger, 15, "Flanger_Chorus_P15"}, // T - 1: the last member parameter
        {&flanger, 16, "Flanger_MinDelay"},   // T: additional record 0
        {&flanger, 17, "Flanger_DepthFlanger"},
        {&flanger, 18, ""}, // T + A: out of range
        {&outer, 1, "Outer_Leaf_P1"},
        {&outer, 2, "Outer_Inner_Deep_P0"},
        {&outer, 4, "Outer_Inner_Deep_P2"},
        {&outer, 5, "Outer_Inner_Tone"},
        {&outer, 6, "Outer_Mix"},
        {&anonymous, 3, "P3"},
        {&anonymous, 16, "MinDelay"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameOf(*c.module, c.index), c.name) << c.index;
    EXPECT_EQ(Outer::NumParams, 7u);
    EXPECT_EQ(outer.GetParameterCount(), 7u);
}

TEST(ModuleContainer, ValuesGoToTheMemberThatOwnsTheIndex)
{
    Outer outer("Outer", 2, 2, {"Mix"}, "Leaf", dsp::MemberArgs("Inner", 2u, 2u, std::vector<std::string>{"Tone"}, "Deep"));
    const float values[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_TRUE(outer.SetParameterNormalized(i, values[i]));
    EXPECT_TRUE(outer.SetParameterNormalized(7, 0.9f)); // out of range: accepted, ignored

    auto& leaf = outer.Member<0>();
    auto& inner = outer.Member<1>();
    EXPECT_FLOAT_EQ(leaf.GetParameterNormalized(1), 0.2f);
    EXPECT_FLOAT_EQ(inner.Member<0>().GetParameterNormalized(2), 0.5f);
    EXPECT_FLOAT_EQ(inner.GetParameterNormalized(3), 0.6f);
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(outer.GetParameterNormalized(i), values[i]);
    EXPECT_EQ(outer.GetParameterNormalized(7), 0.0f);
    EXPECT_EQ(outer.GetParameterNormalized(~0u), 0.0f);
}

TEST(ModuleContainer, TruncatedNamesStillCountEveryCharacter)
{
    FlangerLike flanger = MakeFlanger();
    char one[1];
    ParamNameBuffer empty(one, 1, 1);
    flanger.GetParameterName(0, empty);
    EXPECT_EQ(empty.mLength, 0u);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(empty.mRequestedLength, 1u + std::string("Flanger_Chorus_P0").size());

    char eight[8];
    ParamNameBuffer shortBuffer(eight, sizeof eight, 1);
    flanger.GetParameterName(17, shortBuffer);
    EXPECT_EQ(shortBuffer.View(), "Flanger");
    EXPECT_EQ(shortBuffer.mRequestedLength, 1u + std::string("Flanger_DepthFlanger").size());
}

// Additional record 0 forwards to member parameter 3 and to record 1, which forwards to member
// parameter 5; record 2 (appended after construction) has a 0..10 linear mapping.
class Forwarding : public testing::Test
{
protected:
    Forwarding() : mModule("Fx", 2, 2, {"Link", "Chained"}, "Member")
    {
        mModule.AddAdditionalParameter(ModuleParam::WithMapping("Range", 1, false, 0.0f, 10.0f, 1.0f, 0.5f));
        mModule.AddForwardTarget(0, 3);
        mModule.AddForwardTarget(0, kChained);
        mModule.AddForwardTarget(1, 5);
        mModule.AddForwardTarget(2, 0);
        mModule.SetParamsChanged(false);
    }
    static constexpr unsigned kLink = 8, kChained = 9, kRange = 10;
    Composite<3, Probe<8>> mModule;
    Probe<8>& Member() { return mModule.Member<0>(); }
};

TEST_F(Forwarding, AFlagAlreadySetStaysSetWhateverTheValue)
{
    mModule.SetParameterNormalized(kChained, 0.4f);
    mModule.SetParameterNormalized(kChained, 0.0f); // back to where it started
    EXPECT_TRUE(mModule.IsAdditionalParamChanged(1));
    EXPECT_TRUE(mModule.IsAnyAdditionalParamChanged());
    mModule.SetParamsChanged(false);
    EXPECT_FALSE(mModule.IsAdditionalParamChanged(1));
    EXPECT_FALSE(mModule.IsAnyAdditionalParamChanged());
    mModule.SetParamsChanged(true);
    EXPECT_TRUE(mModule.IsAdditionalParamChanged(0));
    EXPECT_TRUE(mModule.IsAdditionalParamChanged(2));
}

TEST(ModuleContainer, InitHandsMembersTheirSettingsAndPreparesItself)
{
    std::vector<std::string> journal;
    gJournal = &journal;
    {
        Outer outer("Outer", 2, 2, {"Mix"}, "Leaf", dsp::MemberArgs("Inner", 2u, 2u, std::vector<std::string>{"Tone"}, "Deep"));
        outer.mMemberBlockFactor = 2;
        outer.SetFirstBlock(false);
        journal.clear();
        outer.Init(64, 44100.0f);
        EXPECT_EQ(journal, (std::vector<std::string>{"Init Outer", "Init Leaf", "Init Inner", "Init Deep"}));
        EXPECT_EQ(outer.Member<0>().mInitBlockSize, 128u);
        EXPECT_EQ(outer.Member<0>().mInitRate, 88200.0f);
        // The inner container hands its own member what it was given, unchanged.
        EXPECT_EQ(outer.Member<1>().Member<0>().mInitBlockSize, 128u);
        EXPECT_EQ(outer.mOwnBlockSize, 64u);
        EXPECT_EQ(outer.mOwnRate, 44100.0f);
        EXPECT_EQ(outer.mResets, 1);
        EXPECT_TRUE(outer.IsFirstBlock());
        EXPECT_TRUE(outer.IsAdditionalParamChanged(0));
        EXPECT_TRUE(outer.Member<0>().IsParamChanged(1));

        journal.clear();
        outer.Terminate();
        EXPECT_EQ(journal, (std::vector<std::string>{"Terminate Leaf", "Terminate Deep", "AfterTerminate Inner",
                                                     "AfterTerminate Outer"}));
        journal.clear();
    }
    // Members go first member first, each releasing its own members, after the container's
    // own part.
    EXPECT_EQ(journal, (std::vector<std::string>{"Destroy Outer", "Destroy Leaf", "Destroy Inner", "Destroy Deep"}));
    gJournal = nullptr;
}

// A class built on a container whose NumParams does not match what it holds would shift every
// index after it in an enclosing container; the enclosing container reports it.
TEST(ModuleContainer, AMemberThatMisstatesItsParameterCountIsReported)
{
    LogCapture log;
    using Lying = Composite<1, Probe<2>>; // declares 3 parameters
    Composite<0, Lying> holder("Holder", 2, 2, {},
                              dsp::MemberArgs("Lying", 2u, 2u, std::vector<std::string>{"A", "B"}, "P"));
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("member Lying declares 3 parameters but holds 4"), std::string::npos) << lines[0];

    Composite<0, FlangerLike> honest(
        "Honest", 2, 2, {},
        dsp::MemberArgs("Flanger", 5u, 2u, std::vector<std::string>{"MinDelay", "DepthFlanger"}, "Chorus"));
    EXPECT_EQ(log.Lines().size(), 1u);
}

} // namespace
} // namespace Quorvel::engine::test
