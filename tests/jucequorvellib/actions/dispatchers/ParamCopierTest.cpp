#include "jucequorvellib/src/actions/ParamCopier.h"

#include "jucequorvellib/actions/ActionTestSupport.h"
#include "jucequorvellib/actions/PresetFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using Texts = std::vector<std::string>;

// Three items of four parameters from id 200, six ids apart (200-203, 210-213, 220-223), whose
// values are id / 1000; selectors Sel0..Sel2 (ids 1..3); destination "Dest" (id 300, four steps).
class ParamCopierTest : public testing::Test
{
protected:
    ParamCopierTest()
    {
        for (std::uint32_t item = 0; item < 3; ++item) {
            mContext.AddParam(1 + item, "Sel" + std::to_string(item), 0.0F, 2);
            for (std::uint32_t j = 0; j < 4; ++j) {
                const std::uint32_t id = 200 + item * 10 + j;
                mContext.AddParam(id, "P" + std::to_string(id), static_cast<float>(id) / 1000.0F);
            }
        }
        mContext.AddParam(300, "Dest", 0.0F, 4);
        mContext.generator.presetManager = &mPresets;
        mPresets.undo = &mUndo;
    }

    std::unique_ptr<ParamCopier> Build(const std::string& attributes = {})
    {
        mDocument = ParseFixture(R"(<param_copier selectors_count="3" jump="6" )" + attributes + R"(>
            <multiple_params param="Sel0"/><multiple_params param="Sel1"/><multiple_params param="Sel2"/>
            <multiple_params param="P200"/><multiple_params param="P203"/><multiple_params param="Dest"/>
            </param_copier>)");
        auto copier = ParamCopier::Create(mDocument->Root(), "Copier", mContext);
        for (const char* name : {"CopySignal", "PasteSignal"})
            copier->FindSignal<void(int)>(name)->connect(
                [this, name](int item) { mSignals.push_back(std::string(name) + " " + std::to_string(item)); });
        for (const char* name : {"CopySignalVoid", "PasteSignalVoid"})
            copier->FindSignal<void()>(name)->connect([this, name] { mSignals.push_back(name); });
        return copier;
    }

    void Select(std::initializer_list<int> items)
    {
        for (int item : items)
            mContext.parameters.params[1 + static_cast<std::uint32_t>(item)].value = 1.0F;
    }
    void SetDestinationStep(int step) { mContext.parameters.params[300].value = (static_cast<float>(step) + 0.5F) / 4.0F; }
    static void Call(ParamCopier& copier, const char* slot) { (*copier.FindSlot<void()>(slot))(); }
    static void Call(ParamCopier& copier, const char* slot, int item) { (*copier.FindSlot<void(int)>(slot))(item); }
    Texts TakeWrites() { return std::exchange(mContext.parameters.writes, {}); }

