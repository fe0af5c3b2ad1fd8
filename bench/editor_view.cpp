// The editor: building the GUI from its description (LoadGuiXml), and a host's editor request
// until the editor's first picture is on screen in a real X11 window (createView, setFrame with
// the host's run loop, attached, pumping until the window shows more than its black). Needs a
// display; starts an Xvfb of its own when $DISPLAY gives none.
#include "basictools/Resources.h"
#include "support/FakeHostFrame.h"
#include "support/TempFolder.h"
#include "support/X11TestWindow.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/DovivBaseView.h"
#include "wrapperlib/src/VST3/MessageThreadCall.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using namespace Quorvel;
using namespace Quorvel::WrapperLib;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One initialized controller over Harlowe's description and GUI for the whole program.
struct EditorFixture
{
    EditorFixture()
    {
        const std::string data = std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/";
        mFolder.WriteText("resources/Harlowe.xml", ReadText(data + "Harlowe.xml"));
        mFolder.WriteText("resources/Harlowe_gui.xml", ReadText(data + "Harlowe_gui.xml"));
        Resources::Instance()->SetResourcesFolder((mFolder.Path() / "resources").string());
        ProcessorDescriptors::Instance()->Clear();
        mController = Steinberg::owned(new BaseController(BaseController::kProductInstrumentId));
        mController->LoadDescriptionXml("Harlowe.so");
        // No host application: the controller takes the host for an unknown one.
        mController->initialize(nullptr);
    }
    ~EditorFixture()
    {
        mController->terminate();
        mController = nullptr;
    }

    test::TempFolder mFolder{"harlowe_bench_editor_"};
    Steinberg::IPtr<BaseController> mController;
};

std::unique_ptr<EditorFixture> gFixture;

EditorFixture& Fixture()
{
    if (!gFixture)
    {
        // The display first: its own exit handler then runs after the fixture's.
        test::EnsureTestDisplay();
        gFixture = std::make_unique<EditorFixture>();
        std::atexit([] { gFixture.reset(); });
    }
    return *gFixture;
}

void BM_LoadGuiXml(benchmark::State& state)
{
    BaseController& controller = *Fixture().mController;
    for (auto _ : state)
        RunOnMessageThreadAndWait([&] { benchmark::DoNotOptimize(controller.LoadGuiXml(false)); });
}
BENCHMARK(BM_LoadGuiXml)->Unit(benchmark::kMillisecond);

// From the host's request to the editor's first picture in the host's window.
void BM_CreateViewToFirstPaint(benchmark::State& state)
{
    if (!test::EnsureTestDisplay())
    {
        state.SkipWithError("no X11 display and no Xvfb");
        return;
    }
    BaseController& controller = *Fixture().mController;
    test::X11TestWindow window(1280, 800);
    for (auto _ : state)
    {
        test::FakeHostFrame frame;
        auto* view = dynamic_cast<DovivBaseView*>(controller.createView("editor"));
        if (view == nullptr)
        {
            state.SkipWithError("no view");
            return;
        }
        view->setFrame(&frame);
        view->attached(reinterpret_cast<void*>(window.GetId()), "X11EmbedWindowID");
        const bool painted = frame.PumpUntil([&] { return window.CountColours(560, 340, 64, 64, 3) >= 3; }, 5000);
        state.PauseTiming();
        if (!painted)
            state.SkipWithError("the editor did not paint within 5 s");
        view->removed();
        view->setFrame(nullptr);
        view->release();
        // The next round starts from an empty window.
        frame.Pump(50);
        state.ResumeTiming();
        if (!painted)
            return;
    }
}
BENCHMARK(BM_CreateViewToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
