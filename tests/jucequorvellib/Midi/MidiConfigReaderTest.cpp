// Reading one assignment: where each attribute lands and every refusal with its message.
#include "MidiTestSupport.h"

#include "basictools/xml/XmlDocument.h"

#include <map>
#include <optional>
#include <random>

namespace Quorvel::test {
namespace {

using namespace JuceQuorvelLib;
using Config = MidiAssignmentConfig;

ParamNameResolver TestResolver()
{
    return [](const std::string& name) -> std::uint32_t {
        static const std::map<std::string, std::uint32_t> ids = {{"Dynamics", 0}, {"Timbre Shift", 1}};
        const auto it = ids.find(name);
        return it == ids.end() ? 0xFFFFFFFFu : it->second;
    };
}

// Reads one configuration holding `assignments`.
Config ReadOne(const std::string& assignments, const ParamNameResolver& resolver = {})
{
    const auto document =
        XmlDocument::FromString(ConfigFile("<midiconfig name=\"T\">" + assignments + "</midiconfig>"), false);
    MidiConfigList read;
    MidiConfigManager::GetMidiConfigsFromXmlDocument(read, document->Root()->first_node(), resolver);
    EXPECT_EQ(read.size(), 1u);
    return read.empty() ? Config{} : read.front();
}

enum class Kind
{
    Refused,
    CC,
    RPN,
    NRPN,
};

struct ReadCase
{
    const char* name;
    const char* attributes;
    Kind kind;
    int number = 0;
    int channel = 0;
    int paramId = -1;
    int min = 0;  // stored form
    int max = -1; // stored form; -1 = the kind's full range
    const char* message = "";
    bool withResolver = false;
};

class AssignmentReading : public testing::TestWithParam<ReadCase>
{
};

TEST_P(AssignmentReading, LandsInItsTableOrIsRefusedWithItsMessage)
{
    const auto& c = GetParam();
    MidiLogCapture log;
    const Config config =
        ReadOne(std::string("<assignment ") + c.attributes + "/>", c.withResolver ? TestResolver() : ParamNameResolver());

    if (*c.message != '\0') {
        const auto lines = log.Matching(c.message);
        ASSERT_EQ(lines.size(), 1u) << log.All();
        EXPECT_NE(lines.front().find("GetMidiConfigsFromXmlDocument"), std::string::npos) << lines.front();
        EXPECT_NE(lines.front().find("| midi"), std::string::npos) << lines.front();
    } else {
        EXPECT_TRUE(log.Problems().empty()) << log.All();
    }

    const std::size_t total = config.mCCs.size() + config.mRPNs.size() + config.mNRPNs.size();
    if (c.kind == Kind::Refused) {
        EXPECT_EQ(total, 0u);
        EXPECT_TRUE(config.mParamIndex.empty());
        return;
    }
    ASSERT_EQ(total, 1u);
    ASSERT_EQ(config.mParamIndex.size(), 1u);
    const MidiParamAssignmentRef& ref = config.mParamIndex.begin()->second;
    EXPECT_EQ(ref, (MidiParamAssignmentRef{c.paramId, c.number, c.channel,
                                           static_cast<std::uint8_t>(c.kind == Kind::CC    ? kKindControlChange
                                                                     : c.kind == Kind::RPN ? kKindRPN
                                                                                           : kKindNRPN)}));
    if (c.kind == Kind::CC) {
        const auto it = config.mCCs.find(c.channel * 130 + c.number);
        ASSERT_NE(it, config.mCCs.end());
        EXPECT_EQ(it->second.mParamId, c.paramId);
        EXPECT_EQ(it->second.mMin, c.min);
        EXPECT_EQ(it->second.mMax, c.max < 0 ? 127 : c.max);
    } else {
        const auto& table = c.kind == Kind::RPN ? config.mRPNs : config.mNRPNs;
        const auto it = table.find(c.channel * 16384 + c.number);
        ASSERT_NE(it, table.end());
        EXPECT_EQ(it->second.mParamId, c.paramId);
        EXPECT_EQ(it->second.mMin, c.min);
        EXPECT_EQ(it->second.mMax, c.max < 0 ? 16383 : c.max);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, AssignmentReading,
    testing::Values(
        ReadCase{"Controller", R"(controller="74" paramid="3" channel="2")", Kind::CC, 74, 2, 3},
        ReadCase{"RangeIsClamped", R"(controller="74" paramid="3" channel="0" min="-0.3" max="2")", Kind::CC, 74, 0, 3,
                 0, 127},
        ReadCase{"HalfRoundsAwayFromZero", R"(controller="74" paramid="3" channel="0" min="0.5")", Kind::CC, 74, 0, 3,
                 64},
        ReadCase{"LeadingNumbersOnly", R"(controller=" 7xyz" paramid="12abc" channel="1.9" max="0.25mm")", Kind::CC, 7,
                 1, 12, 0, 32},
        ReadCase{"NoParameterIsMinusOne", R"(controller="21" channel="0" editable="1")", Kind::CC, 21, 0, -1},
        ReadCase{"Rpn", R"(rpn="5" paramid="8" channel="1" min="0.5")", Kind::RPN, 5, 1, 8, 8192},
        ReadCase{"NrpnReplacesRpn", R"(rpn="5" nrpn="300" paramid="8" channel="1")", Kind::NRPN, 300, 1, 8},
        ReadCase{"ControllerWithAbsentRpnNumber", R"(controller="-1" nrpn="9" paramid="4" channel="0")", Kind::NRPN, 9,
                 0, 4},
        ReadCase{"ParamNameInAControllerFile", R"(controller="30" param="Timbre Shift" channel="0")", Kind::CC, 30, 0,
                 1, 0, -1, "", true},
        ReadCase{"PlaylistControllerIsAssignedWithAWarning", R"(controller="32" paramid="1" channel="0")", Kind::CC, 32,
                 0, 1, 0, -1, " Error : CC 32 is used internally for playlist/song selection. Please use another CC"},
        ReadCase{"ProgramChangeControllerIsAssignedWithAWarning", R"(controller="121" paramid="1" channel="0")", Kind::CC,
                 121, 0, 1, 0, -1, " Error : CC >= 120 are used internally for VST3 Program Changes. Please use another CC."},
        ReadCase{"PitchBendIsAssignedWithAWarning", R"(controller="129" paramid="1" channel="15")", Kind::CC, 129, 15, 1,
                 0, -1, "CC >= 120"},
        ReadCase{"ControllerAndRpnRefused", R"(controller="7" rpn="3" paramid="1" channel="0")", Kind::Refused, 0, 0, -1,
                 0, -1, " Error : We cannot have CC and RPN/NRPN assigned to the same param"},
        ReadCase{"UnknownTakeoverRefused", R"(controller="7" paramid="1" channel="0" takeover="Hook")", Kind::Refused, 0,
                 0, -1, 0, -1, " Unknown takeover mode : Hook"},
        ReadCase{"ParamAndParamIdRefused", R"(controller="7" param="Dynamics" paramid="1" channel="0")", Kind::Refused, 0,
                 0, -1, 0, -1, " Can't have both 'param' and 'paramid' attributes.", true},
        ReadCase{"ParamNameWithoutResolverRefused", R"(controller="7" param="Dynamics" channel="0")", Kind::Refused, 0, 0,
                 -1, 0, -1, "Can't use a param name in that context. Please use paramid instead."},
        ReadCase{"UnknownParamNameRefused", R"(controller="7" param="Nope" channel="0")", Kind::Refused, 0, 0, -1, 0, -1,
                 "Can't load param name Nope", true},
        ReadCase{"ControllerAbove129Refused", R"(controller="130" paramid="1" channel="0")", Kind::Refused, 0, 0, -1, 0,
                 -1, "out of range CC 130"},
        ReadCase{"NegativeControllerRefused", R"(controller="-5" paramid="1" channel="1")", Kind::Refused, 0, 0, -1, 0, -1,
                 "out of range CC -5"},
        ReadCase{"ChannelAbove15Refused", R"(controller="7" paramid="1" channel="16")", Kind::Refused, 0, 0, -1, 0, -1,
                 "out of range channel 16"},
        ReadCase{"MissingChannelRefused", R"(controller="7" paramid="1")", Kind::Refused, 0, 0, -1, 0, -1,
                 "out of range channel -1"},
        ReadCase{"RpnAbove16383Refused", R"(rpn="16384" paramid="1" channel="0")", Kind::Refused, 0, 0, -1, 0, -1,
                 "out of range RPN 16384"},
        ReadCase{"NegativeNrpnRefused", R"(nrpn="-4" paramid="1" channel="0")", Kind::Refused, 0, 0, -1, 0, -1,
                 "out of range NRPN -4"},
        ReadCase{"NumberlessAssignmentRefused", R"(paramid="1" channel="1")", Kind::Refused, 0, 0, -1, 0, -1,
                 "assignment without controller, rpn or nrpn number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssignmentFlags, EveryFlagAttributeReachesItsEntry)
{
    const Config config = ReadOne(R"(<assignment controller="1" paramid="1" channel="0" isrelative="1" takeover="scale"
                                       ignore="1" onlyifchanged="true" editable="5" non-exclusive-param-assignment="1"/>
                                     <assignment controller="2" paramid="2" channel="0" isrelative="2" ignore="2"
                                       onlyifchanged="0"/>
                                     <assignment nrpn="7" paramid="3" channel="0" sendrpnbyaction="1" editable="1"
                                       non-exclusive-param-assignment="1"/>)");
    const MidiCCAssignment& first = *config.FindCC(1, 0);
    EXPECT_EQ(first.mIsRelative, 1);
    EXPECT_EQ(first.mTakeover, kTakeoverScale);
    EXPECT_TRUE(first.mIgnore && first.mOnlyIfChanged && first.mEditable && first.mNonExclusive);
    const MidiCCAssignment& second = *config.FindCC(2, 0);
    EXPECT_EQ(second.mIsRelative, 0) << "relative only for exactly 1";
    EXPECT_FALSE(second.mIgnore) << "ignore only for exactly 1";
    EXPECT_EQ(second.mTakeover, kTakeoverNone);
    const MidiRPNAssignment& nrpn = *config.FindRPN(7, 0, true);
    EXPECT_TRUE(nrpn.mSendRpnByAction && nrpn.mEditable && nrpn.mNonExclusive);
}

TEST(AssignmentOrder, ALaterAssignmentOfAParameterRemovesTheEarlierUnlessThatOneIsNonExclusive)
{
    const Config config = ReadOne(R"(<assignment controller="1" paramid="5" channel="0"/>
                                     <assignment controller="2" paramid="5" channel="0" non-exclusive-param-assignment="1"/>
                                     <assignment controller="3" paramid="6" channel="0" non-exclusive-param-assignment="1"/>
                                     <assignment controller="4" paramid="6" channel="0"/>
                                     <assignment controller="4" paramid="7" channel="0"/>)");
    EXPECT_EQ(config.FindCC(1, 0), nullptr) << "the second's own flag does not keep the first";
    EXPECT_EQ(config.FindCC(2, 0)->mParamId, 5);
    EXPECT_EQ(config.FindCC(3, 0)->mParamId, 6);
    EXPECT_EQ(config.FindCC(4, 0)->mParamId, 7) << "a later assignment of a controller replaces it";
    EXPECT_EQ(MidiConfigManager::GetCCsOfParam(config, 6, false), (std::vector<std::pair<int, int>>{{3, 0}}));
}

TEST(ConfigurationAttributes, NameFactoryAndReadOnly)
{
    const auto document = XmlDocument::FromString(
        ConfigFile(R"(<midiconfig factory="1"/><midiconfig name=")" + std::string(200, 'n') +
                   R"(" factory="2" readonly="1"/><other name="x"/><midiconfig name="u" factory="0"/>)"),
        false);
    MidiConfigList read;
    MidiConfigManager::GetMidiConfigsFromXmlDocument(read, document->Root()->first_node(), {});
    ASSERT_EQ(read.size(), 2u) << "a configuration without a name is skipped";
    EXPECT_EQ(read[0].GetName(), std::string(127, 'n'));
    EXPECT_TRUE(read[0].mFactory);
    EXPECT_TRUE(read[0].mReadOnly);
    EXPECT_FALSE(read[0].mModified);
    EXPECT_FALSE(read[1].mFactory);
    EXPECT_FALSE(read[1].mReadOnly);
}

// A bounded mutation fuzz: random edits of a valid file never crash the reader or the loader,
// and whatever is loaded keeps every key inside its range.
TEST(MidiConfigReaderFuzz, MutatedFilesNeverCrashOrAlias)
{
    const std::string seed = ConfigFile(
        R"(<include controllers="inc.xml"/><defaultmidiconfig name="Live" factory="0"/>
<defaultconfigcontrollers midicontrollername="Dravik" config="Live"/>
<midiconfig name="Live" factory="0" readonly="0">
<assignment controller="74" paramid="3" channel="2" min="0.25" max="0.75" isrelative="1" takeover="hook"/>
<assignment rpn="5" nrpn="300" paramid="8" channel="1" editable="1" non-exclusive-param-assignment="1"/>
<assignment controller="129" paramid="9" channel="15" onlyifchanged="true" ignore="1"/>
</midiconfig>)");
    const std::string alphabet = "<>/=\" -019.acdefglmnoprstx_";
    std::mt19937 random(1234);
    MidiFolders folders;
    folders.Write("resources/inc.xml", ConfigFile(R"(<midiconfig name="Inc"><assignment controller="1" paramid="1" channel="0"/></midiconfig>)"));
    const std::string path = folders.Write("resources/fuzz.xml", "");
    for (int round = 0; round < 400; ++round) {
        std::string text = seed;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = alphabet[random() % alphabet.size()]; break;
            case 1: text.erase(at, 1 + random() % 6); break;
            default: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            }
        }
        folders.Write("resources/fuzz.xml", text);
        TestMidiManager manager(folders.Locations());
        manager.LoadMIDIConfigs(path, false);
        manager.LoadFallbackMIDIConfigs(path, {}, false);
        try {
            manager.ReadMidiConfigFile(text);
        } catch (const std::exception&) {
            // a parse error reaches the caller by design
        }
        for (const auto& list : {manager.GetMidiConfigs(), manager.GetFallbackMidiConfigs()}) {
            for (const auto& config : list) {
                for (const auto& [key, cc] : config.mCCs)
                    ASSERT_TRUE(key >= 0 && key < Config::kNbAssignableControllers) << text;
                for (const auto& table : {config.mRPNs, config.mNRPNs})
                    for (const auto& [key, rpn] : table)
                        ASSERT_TRUE(key >= 0 && key < 16 * 16384) << text;
            }
        }
    }
}

} // namespace
} // namespace Quorvel::test
