#include "jucequorvellib/src/actions/ExclusiveComboboxValue.h"
#include "jucequorvellib/src/widgets/Button.h"
#include "jucequorvellib/src/widgets/Combobox.h"

#include "jucequorvellib/actions/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

// Parameters A, B, C (ids 1..3) of five items, each edited by a combo box; "Plain" is a button.
class ExclusiveComboboxValueTest : public testing::Test
{
protected:
    ExclusiveComboboxValueTest()
    {
        for (std::uint32_t id = 1; id <= 3; ++id) {
            const std::string name(1, static_cast<char>('A' + id - 1));
            mContext.AddParam(id, name, 0.0F, 5);
            mCombos.push_back(std::make_unique<Combobox>("Combo" + name, &mContext.generator, std::vector<std::uint32_t>{id}));
            mContext.widgets["Combo" + name] = mCombos.back().get();
        }
        mContext.AddParam(9, "Short", 0.0F, 4);
        mContext.widgets["Plain"] = &mPlain;
    }

    std::unique_ptr<ExclusiveComboboxValue> Build(const std::string& attributes = {})
    {
        mDocument = ParseFixture(R"(<exclusive_combobox )" + attributes + R"(>
            <multiple_params param="A"/><multiple_params param="B"/><multiple_params param="C"/>
            <combobox title="ComboA"/><combobox title="ComboB"/><combobox title="ComboC"/><combobox title="Plain"/>
            </exclusive_combobox>)");
        return ExclusiveComboboxValue::Create(mDocument->Root(), "Exclusive", mContext, mContext);
    }

    void Select(ExclusiveComboboxValue& action, std::uint32_t id, int item)
    {
        mContext.parameters.params[id].value = static_cast<float>(item) / 5.0F;
        action.OnParamChanged(id);
    }

    // The disabled items of one combo box.
    std::set<int> Disabled(std::size_t combo) const
    {
        std::set<int> items;
        const auto& flags = mCombos[combo]->GetDisabledItems();
        for (std::size_t i = 0; i < flags.size(); ++i)
            if (flags[i])
                items.insert(static_cast<int>(i));
        return items;
    }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
    std::vector<std::unique_ptr<Combobox>> mCombos;
    Button mPlain{"Plain"};
};

TEST_F(ExclusiveComboboxValueTest, ChosenItemIsDisabledEverywhereUntilItIsLeft)
{
    auto action = Build();
    for (std::size_t combo = 0; combo < 3; ++combo)
        EXPECT_TRUE(Disabled(combo).empty()); // nothing is marked before the first change
    Select(*action, 1, 2);
    for (std::size_t combo = 0; combo < 3; ++combo)
        EXPECT_EQ(Disabled(combo), (std::set<int>{2}));
    EXPECT_TRUE(mCombos[0]->IsItemEnabled(2, 2)); // A's own list shows it as its selection
    EXPECT_FALSE(mCombos[1]->IsItemEnabled(2, 0));
    Select(*action, 1, 4);
    EXPECT_EQ(Disabled(1), (std::set<int>{4}));
}

TEST_F(ExclusiveComboboxValueTest, LeavingAnItemFreesItEvenWhileAnotherParameterHoldsIt)
{
    auto action = Build();
    Select(*action, 1, 1);
    Select(*action, 2, 1);
    Select(*action, 1, 3);
    EXPECT_EQ(Disabled(2), (std::set<int>{3}));
}

TEST_F(ExclusiveComboboxValueTest, NonExclusiveItemsStaySelectable)
{
    auto action = Build(R"(non-excl-values="0,3")");
    Select(*action, 1, 3);
    Select(*action, 2, 0);
    EXPECT_TRUE(Disabled(2).empty());
    Select(*action, 2, 4);
    EXPECT_EQ(Disabled(2), (std::set<int>{4}));
}

TEST_F(ExclusiveComboboxValueTest, NonExclusiveListReadsEmptyPiecesAsZeroAndIgnoresATrailingComma)
{
    EXPECT_EQ(Build(R"(non-excl-values="1,,2")")->GetNonExclusiveValues(), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(Build(R"(non-excl-values="3,")")->GetNonExclusiveValues(), (std::set<int>{3}));
}

TEST_F(ExclusiveComboboxValueTest, FullValueSelectsTheLastItem)
{
    auto action = Build();
    mContext.parameters.params[3].value = 1.0F;
    action->OnParamChanged(3);
    EXPECT_EQ(Disabled(0), (std::set<int>{4}));
}

TEST_F(ExclusiveComboboxValueTest, DestroyedComboboxIsSkippedAndNotReleasedAgain)
{
    auto action = Build();
    mCombos[1].reset();
    Select(*action, 1, 2);
    EXPECT_EQ(Disabled(2), (std::set<int>{2}));
    action.reset(); // unregisters from the two that remain only
    EXPECT_TRUE(mCombos[0]->GetListeners().empty());
}

class ExclusiveComboboxValueErrorTest : public ExclusiveComboboxValueTest,
                                        public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(ExclusiveComboboxValueErrorTest, CreationRefusesTheDescription)
{
    mDocument = ParseFixture(GetParam().xml);
    EXPECT_EQ(ThrownMessage([&] { ExclusiveComboboxValue::Create(mDocument->Root(), "Exclusive", mContext, mContext); }),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, ExclusiveComboboxValueErrorTest,
    testing::Values(
        DescriptionError{"ItemCountsDiffer",
                         R"(<exclusive_combobox><multiple_params param="A"/><multiple_params param="Short"/></exclusive_combobox>)",
                         "[ExclusiveComboboxValue] Not all the parameters have the same number of items"},
        DescriptionError{"ComboboxWithoutTitle",
                         R"(<exclusive_combobox><multiple_params param="A"/><combobox/></exclusive_combobox>)",
                         "Attribute (title) required not defined"},
        DescriptionError{"UnknownCombobox",
                         R"(<exclusive_combobox><multiple_params param="A"/><combobox title="ComboZ"/></exclusive_combobox>)",
                         "The ExclusiveComboboxValue target component ComboZ has not been found."},
        DescriptionError{"UnknownChild",
                         R"(<exclusive_combobox><multiple_params param="A"/><slider title="ComboA"/></exclusive_combobox>)",
                         "[ExclusiveComboboxValue] Unknown node slider"},
        DescriptionError{"NoParameter", R"(<exclusive_combobox><combobox title="ComboA"/></exclusive_combobox>)",
                         "Init failed, no param id defined for component"}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
