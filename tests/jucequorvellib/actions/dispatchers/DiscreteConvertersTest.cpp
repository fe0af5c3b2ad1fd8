#include "jucequorvellib/src/actions/DiscreteConstantConverter.h"
#include "jucequorvellib/src/actions/DiscreteParamConverter.h"
#include "jucequorvellib/src/actions/DiscreteSignalConverter.h"

#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/actions/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using Calls = std::vector<std::string>;

class DiscreteConverterTest : public testing::Test
{
protected:
    DiscreteConverterTest() { mContext.AddParam(30, "Mode", 0.5F, 4); }

    std::unique_ptr<DiscreteSignalConverter> Build(const std::string& xml)
    {
        mDocument = ParseFixture(xml);
        return DiscreteSignalConverter::Create(mDocument->Root(), "Conv", mContext);
    }
    std::unique_ptr<DiscreteParamConverter> BuildParam(const std::string& xml)
    {
        mDocument = ParseFixture(xml);
        return DiscreteParamConverter::Create(mDocument->Root(), "Conv", mContext);
    }
    // Connects the converter's output to receiver A's slot.
    void Output(DiscreteSignalConverter& converter, const std::string& slot)
    {
        ASSERT_TRUE(converter.ConnectDestination(*mContext.components["A"], slot));
    }
    static void Call(DiscreteSignalConverter& converter, const std::string& name, int value)
    {
        (*converter.FindSlot<void(int)>(name))(value);
    }
    Calls Take() { return std::exchange(mContext.journal, {}); }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
};

TEST_F(DiscreteConverterTest, StringConverterWithoutEntriesWritesTheIndexEvenWhileDisabled)
{
    auto converter = Build(R"(<discrete_signal_converter type="string"/>)");
    Output(*converter, "String");
    Call(*converter, "SetDisabled", 1);
    Call(*converter, "Convert", 7);
    (*converter->FindSlot<void()>("ConvertVoid"))();
    EXPECT_EQ(Take(), (Calls{"A.String(7)"}));
}

TEST_F(DiscreteConverterTest, IndicesOutsideTheListAndIgnoredEntriesEmitNothing)
{
    auto converter = Build(R"(<discrete_signal_converter type="int"><child int="N*10"/><child ignore="1" double="2"/><child int="-4"/></discrete_signal_converter>)");
    Output(*converter, "Int");
    for (const int index : {-1, 3, 1, 0})
        Call(*converter, "Convert", index);
    (*converter->FindSlot<void()>("ConvertVoid"))();
    EXPECT_EQ(Take(), (Calls{"A.Int(30)", "A.Int(30)", "A.Int(-4)"}));
}

TEST_F(DiscreteConverterTest, SetDisabledStopsAndRestartsEmission)
{
    auto converter = Build(R"(<discrete_signal_converter type="int"><child int="5"/></discrete_signal_converter>)");
    Output(*converter, "Int");
    for (const int disabled : {1, 0, -3}) {
        Call(*converter, "SetDisabled", disabled);
        Call(*converter, "Convert", 0);
    }
    EXPECT_EQ(Take(), (Calls{"A.Int(5)", "A.Int(5)"}));
}

TEST_F(DiscreteConverterTest, OutputsExistOnlyOnceAskedFor)
{
    auto converter = Build(R"(<discrete_signal_converter type="int"><child int="5"/></discrete_signal_converter>)");
    Call(*converter, "Convert", 0); // nothing asked for IntChanged yet: nothing happens
    SignalInfo info;
    EXPECT_TRUE(converter->GetSignal("DoubleDoubleChanged", info)); // another type's name is made too
    EXPECT_EQ(info.type, e_void_double_double);
    EXPECT_FALSE(converter->GetSignal("Converted", info));
}

