// BuildUI of a synthetic description of 2,000 widgets (predefined styles, a template per widget
// pair, nested loops) with 200 connections, into a fresh root each time: the whole build, from
// reading the file to the end-of-build phases. Budget: under 300 ms on one core.
#include "jucequorvellib/src/DeclarativeUI/GuiBuild.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include "jucequorvellib/DeclarativeUI/core/LanguageFixture.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace {

using namespace Quorvel::JuceQuorvelLib;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;

const char* kDescription = R"(<rootnode syntax_version="2">
<predefined-styles>
  <predefined-style title="Base" w="8" h="8" bg-color="#FF202020"/>
  <predefined-style title="Cell:Base" border-color="#FF404040"/>
  <predefined-style title="Caption:Base" h="4"/>
</predefined-styles>
<templates>
  <template id="pair">
    <attribute type="string" name="name"/>
    <attribute type="double" name="col" default="0"/>
    <smartcomponent title="${name}" x="col*10" y="PYE" predefined-style="Cell"/>
    <label title="${name}_caption" x="PXB" y="PYE" predefined-style="Caption"/>
  </template>
</templates>
<components>
  <for src="row" from="1" to="100">
    <smartcomponent title="row${row}" x="0" y="row*2" w="100" h="20">
      <for src="c" from="0" to="9">
        <template:pair name="w${row}_${c}" col="c"/>
      </for>
    </smartcomponent>
  </for>
</components>
<actions>
  <for src="row" from="1" to="100">
    <connect signal="MouseDownVoid" src="w${row}_0" slot="OpenComponentVoid" dest="w${row}_1"/>
    <connect signal="MouseDownVoid" src="w${row}_2" slot="OpenComponentVoid" dest="w${row}_3_caption"/>
  </for>
</actions>
</rootnode>)";

void BuildTwoThousandWidgets(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    Quorvel::test::TempFolder folder;
    const std::string file = folder.WriteText("gui.xml", kDescription).string();
    test::FakeBuilder hooks;
    std::size_t components = 0;
    for (auto _ : state) {
        SmartComponent root("View Component");
        root.setSize(1000, 1000);
        GuiBuild build(hooks, root, 0);
        build.SetFolders(folder.Path().string() + "/", {});
        if (!build.BuildUI(file, "", "", false, nullptr))
            state.SkipWithError(build.GetLastError().c_str());
        components = build.GetContext().mComponents.size();
        state.PauseTiming();
        // The tree goes with the root; its destruction is not part of the build.
        root.DeleteAllChildren();
        state.ResumeTiming();
    }
    state.counters["components"] = static_cast<double>(components);
}

BENCHMARK(BuildTwoThousandWidgets)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