    // The writes of a whole item: item `to` takes the values of item `from`.
    static Texts ItemWrites(int to, int from)
    {
        Texts writes;
        for (int j = 0; j < 4; ++j)
            writes.push_back("P" + std::to_string(200 + to * 10 + j) + " = " +
                             Receiver::Short(static_cast<float>(200 + from * 10 + j) / 1000.0F) + " notify");
        return writes;
    }
    static Texts Join(Texts a, const Texts& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    ActionTestContext mContext;
    FakePresetManager mPresets;
    RecordingUndoSystem mUndo;
    std::unique_ptr<XmlDocument> mDocument;
    Texts mSignals;
};

TEST_F(ParamCopierTest, ItemsLieAtTheirStrideAfterTheSelectors)
{
    auto copier = Build();
    EXPECT_EQ(copier->GetParamIds(), (std::vector<std::uint32_t>{1, 2, 3, 200, 201, 202, 203, 210, 211, 212, 213, 220,
                                                                 221, 222, 223, 300}));
}

TEST_F(ParamCopierTest, SelectedItemsArePastedFromTheDestinationOnNotPastTheLastItem)
{
    auto copier = Build();
    Select({0, 2});
    Call(*copier, "Copy");
    EXPECT_EQ(mSignals, (Texts{"CopySignal 0", "CopySignal 2", "CopySignalVoid"}));
    mSignals.clear();
    SetDestinationStep(2); // item 1
    Call(*copier, "Paste");
    EXPECT_EQ(TakeWrites(), Join(ItemWrites(1, 0), ItemWrites(2, 2)));
    EXPECT_EQ(mSignals, (Texts{"PasteSignal 1", "PasteSignal 2", "PasteSignalVoid"}));
    SetDestinationStep(3); // item 2: only the first copied item fits
    Call(*copier, "Paste");
    EXPECT_EQ(TakeWrites(), ItemWrites(2, 0));
}

TEST_F(ParamCopierTest, CopyWithoutSelectionEmptiesTheBufferAndPasteThenDoesNothing)
{
    auto copier = Build();
    Select({1});
    Call(*copier, "Copy");
    mContext.parameters.params[2].value = 0.0F;
    Call(*copier, "Copy");
    EXPECT_EQ(copier->GetBuffer().Count(), 0);
    mSignals.clear();
    Call(*copier, "Paste");
    EXPECT_TRUE(TakeWrites().empty());
    EXPECT_TRUE(mSignals.empty());
    // "PasteAtIndex" pastes nothing either, but still closes its operation.
    Call(*copier, "PasteAtIndex", 0);
    EXPECT_EQ(mSignals, (Texts{"PasteSignalVoid"}));
}

TEST_F(ParamCopierTest, PasteInSelectedWritesTheFirstCopiedItemIntoEverySelectedItem)
{
    auto copier = Build(R"(paste-in-selected="1")");
    Call(*copier, "CopyAtIndex", 1);
    Select({0, 2});
    SetDestinationStep(1);
    Call(*copier, "Paste");
    EXPECT_EQ(TakeWrites(), Join(ItemWrites(0, 1), ItemWrites(2, 1)));
}

TEST_F(ParamCopierTest, CopyAsResetTakesTheDefaultsOfResetableParametersOnly)
{
    auto copier = Build();
    mContext.parameters.params[200].defaultValue = 0.75F;
    mContext.parameters.params[201].defaultValue = 0.25F;
    mContext.parameters.params[201].resetable = false;
    Select({0});
    Call(*copier, "CopyAsReset");
    EXPECT_EQ(copier->GetBuffer().Value(0), 0.75F);
    EXPECT_EQ(copier->GetBuffer().Value(1), 0.201F);
    EXPECT_EQ(copier->GetBuffer().Value(2), 0.0F); // 202 has the default default
}

struct DestinationCase
{
    const char* name;
    const char* notEmpty;
    int step;
    int item; // -1: none written
};

class ParamCopierDestinationTest : public ParamCopierTest, public testing::WithParamInterface<DestinationCase>
{
};

TEST_P(ParamCopierDestinationTest, DestinationStepNamesTheItem)
{
    auto copier = Build(std::string("not-empty=\"") + GetParam().notEmpty + "\"");
    Call(*copier, "CopyAtIndex", 0);
    SetDestinationStep(GetParam().step);
    Call(*copier, "Paste");
    EXPECT_EQ(TakeWrites(), GetParam().item < 0 ? Texts{} : ItemWrites(GetParam().item, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, ParamCopierDestinationTest,
                         testing::Values(DestinationCase{"StepThreeIsItemTwo", "0", 3, 2},
                                         DestinationCase{"StepZeroIsNone", "0", 0, -1},
                                         DestinationCase{"NotEmptyStepOneIsItemOne", "1", 1, 1},
                                         DestinationCase{"NotEmptyStepThreeIsPastTheItems", "1", 3, -1}),
                         [](const testing::TestParamInfo<DestinationCase>& info) { return std::string(info.param.name); });

TEST_F(ParamCopierTest, PasteFirstAndLastMakeOneNamedUndoStep)
{
    auto copier = Build(R"(not-empty="1" transaction_name="Paste envelope @")");
    Call(*copier, "CopyAtIndex", 0);
    SetDestinationStep(1);
    Call(*copier, "PasteFirst");
    Call(*copier, "PasteLast");
    EXPECT_EQ(mUndo.calls, (Texts{"begin Paste envelope 2 reversed", "end"}));
    mUndo.calls.clear();
    auto titled = Build();
    Call(*titled, "PasteFirst");
    Call(*titled, "PasteLast");
    EXPECT_EQ(mUndo.calls, (Texts{"begin Copier reversed", "end"})); // empty buffer: the bracket all the same
}

TEST_F(ParamCopierTest, CopyAtAnIndexOutsideTheItemsCopiesNothing)
{
    LogCapture log;
    auto copier = Build();
    Call(*copier, "CopyAtIndex", 0);
    Call(*copier, "CopyAtIndex", 3);
    Call(*copier, "CopyAtIndex", -1);
    EXPECT_EQ(copier->GetBuffer().Count(), 0);
    EXPECT_EQ(mSignals, (Texts{"CopySignal 0", "CopySignalVoid"}));
    EXPECT_EQ(log.Count("parameters error", "no item 3 to copy"), 1U);
}

TEST_F(ParamCopierTest, DataItemsAreCopiedAsBlocksUpToTheLimit)
{
    for (std::uint32_t id : {200U, 201U, 202U, 203U, 210U, 211U, 212U, 213U, 220U, 221U, 222U, 223U})
        mContext.AddDataParam(id, "P" + std::to_string(id), std::vector<std::uint8_t>(id - 190, 7));
    auto copier = Build(R"(is_data="1")");
    Call(*copier, "CopyAtIndex", 2);
    Call(*copier, "PasteAtIndex", 0);
    EXPECT_EQ(TakeWrites(), (Texts{"P200 data 30 notify", "P201 data 31 notify", "P202 data 32 notify",
                                   "P203 data 33 notify"}));
    LogCapture log;
    mContext.parameters.params[211].data.assign(1281, 1);
    mSignals.clear();
    Call(*copier, "CopyAtIndex", 1);
    EXPECT_EQ(copier->GetBuffer().Count(), 1); // the entries before the long block stay
    EXPECT_TRUE(mSignals.empty());
    EXPECT_EQ(log.Count("parameters error", "[Param Copier] : param data is bigger than max allowed : 1281"), 1U);
    mContext.AddParam(210, "P210", 0.5F); // a value where data is expected stops the copy silently
    Call(*copier, "CopyAtIndex", 1);
    EXPECT_EQ(copier->GetBuffer().Count(), 0);
}

TEST_F(ParamCopierTest, WrongParameterCountIsRefused)
{
    mDocument = ParseFixture(R"(<param_copier selectors_count="2"><multiple_params param="Sel0"/>
        <multiple_params param="P200"/><multiple_params param="P203"/><multiple_params param="Dest"/></param_copier>)");
    EXPECT_EQ(ThrownMessage([&] { ParamCopier::Create(mDocument->Root(), "Copier", mContext); }),
              "[ParamCopier] invalid number of parameters :4");
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