TEST_F(DiscreteConverterTest, PairsColoursAndGradientsAreEmittedAsRead)
{
    auto pairs = Build(R"(<discrete_signal_converter type="int_int"><child int1="1" int2="2"/></discrete_signal_converter>)");
    Output(*pairs, "IntInt");
    Call(*pairs, "Convert", 0);
    EXPECT_EQ(pairs->FindSlot<void(int, int)>("ChangeChildValue"), nullptr);
    auto colours = Build(R"(<discrete_signal_converter type="color"><child color="#FF0000"/></discrete_signal_converter>)");
    Output(*colours, "String");
    Call(*colours, "Convert", 0);
    auto gradients = Build(R"(<discrete_signal_converter type="gradient"><child gradient="0,#FF000000;1,#FFFFFFFF"/></discrete_signal_converter>)");
    Output(*gradients, "String");
    Call(*gradients, "Convert", 0);
    EXPECT_EQ(Take(), (Calls{"A.IntInt(1,2)", "A.String(FFFF0000)", "A.String(0.000000,FF000000;1.000000,FFFFFFFF)"}));
}

TEST_F(DiscreteConverterTest, ChangeChildValueReplacesAnEntryInRange)
{
    auto converter = Build(R"(<discrete_signal_converter type="int"><child int="0"/><child int="1"/><child int="2"/></discrete_signal_converter>)");
    Output(*converter, "Int");
    const auto& change = *converter->FindSlot<void(int, int)>("ChangeChildValue");
    change(7, 2);
    change(8, 9);
    Call(*converter, "Convert", 2);
    EXPECT_EQ(Take(), (Calls{"A.Int(7)"}));
}

TEST_F(DiscreteConverterTest, SourceSignalFeedsConvert)
{
    auto converter = Build(R"(<discrete_signal_converter type="string"><child string="zero"/><child string="${TARGET}"/></discrete_signal_converter>)");
    Output(*converter, "String");
    ASSERT_TRUE(converter->ConnectSource(*mContext.components["D"], "Changed"));
    mContext.components["D"]->changed(1);
    EXPECT_EQ(Take(), (Calls{"A.String(B)"}));
}

TEST_F(DiscreteConverterTest, ConstantConverterEmitsOnceWhenConnected)
{
    mDocument = ParseFixture(R"(<discrete_constant_converter type="double" constant="1"><child double="0.5"/><child double="0.25"/></discrete_constant_converter>)");
    auto converter = DiscreteConstantConverter::Create(mDocument->Root(), "Conv", mContext);
    Output(*converter, "Double");
    EXPECT_EQ(Take(), (Calls{"A.Double(0.25)"}));
    mDocument = ParseFixture(R"(<discrete_constant_converter type="double" constant="2"><child double="0.5"/><child double="0.25"/></discrete_constant_converter>)");
    auto past = DiscreteConstantConverter::Create(mDocument->Root(), "Conv", mContext);
    Output(*past, "Double");
    EXPECT_TRUE(Take().empty());
}

TEST_F(DiscreteConverterTest, ParamConverterFollowsTheStepAndSetsIt)
{
    auto converter = BuildParam(R"(<discrete_param_converter type="int" param="Mode"/>)");
    Output(*converter, "Int");
    converter->onAllGUILoaded();
    mContext.parameters.params[30].value = 1.0F;
    converter->OnParamChanged(30);
    EXPECT_EQ(Take(), (Calls{"A.Int(2)", "A.Int(3)"}));
    Call(*converter, "SetParamValue", 1);
    Call(*converter, "SetParamValue", 4);
    (*converter->FindSlot<void()>("SetParamValue_3"))();
    EXPECT_EQ(converter->FindSlot<void()>("SetParamValue_4"), nullptr);
    EXPECT_EQ(mContext.parameters.writes, (Calls{"Mode = 0.333333 notify", "Mode = 1 notify"}));
}

TEST_F(DiscreteConverterTest, ParamConverterCanStayQuietUntilAsked)
{
    auto converter = BuildParam(R"(<discrete_param_converter type="string" param="Mode" signal_on_param_changed="0"/>)");
    Output(*converter, "String");
    converter->onAllGUILoaded();
    converter->OnParamChanged(30);
    EXPECT_TRUE(Take().empty());
    (*converter->FindSlot<void()>("ConvertAndSignalParam"))();
    EXPECT_EQ(Take(), (Calls{"A.String(Mode#2)"}));
}

class DiscreteConverterCreation : public DiscreteConverterTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(DiscreteConverterCreation, RefusesTheDescription)
{
    mDocument = ParseFixture(GetParam().xml);
    const std::string tag(XMLUtils::NameOf(mDocument->Root()));
    EXPECT_EQ(ThrownMessage([&] {
                  if (tag == "discrete_param_converter")
                      DiscreteParamConverter::Create(mDocument->Root(), "Conv", mContext);
                  else if (tag == "discrete_constant_converter")
                      DiscreteConstantConverter::Create(mDocument->Root(), "Conv", mContext);
                  else
                      DiscreteSignalConverter::Create(mDocument->Root(), "Conv", mContext);
              }),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, DiscreteConverterCreation,
    testing::Values(
        DescriptionError{"NoType", R"(<discrete_signal_converter/>)", "Attribute (type) required not defined"},
        DescriptionError{"UnknownType", R"(<discrete_signal_converter type="float"/>)", "[discrete_signal_converter] Unknown type float"},
        DescriptionError{"UnknownParamType", R"(<discrete_param_converter type="Int" param="Mode"/>)", "[discrete_param_converter] Unknown type Int"},
        DescriptionError{"IgnoredWithValue", R"(<discrete_signal_converter type="int"><child ignore="true" int="1"/></discrete_signal_converter>)",
                       "[discrete_signal_converter] ignored child can't have a value.Conv"},
        DescriptionError{"MissingValue", R"(<discrete_signal_converter type="int_int"><child int1="1"/></discrete_signal_converter>)",
                       "Attribute (int2) required not defined"},
        DescriptionError{"BadIgnore", R"(<discrete_signal_converter type="int"><child ignore="yes"/></discrete_signal_converter>)",
                       "Invalid argument for attribute ignore in node child: required one of 0, false, 1, true instead of : yes"},
        DescriptionError{"NegativeConstant", R"(<discrete_constant_converter type="int" constant="-1"><child int="1"/></discrete_constant_converter>)",
                       "Conv: attribute constant must be positive."},
        DescriptionError{"ConstantTooBig", R"(<discrete_constant_converter type="int" constant="2"><child int="1"/></discrete_constant_converter>)",
                       "attribute constant too big: 2 (max 1)"},
        DescriptionError{"ColourListShorterThanItems", R"(<discrete_param_converter type="color" param="Mode"><child color="#FF0000"/><child color="#00FF00"/><child color="#0000FF"/></discrete_param_converter>)",
                       "IViewControlled - The parameter Mode(attached to None) have 4 discrete values but this not match to the component nb values (3)"}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
