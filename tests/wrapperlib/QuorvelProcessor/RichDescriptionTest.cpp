#include "DescriptorDump.h"
#include "LoaderTestSupport.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

// A description that uses every structure of the format: constants (one file of them included),
// plain, explicit-valued, appended, aliased, generated, conditional and versioned item lists, a
// mapping table, numbered and nested blocks, conditions, a parameter file that includes another
// one relative to its own folder, and parameters of every kind of value.
const char* kRichDescription = R"XML(<?xml version="1.0" encoding="utf-8"?>
<rootnode version="2.5.127" instrument_version_generated="gen-42">
  <processor instance="Engine" libname="harloweProcessor" libpath="/opt/harlowe"/>
  <constants>
    <double name="NB_OSC" value="2"/>
    <double name="HALF" value="NB_OSC / 4"/>
    <double name="WITH_FX" value="1"/>
    <double name="WITH_DEBUG" value="0"/>
    <string name="FX_FLAG" value="WITH_FX"/>
    <string name="VERSION_NEW" value="1.1.0"/>
    <xmlfile filename="shared/consts.xml"/>
    <double name="NB_OSC" value="9" ignore-if-exists="1"/>
  </constants>
  <item_list name="Waves"><item text="Sine"/><item text="Saw"/><item text="Square"/></item_list>
  <item_list name="Modes"><item text="Off" processorvalue="10"/><item text="On" processorvalue="20.0"/></item_list>
  <item_list name="MoreWaves"><item text="Noise"/><item_list name="Waves"/><item text="Pulse"/></item_list>
  <item_list name="WaveAlias"><item_list name="Waves"/></item_list>
  <item_list name="Voices"><item from="1" to="3" text="Voice "/></item_list>
  <item_list name="Steps"><item from="0" step="0.25" nb="3"/></item_list>
  <item_list name="Gapped">
    <item text="a"/><item from="0" nb="0"/><item text="b"/>
    <if constant="WITH_DEBUG"><item text="debug"/></if>
    <if constant="FX_FLAG"><item text="fx"/></if>
    <item from="3" to="1" first-processor-value="10"/>
    <item text="c"/>
  </item_list>
  <item_list name="OscNames"><item text="Main"/><item text="Sub"/></item_list>
  <item_list name="FilterV1"><item text="LP"/><item text="HP"/></item_list>
  <item_list name="FilterV2"><item text="LP"/><item text="BP"/><item text="HP"/></item_list>
  <mapping-table name="Curve" values="0, 0.25f, 0.5 1"/>
  <vst>
    <param name="Volume" display_name="Master Volume" unit="dB" mapping-min="-60" mapping-max="6"
           mapping-precision="1" defaultvalmapped="-43.5" group_name="Main" text_desc="Output level"/>
    <param name="Wave" default_item="4"><item_list name="MoreWaves"/></param>
    <param name="Mode" default_item="1"><item text="Mono" processorvalue="1"/><item text="Poly" processorvalue="8"/></param>
    <block name="Osc" nbblock="NB_OSC" display_name="Oscillator ">
      <param name="Level" display_name="Level IDX_Osc" mapping="Exp(2)" mapping-min="0" mapping-max="1"
             processor_paramname="lvl"/>
      <param name="Shape"><item_list name="WaveAlias"/></param>
      <block name="Env" nbblock="2" firstblock="0" group_name="Envelope IDX_Env">
        <param name="Attack" mapping="EnveloppeTime" mapping-min="0.001" mapping-max="10"
               display_name="Attack IDX_Env of IDX_Osc"/>
      </block>
    </block>
    <block name="Bus" name_list="OscNames" nbblock="2" underscore="0" block_procname="bus">
      <param name="Gain" mapping-table="Curve" defaultvalnorm="0.25" processor_paramname="gain"/>
    </block>
    <if constant="FX_FLAG"><param name="FxMix" singleid="7" midiassignable="0" short_display_name="Mix"/></if>
    <if constant="WITH_DEBUG"><param name="DebugOnly"/><bogus/></if>
    <item_list name="IgnoredHere"/>
    <xmlfile_parameters filename="parts/osc.xml"/>
    <param name="Filter"><item_list name="FilterV1" version="1.0.0"/><item_list name="FilterV2" version="VERSION_NEW"/></param>
    <param name="Cutoff">
      <mapping version="1.0.0" mapping="linear" mapping-min="20" mapping-max="2000"/>
      <mapping version="2.0.0" mapping="Exp(2)" mapping-min="20" mapping-max="20000" mapping-flipped="1"/>
    </param>
    <param name="Voices"><item from="1" to="3" text="Voice "/></param>
    <param name="Bypass" bypass="1"/>
    <param name="Meter" ismetervalue="1"/>
    <param name="Hidden" automatable="0" mappable="1" mapping_param="Macro1" nb_mapping="2" mapped_slot="1"/>
    <param name="VST3_CtrlAllSoundsOff" automatable="0"/>
    <param name="VST3_CtrlAllNotesOff" automatable="0"/>
  </vst>
  <internal>
    <param name="PresetLoading"/>
    <param name="MIDI Channel" savedinpreffile="1"/>
    <param name="Program"><item from="1" nb="PRESET_COUNT"/></param>
    <param name="Steps"><item_list name="Steps"/></param>
    <param name="Gapped"><item_list name="Gapped"/></param>
    <param name="Notes" datasize="8" datainittype="float" datainitval="0.25" transmittedtoprocessor="0" variablesize="1"/>
    <param name="Bytes" datasize="3" datainittype="bytes" datainitval="1,2,255"/>
    <param name="Label" datainittype="string" datainitval="abc"/>
    <param name="Macro1" is_mapping_param="1" mappable_param="Volume" transmittedtoprocessor="0"/>
    <param name="Macro1Amount" is_mapping_amount_param="1" mappable_param="Volume" mapping_index="NB_OSC - 1"/>
    <param name="MacroName" is_macro_name_param="1" datasize="32"/>
    <param name="Prefs" savedinpreffile="1" ignoreonload="1" resetonload="1" enginelistener="1" optimizesave="1"/>
    <param name="Sample" is_audio_sample_object="1" default_sample_path="/x/y.wav" transmittedtoprocessor="0"/>
    <param name="SamplePath" is_audio_sample_path="1" transmittedtoprocessor="0"/>
    <param name="Pre" preprocessor="1" send_to_prepro_during_transition="1" trigger_transition="1" stream="3"
           hide-on-mono="1" rpnscalefactor="2" realtimemidi="1" param-transfer-target="WITH_FX" resetvalnorm="0.75"
           resetable="true" updatepresetchangefromengine="1" can-lose-message-from-processor="1" midiprefixname="CC"/>
    <param name="Shared" shared_by_pre_and_processor="1" processor_paramname="shared_value" unknown-attribute="x"/>
  </internal>
