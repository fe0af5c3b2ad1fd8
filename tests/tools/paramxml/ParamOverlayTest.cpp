// The overlay reader and the matching of an overlay against an engine's parameter list, on small
// engine lists built in the test (no library needed).
#include "tools/paramxml/DescriptionWriter.h"

#include "basictools/CException.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Quorvel::tools {
namespace {

struct PatternCase
{
    const char* pattern;
    const char* name;
    bool matches;
};

class PatternTest : public ::testing::TestWithParam<PatternCase>
{
};

TEST_P(PatternTest, MatchesWholeNames)
{
    const auto& c = GetParam();
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Patterns, PatternTest,
                         ::testing::Values(PatternCase{"Panic", "Panic", true}, PatternCase{"Panic", "Panic2", false},
                                           PatternCase{"LFO_*", "LFO_L_Mode", true},
                                           PatternCase{"LFO_*", "LFO_", true}, PatternCase{"LFO_*", "XLFO_L", false},
                                           PatternCase{"*_Mode", "LFO_L_Mode", true},
                                           PatternCase{"*_Mode", "LFO_L_Modes", false},
                                           PatternCase{"VozarOdu_*_Bypass", "VozarOdu_Pedal1_Bypass", true},
                                           PatternCase{"VozarOdu_*_Bypass", "VozarOdu_Pedal1_Bypass_X", false},
                                           PatternCase{"a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
                                           PatternCase{"*", "", true}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.pattern, "vs", p.name); });

std::string WrapOverlay(const std::string& host, const std::string& internal = "[]", const std::string& omit = "[]")
{
    return R"({"processor": {"instance": "P", "libname": "p", "libpath": "."}, "host": )" + host +
           R"(, "internal": )" + internal + R"(, "omit": )" + omit + "}";
}

struct OverlayErrorCase
{
    const char* label;
    std::string json;
    const char* message;
};

class OverlayErrorTest : public ::testing::TestWithParam<OverlayErrorCase>
{
};

TEST_P(OverlayErrorTest, RefusesWithTheReason)
{
    const auto& c = GetParam();
    try {
        ParseParamOverlay(c.json);
        FAIL() << c.label << ": accepted";
    } catch (const CException& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.label << ": " << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Overlays, OverlayErrorTest,
    ::testing::Values(
        OverlayErrorCase{"not json", "{\"host\": [", "not valid JSON"},
        OverlayErrorCase{"unknown top key", R"({"hosts": []})", "unknown key \"hosts\""},
        OverlayErrorCase{"no processor", R"({"host": []})", "\"processor\""},
        OverlayErrorCase{"misspelt entry key", WrapOverlay(R"([{"name": "A", "dispaly": "x"}])"),
                         "host[0] (A): unknown key \"dispaly\""},
        OverlayErrorCase{"name and pattern", WrapOverlay(R"([{"name": "A", "pattern": "B*"}])"), "exactly one of"},
        OverlayErrorCase{"items and mapping", WrapOverlay(R"([{"name": "A", "items": ["x"], "mapping": "linear"}])"),
                         "either items or a mapping"},
        OverlayErrorCase{"min without max", WrapOverlay(R"([{"name": "A", "min": 0}])"), "go together"},
        OverlayErrorCase{"empty items", WrapOverlay(R"([{"name": "A", "items": []}])"), "non-empty list"},
        OverlayErrorCase{"wrong type", WrapOverlay(R"([{"name": "A", "automatable": "no"}])"), "true or false"},
        OverlayErrorCase{"host key on internal", WrapOverlay("[]", R"([{"name": "A", "automatable": false}])"),
                         "internal[0] (A): unknown key \"automatable\""},
        OverlayErrorCase{"pattern not in engine", WrapOverlay(R"([{"pattern": "A*", "engine": false}])"),
                         "only name engine parameters"},
        OverlayErrorCase{"engine name on a pattern", WrapOverlay(R"([{"pattern": "A*", "engineName": "B"}])"),
                         "needs an exact name"},
        OverlayErrorCase{"omission without reason", WrapOverlay("[]", "[]", R"([{"pattern": "A*"}])"),
                         "\"pattern\" and \"reason\""}),
    [](const auto& info) {
        std::string name = info.param.label;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// An engine list of plain parameters with the given names, ids in order.
EngineDescription MakeEngine(const std::vector<std::string>& names)
{
    EngineDescription engine;
    engine.mFactoryName = "Fixture";
    for (const auto& name : names) {
        EngineParameter p;
        p.mId = static_cast<uint32_t>(engine.mParameters.size());
        p.mName = name;
        engine.mParameters.push_back(p);
    }
    return engine;
}

const std::string kMandatory = R"({"name": "VST3_CtrlAllNotesOff", "automatable": false},
                                  {"name": "VST3_CtrlAllSoundsOff", "automatable": false, "engine": false})";

std::vector<std::string> Names(const std::vector<DescribedParameter>& list)
{
    std::vector<std::string> names;
    for (const auto& p : list)
        names.push_back(p.mName);
    return names;
}

std::string PlanError(const EngineDescription& engine, const std::string& json)
{
    try {
        PlanDescription(engine, ParseParamOverlay(json));
    } catch (const CException& e) {
        return e.what();
    }
    return {};
}

TEST(DescriptionPlan, HostOrderPutsAutomatableFirstAndPatternsFollowEngineOrder)
{
    const auto engine = MakeEngine({"VST3_CtrlAllNotesOff", "Fx_B", "Gain", "Fx_A", "Meter", "Fx_C"});
    const auto overlay = ParseParamOverlay(WrapOverlay(
        "[" + kMandatory + R"(, {"name": "Gain"}, {"pattern": "Fx_*"}, {"name": "Fx_C", "automatable": false}])",
        R"([{"name": "Meter", "saved": false}])"));
    const auto plan = PlanDescription(engine, overlay);
    // "Fx_C" is named by its own entry, so the pattern leaves it; the non-automatable ones keep
    // their relative order behind the automatable ones.
    EXPECT_EQ(Names(plan.mHost), (std::vector<std::string>{"Gain", "Fx_B", "Fx_A", "VST3_CtrlAllNotesOff",
                                                            "VST3_CtrlAllSoundsOff", "Fx_C"}));
    EXPECT_EQ(Names(plan.mInternal), (std::vector<std::string>{"Meter"}));
    EXPECT_EQ(plan.mHost[4].mEngine, nullptr);
    ASSERT_NE(plan.mHost[1].mEngine, nullptr);
    EXPECT_EQ(plan.mHost[1].mEngine->mId, 1u);
}

TEST(DescriptionPlan, InternalPatternsPickSetUpParametersOutOfAHostGroup)
{
    const auto engine = MakeEngine({"VST3_CtrlAllNotesOff", "Fx_Drive", "Fx_ConfMode", "Fx_Level", "Fx_ConfGain"});
    const auto plan = PlanDescription(
        engine, ParseParamOverlay(WrapOverlay("[" + kMandatory + R"(, {"pattern": "Fx_*"}])",
                                              R"([{"pattern": "Fx_Conf*"}])")));
    EXPECT_EQ(Names(plan.mHost), (std::vector<std::string>{"Fx_Drive", "Fx_Level", "VST3_CtrlAllNotesOff",
                                                            "VST3_CtrlAllSoundsOff"}));
    EXPECT_EQ(Names(plan.mInternal), (std::vector<std::string>{"Fx_ConfMode", "Fx_ConfGain"}));

    // An omission leaves a placeholder out of every group a pattern would publish.
    const auto withOmission = PlanDescription(
        engine, ParseParamOverlay(WrapOverlay("[" + kMandatory + R"(, {"pattern": "Fx_*"}])", "[]",
                                              R"([{"pattern": "Fx_Conf*", "reason": "placeholder"}])")));
    EXPECT_EQ(Names(withOmission.mHost), (std::vector<std::string>{"Fx_Drive", "Fx_Level", "VST3_CtrlAllNotesOff",
                                                                    "VST3_CtrlAllSoundsOff"}));
}

struct PlanErrorCase
{
    const char* label;
    std::vector<std::string> engine;
    std::string host;
    std::string internal;
    std::string omit;
    const char* message;
};

class PlanErrorTest : public ::testing::TestWithParam<PlanErrorCase>
{
};

TEST_P(PlanErrorTest, NamesTheMismatch)
{
    const auto& c = GetParam();
    auto names = c.engine;
    names.push_back("VST3_CtrlAllNotesOff");
    const std::string error = PlanError(MakeEngine(names), WrapOverlay(c.host, c.internal, c.omit));
    EXPECT_NE(error.find(c.message), std::string::npos) << c.label << ": " << error;
}

INSTANTIATE_TEST_SUITE_P(
    Mismatches, PlanErrorTest,
    ::testing::Values(
        PlanErrorCase{"engine parameter left out", {"Gain", "Pan"}, "[" + kMandatory + R"(, {"name": "Gain"}])", "[]",
                      "[]", "engine parameter \"Pan\" is neither declared nor omitted"},
        PlanErrorCase{"declared name not in engine", {}, "[" + kMandatory + R"(, {"name": "Gian"}])", "[]", "[]",
                      "host entry \"Gian\": the engine has no parameter \"Gian\""},
        PlanErrorCase{"plug in parameter that the engine has", {"Gain"},
                      "[" + kMandatory + R"(, {"name": "Gain", "engine": false}])", "[]", "[]",
                      "marked as not in the engine, but the engine has it"},
        PlanErrorCase{"declared twice", {"Gain"}, "[" + kMandatory + R"(, {"name": "Gain"}])",
                      R"([{"name": "Gain"}])", "[]", "claimed by host entry \"Gain\" and by internal entry \"Gain\""},
        PlanErrorCase{"pattern without match", {}, "[" + kMandatory + R"(, {"pattern": "Rig_*"}])", "[]", "[]",
                      "host pattern \"Rig_*\" matches no engine parameter"},
        PlanErrorCase{"stale omission", {}, "[" + kMandatory + "]", "[]", R"([{"pattern": "Old_*", "reason": "x"}])",
                      "omission \"Old_*\" matches no engine parameter"},
        PlanErrorCase{"shared engine name missing", {},
                      "[" + kMandatory + R"(, {"name": "Stop", "engineName": "Halt"}])", "[]", "[]",
                      "host entry \"Stop\": the engine has no parameter \"Halt\""},
        PlanErrorCase{"shared engine name hides its own", {"Stop", "Halt"},
                      "[" + kMandatory + R"(, {"name": "Halt"}, {"name": "Stop", "engineName": "Halt"}])", "[]",
                      "[]", "engine has a parameter of that name, drop \"engineName\""},
        PlanErrorCase{"all sounds off missing", {}, R"([{"name": "VST3_CtrlAllNotesOff"}])", "[]", "[]",
                      "must include \"VST3_CtrlAllSoundsOff\""}),
    [](const auto& info) {
        std::string name = info.param.label;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(DescriptionPlan, AnEngineParameterCanServeASecondPluginParameter)
{
    auto engine = MakeEngine({"VST3_CtrlAllNotesOff"});
    engine.mParameters[0].mInitialValue = 0.0f;
    const auto overlay = ParseParamOverlay(WrapOverlay(R"([{"name": "VST3_CtrlAllNotesOff", "automatable": false},
        {"name": "VST3_CtrlAllSoundsOff", "automatable": false, "engineName": "VST3_CtrlAllNotesOff"}])"));
    const auto plan = PlanDescription(engine, overlay);
    ASSERT_EQ(plan.mHost.size(), 2u);
    EXPECT_EQ(plan.mHost[1].mEngine, &engine.mParameters[0]);
    const std::string text = WriteDescription(engine, overlay, "o");
    EXPECT_NE(text.find(R"(<param name="VST3_CtrlAllSoundsOff" processor_paramname="VST3_CtrlAllNotesOff")"),
              std::string::npos)
        << text;
}

TEST(DescriptionPlan, DataParametersStayInternalWithTheirSize)
{
    auto engine = MakeEngine({"VST3_CtrlAllNotesOff", "Text"});
    engine.mParameters[1].mIsData = true;
    engine.mParameters[1].mDataSize = 256;
    EXPECT_NE(PlanError(engine, WrapOverlay("[" + kMandatory + R"(, {"name": "Text"}])")).find("data parameter"),
              std::string::npos);
    const std::string text =
        WriteDescription(engine, ParseParamOverlay(WrapOverlay("[" + kMandatory + "]", R"([{"name": "Text"}])")), "o");
    EXPECT_NE(text.find(R"(<param name="Text" datasize="256"/>)"), std::string::npos) << text;
}

TEST(DescriptionPlan, ValueCountsTheEngineReportsMustMatchTheItems)
{
    auto engine = MakeEngine({"VST3_CtrlAllNotesOff", "Mode", "Fx_Type", "Fx_Switch"});
    engine.mParameters[1].mDiscreteValueCount = 3;
    engine.mParameters[2].mDiscreteValueCount = 3;
    engine.mParameters[3].mDiscreteValueCount = 2;
    EXPECT_NE(PlanError(engine, WrapOverlay("[" + kMandatory + R"(, {"name": "Mode", "items": ["A", "B"]},
                                                                  {"pattern": "Fx_*"}])"))
                  .find("host entry \"Mode\": 2 item texts for 3 engine values"),
              std::string::npos);
    EXPECT_NE(PlanError(engine, WrapOverlay("[" + kMandatory + R"(, {"name": "Mode", "display": "M"},
                                                                  {"pattern": "Fx_*"}])"))
                  .find("0 item texts for 3 engine values"),
              std::string::npos);
    // Parameters a pattern takes get the value numbers, or Off/On for a switch.
    const std::string text = WriteDescription(
        engine,
        ParseParamOverlay(WrapOverlay("[" + kMandatory + R"(, {"name": "Mode", "items": ["A", "B", "C"]},
                                                             {"pattern": "Fx_*"}])")),
        "o");
    EXPECT_NE(text.find("<param name=\"Fx_Type\" default_item=\"0\">\n      <item text=\"0\"/>\n      <item "
                        "text=\"1\"/>\n      <item text=\"2\"/>\n    </param>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<param name=\"Fx_Switch\" default_item=\"0\">\n      <item text=\"Off\"/>"),
              std::string::npos);
}

TEST(DescriptionWriter, EscapesTextsAndWritesDefaultsFromTheEngine)
{
    auto engine = MakeEngine({"VST3_CtrlAllNotesOff", "Mode", "Level"});
    engine.mParameters[1].mInitialValue = 1.0f; // last of three items
    engine.mParameters[2].mInitialValue = 0.25f;
    const auto overlay = ParseParamOverlay(WrapOverlay(
        "[" + kMandatory +
        R"(, {"name": "Mode", "items": ["A", "B & \"C\"", "<D>"]}, {"name": "Level", "display": "Lev", "unit": "%"}])"));
    const std::string text = WriteDescription(engine, overlay, "fixture.json");
    EXPECT_NE(text.find(R"(<param name="Mode" default_item="2">)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(<item text="B &amp; &quot;C&quot;"/>)"), std::string::npos);
    EXPECT_NE(text.find(R"(<item text="&lt;D&gt;"/>)"), std::string::npos);
    EXPECT_NE(text.find(R"(<param name="Level" display_name="Lev" unit="%" defaultvalnorm="0.25"/>)"),
              std::string::npos);
    EXPECT_EQ(text, WriteDescription(engine, overlay, "fixture.json")) << "the same inputs must give the same bytes";
}

TEST(DescriptionWriter, WritesTheGeneratedInstrumentVersionOnlyWhenTheOverlayGivesOne)
{
    const auto engine = MakeEngine({"VST3_CtrlAllNotesOff"});
    const std::string withVersion = WrapOverlay("[" + kMandatory + "]");
    const std::string versioned = WriteDescription(
        engine, ParseParamOverlay(R"({"instrument_version": "2.1.0.77", )" + withVersion.substr(1)), "o");
    EXPECT_NE(versioned.find(R"(<rootnode version="1.0.0" instrument_version_generated="2.1.0.77">)"),
              std::string::npos)
        << versioned;
    const std::string plain = WriteDescription(engine, ParseParamOverlay(withVersion), "o");
    EXPECT_EQ(plain.find("instrument_version_generated"), std::string::npos) << plain;
}

} // namespace
} // namespace Quorvel::tools
