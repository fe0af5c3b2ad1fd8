// The editor's rebuild (what the base view's rebuild timer runs): the root view's 2,000 built
// widgets go, "GuiWillRebuild" is emitted and the editor's builder builds the description again
// into the same root view and sizes it. Budget: under 500 ms.
#include "jucequorvellib/src/DeclarativeUI/BaseView.h"
#include "jucequorvellib/src/DeclarativeUI/EditorUIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/DeclarativeUI/ViewComp.h"

#include "jucequorvellib/DeclarativeUI/view/FakeEditorBuilder.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace {

using namespace Quorvel::JuceQuorvelLib;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;

// 100 panels of 19 labelled cells each: 2,000 widgets with styles, text and nested loops.
const char* kDescription = R"(<rootnode syntax_version="2">
<resolutions><resolution name="100%" w="1200" h="760"/></resolutions>
<predefined-styles>
  <predefined-style title="Cell" w="10" h="10" bg-color="#FF303438" border-color="#FF505860"/>
</predefined-styles>
<components>
  <for src="row" from="0" to="9">
    <for src="col" from="0" to="9">
      <smartcomponent title="panel${row}_${col}" x="col*120" y="row*76" w="118" h="74" bg-color="#FF202226">
        <for src="cell" from="0" to="18">
          <label title="cell${row}_${col}_${cell}" x="cell*6" y="20" predefined-style="Cell" text="${cell}"/>
        </for>
      </smartcomponent>
    </for>
  </for>
</components>
</rootnode>)";

void RebuildTwoThousandWidgets(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    Quorvel::test::TempFolder folder;
    const std::string file = folder.WriteText("gui.xml", kDescription).string();
    ViewComp root("View Component");
    test::FakeEditorBuilder builder;
    BaseView view(&builder, &root, true);
    root.SetBaseView(&view);
    if (!builder.BuildUI(root, file, "", "", false))
        state.SkipWithError(builder.GetErrorText().c_str());
    std::size_t components = 0;
    for (auto _ : state) {
        root.GetGuiWillRebuildSignal()();
        root.DeleteAllChildren();
        if (!builder.BuildUI(root, file, "", "", false))
            state.SkipWithError(builder.GetErrorText().c_str());
        builder.SetResolution("100%");
        components = builder.GetContext()->mComponents.size();
    }
    state.counters["components"] = static_cast<double>(components);
    root.SetBaseView(nullptr);
}

BENCHMARK(RebuildTwoThousandWidgets)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
