// Expansion of a synthetic GUI description to 2,000 widget elements through nested `for` loops,
// a template call per pass and predefined styles, with a handler that counts the widgets and
// reads each one's style and title the way a creator does. Budget: under 40 ms.
#include "basictools/xml/XmlDocument.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ComponentTemplate.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;

class BenchContext : public BuildContext
{
public:
    Quorvel::Signals* FindSignals(const std::string&) override { return nullptr; }
    Quorvel::Slots* FindSlots(const std::string&) override { return nullptr; }
};

const char* kStyles = R"(<predefined-styles>
  <predefined-style title="Base" w="40" h="40" font-size="12" colour="#FF202020"/>
  <for src="s" in="Small,Large">
    <predefined-style title="Knob${s}:Base" kind="${s}"/>
  </for>
  <predefined-style title="Label:Base" h="12"/>
</predefined-styles>)";

const char* kTemplates = R"(<templates>
  <template id="knob">
    <attribute type="string" name="name"/>
    <attribute type="double" name="col" default="0"/>
    <attribute type="string" name="style" default="KnobSmall"/>
    <knob title="${name}" x="col*50" predefined-style="${style}"/>
    <label title="${name}_label" x="col*50" predefined-style="Label"/>
  </template>
  <template id="bigknob:knob" style="KnobLarge"/>
</templates>)";

const char* kComponents = R"(<components>
  <for src="row" from="1" to="100">
    <for src="c" from="0" to="9">
      <if constant="c % 2">
        <template:bigknob name="k${row}_${c}" col="c"/>
      </if>
      <if constant="1 - c % 2">
        <template:knob name="k${row}_${c}" col="c"/>
      </if>
    </for>
  </for>
</components>)";

void ExpandTwoThousandWidgets(benchmark::State& state)
{
    auto styles = Quorvel::XmlDocument::FromString(kStyles, false);
    auto templates = Quorvel::XmlDocument::FromString(kTemplates, false);
    auto components = Quorvel::XmlDocument::FromString(kComponents, false);
    std::size_t widgets = 0;
    for (auto _ : state) {
        BenchContext context;
        context.mReferenceSyntax = true;
        context.mStyles.BuildPredefinedStylesNode(context, styles->Root());
        ComponentTemplate::BuildTemplatesNode(templates->Root(), context);
        widgets = 0;
        UIBuilderUtils::PreprocessNode(components->Root(), context, {}, [&](UIBuilderUtils::XmlNode* node) {
            const auto* style = UIBuilderUtils::GetStyleOf(context, node);
            const std::string title = context.SubstituteConstants(node->first_attribute("title")->value());
            benchmark::DoNotOptimize(style);
            benchmark::DoNotOptimize(title.size());
            ++widgets;
        }, UIBuilderUtils::kNumericLoopValues);
    }
    if (widgets != 2000)
        state.SkipWithError("the description did not expand to 2,000 widgets");
    state.counters["widgets"] = static_cast<double>(widgets);
}
BENCHMARK(ExpandTwoThousandWidgets)->Unit(benchmark::kMillisecond);

} // namespace