</rootnode>
)XML";

const char* kSharedConstants = R"XML(<constants_file>
  <constants><double name="PRESET_COUNT" value="NB_OSC * 3"/><string name="LABEL" value="Harlowe"/></constants>
</constants_file>
)XML";

const char* kOscParts = R"XML(<parameters>
  <constants><double name="SUB_GAIN" value="0.5"/></constants>
  <item_list name="SubModes"><item text="Low"/><item text="High"/></item_list>
  <mapping-table name="SubCurve" values="1 2 4"/>
  <param name="SubMode"><item_list name="SubModes"/></param>
  <param name="SubLevel" defaultvalnormeval="SUB_GAIN * HALF" mapping-table="SubCurve"/>
  <xmlfile_parameters filename="sub/env.xml"/>
</parameters>
)XML";

const char* kEnvParts = R"XML(<parameters>
  <param name="Release" mapping="EnveloppeTime" mapping-min="0.01" mapping-max="20" unit="noUnit"/>
</parameters>
)XML";

class RichDescriptionTest : public ContentLoaderTest
{
protected:
    std::string WriteRich(const std::string& folder)
    {
        Write(folder + "/shared/consts.xml", kSharedConstants);
        Write(folder + "/parts/osc.xml", kOscParts);
        Write(folder + "/parts/sub/env.xml", kEnvParts);
        return Write(folder + "/Rich.xml", kRichDescription);
    }

