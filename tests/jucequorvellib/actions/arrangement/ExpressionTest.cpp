#include "ArrangementFixture.h"

#include "jucequorvellib/src/actions/Expression.h"

namespace Quorvel::JuceQuorvelLib::test {
namespace {

class ExpressionTest : public ArrangementTest
{
protected:
    ExpressionTest()
    {
        mContext.AddParam(7, "Tab", 0.5F, 4);
        mContext.AddDataParam(8, "Blob", {'h', 'i'});
    }

    Expression& Build(const std::string& title, const std::string& xml)
    {
        mExpressions.push_back(Expression::Create(Parse(xml).Root(), title, mContext, mContext));
        Expression& expression = *mExpressions.back();
        mContext.actions[title] = &expression;
        if (auto* ints = expression.FindSignal<void(int)>("Result"))
            ints->connect([this, title](int v) { mSignals.push_back(title + "=" + std::to_string(v)); });
        if (auto* doubles = expression.FindSignal<void(double)>("Result"))
            doubles->connect([this, title](double v) { mSignals.push_back(title + "=" + Receiver::Short(v)); });
        if (auto* texts = expression.FindSignal<void(const std::string&)>("Result"))
            texts->connect([this, title](const std::string& v) { mSignals.push_back(title + "=" + v); });
        return expression;
    }

    std::string Last() const { return mSignals.empty() ? "" : mSignals.back(); }
    // The last result that `title` sent.
    std::string LastOf(const std::string& title) const
    {
        for (auto it = mSignals.rbegin(); it != mSignals.rend(); ++it)
            if (it->rfind(title + "=", 0) == 0)
                return *it;
        return {};
    }

