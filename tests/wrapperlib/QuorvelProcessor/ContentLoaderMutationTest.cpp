// Descriptions may come from anywhere: thousands of damaged variants of a description using most
// of the format are read, and each must end in a clean success or a reported failure.

#include "LoaderTestSupport.h"

#include <random>

namespace Quorvel::test {
namespace {

const std::string kTop = R"XML(
  <constants>
    <double name="NB" value="3"/>
    <double name="ON" value="1"/>
    <string name="LABEL" value="ON"/>
    <xmlfile filename="shared/consts.xml"/>
  </constants>
  <item_list name="Waves"><item text="Sine"/><item text="Saw"/><item text="Square"/></item_list>
  <item_list name="Modes"><item text="Off" processorvalue="10"/><item text="On" processorvalue="20"/></item_list>
  <item_list name="More"><item text="Noise"/><item_list name="Waves"/><item from="1" to="4" text="V "/></item_list>
  <item_list name="Steps"><item from="0" step="0.25" nb="5"/><if constant="LABEL"><item text="x"/></if></item_list>
  <mapping-table name="Curve" values="0, 0.25, 0.5, 1"/>
)XML";

const std::string kVst = R"XML(
    <param name="Volume" unit="dB" mapping-min="-60" mapping-max="6" mapping-precision="1" defaultvalmapped="-6"/>
    <param name="Wave" default_item="2"><item_list name="More"/></param>
    <block name="Osc" nbblock="NB" display_name="Osc IDX_Osc">
      <param name="Level" mapping="Exp(2)" mapping-min="0" mapping-max="1"/>
      <param name="Shape"><item_list name="Waves"/></param>
      <if constant="ON"><param name="Fine" mapping="BipolarVariableCenterInvPow(2,0.3)" mapping-min="-1" mapping-max="1"/></if>
    </block>
    <param name="Cutoff" mapping-table="Curve"/>
    <xmlfile_parameters filename="parts/more.xml"/>
)XML";

const std::string kInternal = R"XML(
    <param name="Data" datasize="8" datainitval="1 2 3"/>
    <param name="Steps"><item_list name="Steps"/></param>
    <param name="Mode"><item_list name="Modes"/></param>
)XML";

const char* const kExtremes[] = {"-1", "0", "2147483647", "-2147483648", "99999999999", "nan", "1e38", "-1e38", ""};

std::string Mutate(const std::string& text, std::mt19937& random)
{
    std::string out = text;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !out.empty(); ++e)
    {
        const std::size_t at = random() % out.size();
        switch (random() % 5)
        {
        case 0: // one character changed, often to one that matters to XML
        {
            const char special[] = "<>\"/=& \n0-";
            out[at] = random() % 2 ? special[random() % (sizeof special - 1)] : char(32 + random() % 95);
            break;
        }
        case 1: // a run deleted
            out.erase(at, 1 + random() % 24);
            break;
        case 2: // a run repeated
            out.insert(at, out.substr(at, 1 + random() % 60));
            break;
        case 3: // a quoted value replaced by an extreme one
        {
            const std::size_t quote = out.find('"', at);
            const std::size_t end = quote == std::string::npos ? quote : out.find('"', quote + 1);
            if (end != std::string::npos)
                out.replace(quote + 1, end - quote - 1, kExtremes[random() % std::size(kExtremes)]);
            break;
        }
        default: // truncated
            out.resize(at);
            break;
        }
    }
    return out;
}

TEST_F(ContentLoaderTest, DamagedDescriptionsFailCleanly)
{
    Write("shared/consts.xml", "<constants><double name=\"SHARED\" value=\"NB * 2\"/></constants>");
    Write("parts/more.xml", "<parameters><param name=\"Extra\" mapping=\"X(3)\" mapping-min=\"0\" mapping-max=\"10\"/>"
                            "<block name=\"Env\" nbblock=\"2\"><param name=\"Attack\" mapping=\"EnveloppeTime\" "
                            "mapping-min=\"0.001\" mapping-max=\"10\"/></block></parameters>");
    const std::string original = MakeDescription(kTop, kVst, kInternal);
    ASSERT_EQ(ReadText(original), 1) << ParseError();

    std::mt19937 random(20261217);
    int failed = 0;
    constexpr int kRounds = 2000;
    for (int round = 0; round < kRounds; ++round)
    {
        const std::string damaged = Mutate(original, random);
        const int result = ReadText(damaged, round % 4 != 0);
        ASSERT_TRUE(result == 1 || result == 2) << "round " << round << " gave " << result << "\n" << damaged;
        failed += result == 2;
    }
    // Most damage is detected; some (a changed display text, say) leaves a valid description.
    EXPECT_GT(failed, kRounds / 4);
}

} // namespace
} // namespace Quorvel::test