    static std::string Expected()
    {
        std::ifstream in(std::string(HARLOWE_SOURCE_ROOT) + "/tests/wrapperlib/QuorvelProcessor/fixtures/rich_dump.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::string Without(const std::string& dump, const std::string& marker)
    {
        std::istringstream in(dump);
        std::string line;
        std::string out;
        while (std::getline(in, line))
            if (line.find(marker) == std::string::npos)
                out += line + "\n";
        return out;
    }
};

TEST_F(RichDescriptionTest, MainLoaderMatchesTheReferenceDump)
{
    ASSERT_EQ(Read(WriteRich("main")), 1) << ParseError();
    const std::string dump = DumpDescriptors(Descriptors());
    if (const char* out = std::getenv("HARLOWE_WRITE_DUMP"))
        std::ofstream(out) << dump;
    EXPECT_EQ(dump, Expected());

    EXPECT_EQ(Descriptors().GetDescriptionVersion(), (std::array<std::uint8_t, 3>{2, 5, 127}));
    EXPECT_EQ(Descriptors().mGeneratedInstrumentVersion, "gen-42");
    EXPECT_EQ(mLog.Matching("Internal parameter MIDI Channel is automatically added").size(), 1u);
    const auto processors = ProcessorDescriptors::Instance()->GetAll();
    ASSERT_EQ(processors.size(), 1u);
    EXPECT_EQ(processors[0].mProcessorType, "/opt/harlowe/libharloweProcessor.so");
    EXPECT_TRUE(processors[0].mIsMain);
    EXPECT_EQ(mLoader->GetMainProcessorName(), "Engine");
}

TEST_F(RichDescriptionTest, NonMainLoaderReadsTheSameParametersWithoutHelpersOrChecks)
{
    ASSERT_EQ(Read(WriteRich("main")), 1) << ParseError();
    const std::uint32_t mainInstrument = mInstrument;
    ASSERT_EQ(Read(WriteRich("other"), false), 1) << ParseError();

    // Only the main loader marks the two mandatory controller parameters as never saved.
    EXPECT_EQ(Without(DumpDescriptors(Descriptors()), "VST3_CtrlAll"), Without(Expected(), "VST3_CtrlAll"));
    EXPECT_TRUE(Param("VST3_CtrlAllNotesOff").HasFlag(ParamFlags::kSavedInPreset));
    EXPECT_EQ(ProcessorDescriptors::Instance()->GetCount(), 1u) << "a second loader adds no processor";
    EXPECT_EQ(Descriptors().GetFirstMIDIHelper(), kNoParamId);
    EXPECT_EQ(Descriptors().GetVstParamCount() + kMidiHelperCount,
              InstrumentParamDescArray::GetInstrumentDescriptors(mainInstrument).GetVstParamCount());
}

TEST_F(RichDescriptionTest, GeneratedListsAreSharedUnderTheirKeys)
{
    ASSERT_EQ(Read(WriteRich("main")), 1) << ParseError();
    const auto& lists = mLoader->GetPredefinedInfo().mItemLists;
    ASSERT_TRUE(lists.contains("__From1_To3_Voice "));
    ASSERT_TRUE(lists.contains("__From0.000000_Step0.250000_Nb3"));
    ASSERT_TRUE(lists.contains("__From1_Step1_Nb6"));
    // The named list and the parameter generating the same range share one list.
    EXPECT_EQ(lists.at("Voices"), lists.at("__From1_To3_Voice "));
    EXPECT_EQ(Param("Voices").mItemList, lists.at("Voices"));
    EXPECT_EQ(Param("Steps").mItemList, lists.at("Steps"));
    // A list named after another is that list.
    EXPECT_EQ(lists.at("WaveAlias"), lists.at("Waves"));
    EXPECT_EQ(Param("Osc1_Shape").mItemList, Param("Osc2_Shape").mItemList);
}

} // namespace
} // namespace Quorvel::test
