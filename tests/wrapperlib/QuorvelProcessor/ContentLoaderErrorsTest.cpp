#include "LoaderTestSupport.h"

#include <gmock/gmock.h>

namespace Quorvel::test {
namespace {

using ::testing::HasSubstr;

// One broken description per rule: where the fault sits and the message the read must end with.
struct ErrorCase
{
    const char* mLabel;
    const char* mTop;      // children of the root before the trees
    const char* mVst;      // host parameters (before the two mandatory ones)
    const char* mInternal; // internal parameters
    const char* mMessage;
    const char* mRootAttributes = "";
    const char* mWholeDescription = nullptr; // the file itself, for faults outside the trees
};

const ErrorCase kErrorCases[] = {
    // The file and its root.
    {"BadRootBool", "", "", "", "Invalid argument for attribute plexaro_params in node rootnode", "plexaro_params=\"yes\""},
    {"TwoHostTrees", "<vst><param name=\"A\"/></vst>", "", "", "Only one vst node is allowed"},
    {"TwoInternalTrees", "<internal><param name=\"A\"/></internal>", "", "", "Only one internal node is allowed"},
    // Two processors and neither is the main one; every parameter names its processor.
    {"NoMainProcessor", "", "", "", "No main processor !", "",
     "<rootnode version=\"1.2.3\">"
     "<processor instance=\"Engine\" libname=\"harloweProcessor\" libpath=\"/opt/harlowe\"/>"
     "<processor instance=\"Other\" libname=\"otherProcessor\" libpath=\"/opt/harlowe\"/>"
     "<vst><param name=\"VST3_CtrlAllSoundsOff\" automatable=\"0\" processor_instance=\"Engine\"/>"
     "<param name=\"VST3_CtrlAllNotesOff\" automatable=\"0\" processor_instance=\"Engine\"/></vst>"
     "<internal/></rootnode>"},
    // Constants.
    {"ConstantStartsWithDigit", "<constants><double name=\"2x\" value=\"1\"/></constants>", "", "",
     "Constants can't begin with a '-' or a number: 2x"},
    {"ConstantReservedCharacter", "<constants><double name=\"a-b\" value=\"1\"/></constants>", "", "",
     "Invalid arithmetic constant name \"a-b\": contains reserved characters ( ()*/\\%+-<>=!&|)"},
    {"ConstantTwice", "<constants><double name=\"A\" value=\"1\"/><double name=\"A\" value=\"2\"/></constants>", "", "",
     "Arithmetic constant \"A\" already exists !"},
    {"ConstantUsedBeforeDefinition", "<constants><double name=\"A\" value=\"B + 1\"/><double name=\"B\" value=\"1\"/></constants>",
     "", "", "Unknown constant: B"},
    {"StringConstantInsideAnother", "<constants><string name=\"VOL\" value=\"1\"/><string name=\"VOL_MAX\" value=\"2\"/></constants>",
     "", "", "Conflict in constant names (one is a substring of the other): VOL_MAX vs VOL "},
    {"UnsupportedConstantElement", "<constants><integer name=\"A\" value=\"1\"/></constants>", "", "",
     "[Param XML] Couldn't parse constants node."},
    {"MissingConstantsFile", "<constants><xmlfile filename=\"nowhere.xml\"/></constants>", "", "", "nowhere.xml' not found."},
    {"IncludeClimbsOut", "<constants><xmlfile filename=\"shared/../../secret.xml\"/></constants>", "", "",
     "xml file 'shared/../../secret.xml' must be a relative path inside the description's folder."},
    {"IncludeAbsolute", "", "<xmlfile_parameters filename=\"/etc/passwd\"/>", "",
     "xml file '/etc/passwd' must be a relative path inside the description's folder."},
    {"IncludeDrivePrefix", "", "<xmlfile_parameters filename=\"C:\\params.xml\"/>", "",
     "must be a relative path inside the description's folder."},
    // Item lists and mapping tables.
    {"ListTwice", "<item_list name=\"L\"><item text=\"a\"/></item_list><item_list name=\"L\"><item text=\"b\"/></item_list>",
     "", "", "Duplicated Item List name L"},
    {"NonIntegerValue", "<item_list name=\"L\"><item text=\"a\" processorvalue=\"2.5\"/></item_list>", "", "",
     "L uses a non int discrete value, the items should be mapped to int values for the processor"},
    {"ItemTooLong", "", "", "", "Item too long "}, // text filled in by the test
    {"UnknownNestedList", "<item_list name=\"L\"><item text=\"a\"/><item_list name=\"Nope\"/></item_list>", "", "",
     "Item List Nope not existing"},
    {"AppendExplicitValues",
     "<item_list name=\"A\"><item text=\"a\" processorvalue=\"3\"/></item_list>"
     "<item_list name=\"B\"><item text=\"b\"/><item_list name=\"A\"/></item_list>",
     "", "", "Can't use item_list with processor_value attributes when it's not the only node."},
    {"ListConditionOutOfRange", "<item_list name=\"L\"><if constant=\"2\"><item text=\"a\"/></if></item_list>", "", "",
     "<if>: constant must evaluate to 0 or 1."},
    {"TableNotIncreasing", "<mapping-table name=\"T\" values=\"1, 0.5\"/>", "", "",
     "TablePotardMapping: table is not striclty increasing."},
    {"TableEmpty", "<mapping-table name=\"T\" values=\"\"/>", "", "", "TablePotardMapping: empty table."},
    {"TableNotANumber", "<mapping-table name=\"T\" values=\"0, x\"/>", "", "",
     "mapping-table 'T': Can't convert value to float: x"},
    {"GeneratedToAndNb", "<item_list name=\"L\"><item from=\"1\" to=\"4\" nb=\"4\"/></item_list>", "", "",
     "L: 'to' and 'nb' are mutually exclusive."},
    {"GeneratedWithoutEnd", "<item_list name=\"L\"><item from=\"1\"/></item_list>", "", "",
     "L: 'from' requires 'to' or 'nb'."},
    {"GeneratedNegativeCount", "<item_list name=\"L\"><item from=\"1\" nb=\"-2\"/></item_list>", "", "",
     "L: 'nb' must be a count between 0 and 2147483647, not -2"},
    // Trees, blocks and conditions.
    {"UnknownElement", "", "<knob name=\"A\"/>", "", "Node not enabled knob under parent vst"},
    {"ConditionWithoutConstant", "", "<if><param name=\"A\"/></if>", "", "if: Attribute (constant) required not defined"},
    {"ConditionOfTwo", "", "<if constant=\"2\"><param name=\"A\"/></if>", "", "<if>: constant must evaluate to 0 or 1."},
    {"BlockWithoutName", "", "<block nbblock=\"2\"><param name=\"A\"/></block>", "", "Attribute (name) required not defined"},
    {"NegativeBlockCount", "", "<block name=\"B\" nbblock=\"-1\"><param name=\"A\"/></block>", "", "Bad nbblock in block B: -1"},
    {"BlockNameListSize", "<item_list name=\"N\"><item text=\"x\"/></item_list>",
     "<block name=\"B\" nbblock=\"2\" name_list=\"N\"><param name=\"A\"/></block>", "",
     "item_list N has 1 values but block B expects 2"},
    {"BlockNameListMissing", "", "<block name=\"B\" nbblock=\"2\" name_list=\"Nope\"><param name=\"A\"/></block>", "",
     "can't find item_list Nope for block B"},
    {"BlockIndexNotInName", "", "<block name=\"Osc\"><param name=\"A\" display_name=\"A IDX_Osc\"/></block>", "",
     "Couldn't find idx in block Osc for parameter Osc_A"},
    {"AutomatableAfterReadOnly", "", "<param name=\"A\" automatable=\"0\"/><param name=\"B\"/>", "",
     "Parameter B can't be automatable because the previous parameter  is non automatable."},
    {"DuplicateName", "", "<param name=\"A\"/><param name=\"A\"/>", "", "A: duplicate parameter name."},
    {"DeclaredAutomaticName", "", "", "<param name=\"PolyBudget\"/>", "PolyBudget: duplicate parameter name."},
    // Attributes of one parameter.
    {"UnknownProcessor", "", "<param name=\"A\" processor_instance=\"Nope\"/>", "", "Processor name not defined Nope"},
    {"PreprocessorNotTransmitted", "", "", "<param name=\"A\" transmittedtoprocessor=\"0\" preprocessor=\"1\"/>",
     "A: `preprocessor` param MUST have transmittedtoprocessor=\"1\""},
    {"SharedNotTransmitted", "", "", "<param name=\"A\" transmittedtoprocessor=\"0\" shared_by_pre_and_processor=\"1\"/>",
     "A: `shared_by_pre_and_processor` param MUST have transmittedtoprocessor=\"1\""},
    {"SharedAndPreprocessor", "", "", "<param name=\"A\" preprocessor=\"1\" shared_by_pre_and_processor=\"1\"/>",
     "A: `shared_by_pre_and_processor` and `preprocessor` can't be used together on one param."},
    {"SendToPreproFromProcessor", "", "", "<param name=\"A\" send_to_prepro_during_transition=\"1\"/>",
     "A: `send_to_prepro_during_transition=\"1\"` requires to have `preprocessor=\"1\"` or "
     "`shared_by_pre_and_processor=\"1\"`"},
    {"SendToPreproNotShared", "", "",
     "<param name=\"A\" preprocessor=\"0\" shared_by_pre_and_processor=\"0\" send_to_prepro_during_transition=\"1\"/>",
     "requires to have `preprocessor=\"1\"`"},
    {"VariableSizeTransmitted", "", "", "<param name=\"A\" datasize=\"8\" variablesize=\"1\"/>",
     "A: variablesize param MUST have transmittedtoprocessor=\"0\""},
    {"AudioSampleTransmitted", "", "", "<param name=\"S\" is_audio_sample_object=\"1\"/>",
     "S: audio sample object param MUST have processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\""},
    {"TriggerNotTransmitted", "", "", "<param name=\"A\" transmittedtoprocessor=\"0\" trigger_transition=\"0\"/>",
     "A: `trigger_transition=\"1\"` requires to be sent to processor or preprocessor"},
    {"DataInHostTree", "", "<param name=\"A\" datasize=\"4\"/>", "", "Param Data not allowed in vst params A"},
    {"NegativeDataSize", "", "", "<param name=\"A\" datasize=\"-4\"/>", "A: datasize must be between 0 and 2147483647, not -4"},
    {"FloatDataSize", "", "", "<param name=\"A\" datasize=\"6\" datainittype=\"float\" datainitval=\"0.25\"/>",
     "A: When using datainitval, the datasize should be a multiple of 4"},
    {"BytesCount", "", "", "<param name=\"A\" datasize=\"3\" datainittype=\"bytes\" datainitval=\"1,2\"/>",
     "A: you need to provide as many values as there are bytes in the data. Expected `3` but found `2`"},
    {"BytesRange", "", "", "<param name=\"A\" datasize=\"3\" datainittype=\"bytes\" datainitval=\"1,2,300\"/>",
     "A: bytes datainitval must be between 0 and 255."},
    {"DefaultItemOutOfRange", "", "<param name=\"A\" default_item=\"2\"><item text=\"x\"/><item text=\"y\"/></param>", "",
     "A: default_item 2 invalid. Parameter has 2 discrete values."},
    {"VersionedListsOutOfOrder",
     "<item_list name=\"L1\"><item text=\"a\"/></item_list><item_list name=\"L2\"><item text=\"b\"/></item_list>",
     "<param name=\"A\"><item_list name=\"L1\" version=\"1.2.0\"/><item_list name=\"L2\" version=\"1.1.9\"/></param>", "",
     "Versionned item lists must be ordered by version number"},
    {"VersionedAndPlainItems", "<item_list name=\"L1\"><item text=\"a\"/></item_list>",
     "<param name=\"A\"><item_list name=\"L1\" version=\"1.0.0\"/><item text=\"b\"/></param>", "",
     "A: can't have versionned item_list and normal items in the same param."},
    {"StrictValuesInTransmittedParam", "",
     "<param name=\"A\"><item text=\"x\" processorvalue=\"4\"/><item text=\"y\"/></param>", "",
     "Attribute (processorvalue) required not defined"},
    {"AssignableInternal", "", "", "<param name=\"A\" midiassignable=\"1\"/>",
     "An internal parameter cannot be midiassignable : A"},
    {"VstNoFlagNotOne", "", "<param name=\"A\" vstnoflag=\"0\"/>", "", "Useless parameters vstnoflag"},
    {"BypassZero", "", "<param name=\"A\" bypass=\"0\"/>", "", "Useless parameters bypass"},
    {"BypassTwo", "", "<param name=\"A\" bypass=\"2\"/>", "", "Useless parameters bypass"},
    {"MidiCCZero", "", "<param name=\"A\" midicc=\"0\"/>", "", "Useless parameters IsMidiCCHelper"},
    {"HostFlagsExclusive", "", "<param name=\"A\" automatable=\"1\" bypass=\"1\"/>", "", "are exclusive"},
    {"MeterValueZero", "", "<param name=\"A\" ismetervalue=\"0\"/>", "", "Useless parameters metervalue"},
    {"HostFlagOnInternal", "", "", "<param name=\"A\" bypass=\"1\"/>", "Internal parameter A can't have vst flags."},
    {"OptimizeLoadIgnored", "", "", "<param name=\"A\" optimizeload=\"1\" ignoreonload=\"1\"/>",
     "A: Can't have optimizeload and ignoreonload on a parameter."},
    {"BadBool", "", "<param name=\"A\" resetable=\"yes\"/>", "",
     "Invalid argument for attribute resetable in node A: required one of 0, false, 1, true instead of : yes"},
    {"BothDefaults", "", "<param name=\"A\" defaultvalnorm=\"0.1\" defaultvalnormeval=\"0.2\"/>", "",
     "Param A: can't have both defaultvalnorm and defaultvalnormeval."},
    // Mappings and mapping parameters.
    {"MappingWithoutMinimum", "", "<param name=\"A\" mapping=\"linear\" mapping-max=\"2\"/>", "",
     "A: Attribute (mapping-min) required not defined"},
    {"TableWithRange", "<mapping-table name=\"T\" values=\"0 1\"/>", "<param name=\"A\" mapping-table=\"T\" mapping-max=\"2\"/>",
     "", "mapping-table is not compatible with mapping, mapping-min, and mapping-max."},
    {"UnknownTable", "", "<param name=\"A\" mapping-table=\"T\"/>", "", "mapping-table 'T' not found."},
    {"UnknownMapping", "", "<param name=\"A\" mapping=\"Wobbly\" mapping-min=\"0\" mapping-max=\"1\"/>", "",
     "Potard Mapping not found"},
    {"MappingChildOutOfOrder", "",
     "<param name=\"A\"><mapping version=\"2.0.0\" mapping-min=\"0\" mapping-max=\"1\"/>"
     "<mapping version=\"1.0.0\" mapping-min=\"0\" mapping-max=\"2\"/></param>",
     "", "Versionned mappings must be ordered by version number"},
    {"MappingChildWithoutMapping", "", "<param name=\"A\"><mapping version=\"1.0.0\"/></param>", "",
     "A: missing mapping info in <mapping> child node."},
    {"MappableWithoutTarget", "", "<param name=\"A\" mappable=\"1\"/>", "", "Attribute (mapping_param) required not defined"},
    {"NegativeMappingCount", "", "<param name=\"A\" mappable=\"1\" mapping_param=\"M\" nb_mapping=\"-1\"/>", "",
     "A: nb_mapping must be between 0 and 4294967295, not -1"},
    {"MappingAndAmount", "", "", "<param name=\"A\" is_mapping_param=\"1\" is_mapping_amount_param=\"1\" mappable_param=\"P\"/>",
     "Param A can't have is_mapping_param and is_mapping_amount_param at the same time."},
    {"MacroNameNotData", "", "", "<param name=\"A\" is_macro_name_param=\"0\"/>",
     "Parameter with is_macro_name_param must be a data parameter. (requires attribute datasize)"},
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.mLabel;
}

class ContentLoaderErrorsTest : public ContentLoaderTest, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(ContentLoaderErrorsTest, ReadFailsWithTheRuleMessage)
{
    const ErrorCase& c = GetParam();
    std::string top = c.mTop;
    if (std::string(c.mLabel) == "ItemTooLong")
        top = "<item_list name=\"L\"><item text=\"" + std::string(257, 'x') + "\"/></item_list>";
    const std::string text =
        c.mWholeDescription != nullptr ? c.mWholeDescription : MakeDescription(top, c.mVst, c.mInternal, c.mRootAttributes);
    EXPECT_EQ(ReadText(text), 2);
    EXPECT_THAT(ParseError(), HasSubstr(c.mMessage));
}

INSTANTIATE_TEST_SUITE_P(Rules, ContentLoaderErrorsTest, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.mLabel; });

} // namespace
} // namespace Quorvel::test
