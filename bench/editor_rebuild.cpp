// The editor's rebuild (what the base view's rebuild timer runs): the root view's 2,000 built
// widgets go, "GuiWillRebuild" is emitted and the editor's builder builds the description again
// into the same root view and sizes it. Budget: under 500 ms.
#include "jucequorvellib/src/DeclarativeUI/BaseView.h"
#include "jucequorvellib/src/DeclarativeUI/EditorUIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/DeclarativeUI/ViewComp.h"

#include "jucequorvellib/DeclarativeUI/view/FakeEditorBuilder.h"
#include "support/TempFolder.h"

#include "EditorTwoThousandWidgets.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace {

using namespace Quorvel::JuceQuorvelLib;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;

void RebuildTwoThousandWidgets(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    Quorvel::test::TempFolder folder;
    const std::string file = folder.WriteText("gui.xml", Quorvel::bench::kTwoThousandWidgets).string();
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