    std::vector<std::unique_ptr<Expression>> mExpressions;
};

struct ResultCase
{
    const char* name;
    const char* type;
    double x;
    const char* expected;
};

class ExpressionResultTest : public ExpressionTest, public testing::WithParamInterface<ResultCase>
{
};

TEST_P(ExpressionResultTest, SendsTheResultInItsType)
{
    Expression& e =
        Build("e", std::string("<expression evaluate=\"${x}\" type=\"") + GetParam().type + "\"><x/></expression>");
    CallSlot<void(double)>(e, "SetDouble_x", GetParam().x);
    EXPECT_EQ(Last(), std::string("e=") + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Types, ExpressionResultTest,
                         testing::Values(ResultCase{"BoolPositive", "bool", 0.25, "1"},
                                         ResultCase{"BoolNegative", "bool", -3.0, "0"},
                                         ResultCase{"IntTruncatesTowardZero", "int", -1.7, "-1"},
                                         ResultCase{"Double", "double", 2.5, "2.5"},
                                         ResultCase{"StringWritesSixDecimals", "string", 0.5, "0.500000"}),
                         [](const testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

TEST_F(ExpressionTest, ParametersConstantsAndVariablesMeetInTheFormula)
{
    Expression& e = Build("e", R"x(<expression evaluate="m * k + ${n} + N" type="double" m="mappedVal(Tab)"
                                   k="2 * N" n="normVal(Tab)"/>)x");
    EXPECT_TRUE(mSignals.empty());
    e.onAllGUILoaded();
    EXPECT_EQ(Last(), "e=15.5");
    mContext.parameters.params[7].value = 0.8F;
    e.OnParamChanged(7);
    EXPECT_NEAR(std::stod(Last().substr(2)), 3 * 6 + 0.8 + 3, 1e-6);
}

TEST_F(ExpressionTest, AMarkerAnywhereInTheValueBindsTheParameterAndOneWithoutParenthesisIsAConstant)
{
    Expression& e = Build("e", R"x(<expression evaluate="v" type="int" v="(mappedVal(Tab)))"/>)x");
    e.onAllGUILoaded();
    EXPECT_EQ(Last(), "e=2");
    EXPECT_THROW(Build("f", R"x(<expression evaluate="v" type="int" v="mappedVal(Tab"/>)x"), CException);
    // dataVal is a parameter form of text expressions only.
    EXPECT_THROW(Build("g", R"x(<expression evaluate="v" type="int" v="dataVal(Tab)"/>)x"), CException);
}

TEST_F(ExpressionTest, ADataParameterIsReadInItsDataForm)
{
    Expression& e = Build("d", R"x(<expression evaluate="[${v}]" type="string" v="dataVal(Blob)"/>)x");
    e.onAllGUILoaded();
    EXPECT_EQ(Last(), "d=[hi]");
}

TEST_F(ExpressionTest, AStringExpressionKeepsItsVariablesAsText)
{
    Expression& e = Build("e", R"x(<expression evaluate="${x}/${p}/${c}" type="string" p="normVal(Tab)" c="abc"><x/></expression>)x");
    e.SetEvaluateOnChange(false);
    CallSlot<void()>(e, "Evaluate");
    EXPECT_EQ(Last(), "e=/0.000000/abc");
    CallSlot<void(int)>(e, "SetInt_x", 5);
    CallSlot<void()>(e, "Evaluate");
    EXPECT_EQ(Last(), "e=5/0.000000/abc");
    CallSlot<void(const std::string&)>(e, "SetString_x", "hi");
    CallSlot<void()>(e, "Evaluate");
    EXPECT_EQ(Last(), "e=hi/0.000000/abc");
}

TEST_F(ExpressionTest, EvaluationFollowsChangesOnlyWhenAskedAndOnlyWhenAValueChanged)
{
    Expression& e = Build("e", R"x(<expression evaluate="x + 1" type="int" evaluate-on-change="0"><x/></expression>)x");
    e.onAllGUILoaded();
    CallSlot<void(int)>(e, "SetInt_x", 4);
    EXPECT_TRUE(mSignals.empty());
    CallSlot<void()>(e, "Evaluate");
    EXPECT_EQ(mSignals, (std::vector<std::string>{"e=5"}));

    Expression& f = Build("f", R"x(<expression evaluate="x + p" type="int" p="mappedVal(Tab)"><x/></expression>)x");
    f.onAllGUILoaded();
    mSignals.clear();
    CallSlot<void(int)>(f, "SetInt_x", 0);
    EXPECT_TRUE(mSignals.empty());
    f.OnParamChanged(7);
    EXPECT_EQ(mSignals, (std::vector<std::string>{"f=2"}));
}

TEST_F(ExpressionTest, ChainsSettleWhateverOrderTheyAreLoadedIn)
{
    for (const auto& order : std::vector<std::vector<int>>{{0, 1, 2}, {2, 1, 0}, {1, 2, 0}}) {
        mExpressions.clear();
        mContext.actions.clear();
        Build("a", R"x(<expression evaluate="3.9" type="int"/>)x");
        Build("b", R"x(<expression evaluate="x * 2" type="double" x="exprVal(a)"/>)x");
        Build("c", R"x(<expression evaluate="${y} + 1" type="string" y="exprVal(b)"/>)x");
        mSignals.clear();
        for (int i : order)
            mExpressions[static_cast<std::size_t>(i)]->onAllGUILoaded();
        // a sends 3 and its dependents receive the truncated number; c reads b's double as text.
        EXPECT_EQ(LastOf("c"), "c=6.000000 + 1") << order[0];
    }
}

TEST_F(ExpressionTest, AnEvaluationBeforeAReferenceDeliversIsLoggedAndSendsNothing)
{
    Build("a", R"x(<expression evaluate="1" type="int" evaluate-on-change="false"/>)x");
    Build("b", R"x(<expression evaluate="x * 2" type="int" x="exprVal(a)"/>)x").onAllGUILoaded();
    EXPECT_EQ(mLog.Count("gui", "[Expression]bFailed to evaluate expression x * 2. Error returned: "), 1U);
}

TEST_F(ExpressionTest, ACycleThatNeverSettlesStops)
{
    Expression& a = Build("a", R"x(<expression evaluate="x + 1" type="int" x="exprVal(b)"><x/></expression>)x");
    Expression& b = Build("b", R"x(<expression evaluate="y + 1" type="int" y="exprVal(a)"/>)x");
    a.onAllGUILoaded();
    b.onAllGUILoaded();
    EXPECT_LT(mSignals.size(), 20U);
    CallSlot<void()>(a, "Evaluate");
    EXPECT_LT(mSignals.size(), 40U);
}

TEST_F(ExpressionTest, SignalFedVariablesConnectToSourcesBuiltLater)
{
    Expression& e = Build("e", R"x(<expression evaluate="h * 2" type="int"><h src="later" signal="HeightChanged"/></expression>)x");
    auto* later = Add("later", 10, 10);
    e.onAllGUILoaded();
    later->setSize(10, 21);
    EXPECT_EQ(Last(), "e=42");

    Expression& f = Build("f", R"x(<expression evaluate="h" type="int"><h src="never" signal="HeightChanged"/></expression>)x");
    EXPECT_EQ(ThrownMessage([&] { f.onAllGUILoaded(); }), "[Expression] no component nor action found under the name never");
}

TEST_F(ExpressionTest, TheResultReachesTheDestinationSlot)
{
    Expression& e = Build("e", R"x(<expression evaluate="N" type="int" dest="A" slot="Int"/>)x");
    e.onAllGUILoaded();
    EXPECT_EQ(mContext.journal, (std::vector<std::string>{"A.Int(3)"}));
}

TEST_F(ExpressionTest, ReferencesMustNameExpressions)
{
    auto layoutLike = std::make_unique<ISmartComponentListener>("other");
    mContext.actions["other"] = layoutLike.get();
    Expression& e = Build("e", R"x(<expression evaluate="x" type="int" x="exprVal(other)"/>)x");
    EXPECT_EQ(ThrownMessage([&] { e.onAllGUILoaded(); }), "[Expression] ISmartComponentListener other is not an expression");
    Expression& f = Build("f", R"x(<expression evaluate="x" type="int" x="exprVal(nope)"/>)x");
    EXPECT_EQ(ThrownMessage([&] { f.onAllGUILoaded(); }), "[Expression] Expression nope not found");
}

class ExpressionCreationTest : public ExpressionTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(ExpressionCreationTest, RefusesTheDescription)
{
    EXPECT_EQ(ThrownMessage([&] { Build("e", GetParam().xml); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ExpressionCreationTest,
    testing::Values(
        DescriptionError{"NoFormula", R"x(<expression type="int"/>)x", "Attribute (evaluate) required not defined"},
        DescriptionError{"NoType", R"x(<expression evaluate="1"/>)x", "Attribute (type) required not defined"},
        DescriptionError{"UnknownType", R"x(<expression evaluate="1" type="float"/>)x", "[Expression] Invalid type float"},
        DescriptionError{"UnknownChildType", R"x(<expression evaluate="1" type="int"><x type="long"/></expression>)x",
                         "[Expression] Invalid type long"},
        DescriptionError{"UnknownParameter", R"x(<expression evaluate="1" type="int" p="normVal(Nope)"/>)x",
                         "[Expression] Unknown parameter in attributenormVal(Nope)"},
        DescriptionError{"ChildRepeatsAnAttribute", R"x(<expression evaluate="1" type="int" x="2"><x/></expression>)x",
                         "Argument x is already defined. Remove it from the standard value attributes"},
        DescriptionError{"DataFormOfAFloatParameter", R"x(<expression evaluate="${v}" type="string" v="dataVal(Tab)"/>)x",
                         "[Expression] Parameter v has been defined as a data but is not actually a data."},
        DescriptionError{"NumberFormOfADataParameter", R"x(<expression evaluate="v" type="int" v="normVal(Blob)"/>)x",
                         "[Expression] Parameter v has been not defined as a data but is actually a data."},
        DescriptionError{"MappedFormOfADataParameter",
                         R"x(<expression evaluate="${v}" type="string" v="mappedVal(Blob)"/>)x",
                         "[Expression] Parameter v has been not defined as a data but is actually a data."},
        DescriptionError{"SlotWithoutDestination", R"x(<expression evaluate="1" type="int" dest="A" slot="Nope"/>)x",
                         "Cannot connect expression (e) to slot Nope for component (A)"}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
