// The editor's OpenGL frames on a real display (an Xvfb of its own when $DISPLAY gives none;
// skipped without either): the root view's frame pass over the 2,000 built widgets, none of them
// drawn through OpenGL (budget: under 5 ms), and the frames an idle editor makes in 2 s without
// an OpenGL background (budget: none) and, for comparison, with one at 50 frames per second.
// The figures come from the frames' own statistics, as the performance records receive them.
#include "jucequorvellib/src/DeclarativeUI/BaseView.h"
#include "jucequorvellib/src/DeclarativeUI/EditorUIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/DeclarativeUI/ViewComp.h"

#include "jucequorvellib/DeclarativeUI/view/FakeEditorBuilder.h"
#include "jucequorvellib/DeclarativeUI/viewgl/FrameSettling.h"
#include "support/MessagePump.h"
#include "support/TempFolder.h"
#include "support/X11TestWindow.h"

#include "EditorTwoThousandWidgets.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace Quorvel::JuceQuorvelLib;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using namespace std::chrono_literals;

// The 2,000-widget editor on the desktop with its OpenGL context attached and its frames'
// statistics kept.
struct GLEditor
{
    GLEditor()
    {
        const std::string file = mFolder.WriteText("gui.xml", Quorvel::bench::kTwoThousandWidgets).string();
        mRoot.SetPerformanceManager(mRecords);
        if (!mBuilder.BuildUI(mRoot, file, "", "", false))
        {
            mError = mBuilder.GetErrorText();
            return;
        }
        mBuilder.SetResolution("100%");
        mView.setSize(mRoot.getWidth(), mRoot.getHeight());
        mRoot.SetBaseView(&mView);
        mView.addToDesktop(0);
        mView.setVisible(true);
        Quorvel::test::PumpMessagesFor(50ms);
        mRoot.InitRenderContext();
        if (mRoot.GetOpenGLContext() == nullptr)
            mError = "no OpenGL context on this display";
        else if (!NextFrame())
            mError = "no frame within 5 s";
        // The idle count starts once the editor has settled: the first picture and the frames
        // the window system asks for after mapping (its exposures) are the first render, not idle
        // frames, and on a loaded machine they take a while.
        mSettled = Quorvel::test::PumpUntilFramesSettle([&] { return mRoot.GetRenderedFrameCount(); }, 500ms, 10s);
        mRecords->Drain();
    }
    ~GLEditor()
    {
        mRoot.ReleaseOpenGLContext();
        mView.removeFromDesktop();
        mRoot.SetBaseView(nullptr);
    }

    // Asks for a frame and waits for its statistics.
    bool NextFrame()
    {
        mRecords->Drain();
        mView.repaint();
        return Quorvel::test::PumpMessagesUntil([&] { return mRecords->Size() > 0; }, 5s);
    }

    const juce::ScopedJuceInitialiser_GUI mGui;
    Quorvel::test::TempFolder mFolder;
    std::shared_ptr<FrameStatisticsRing> mRecords = std::make_shared<FrameStatisticsRing>();
    ViewComp mRoot{"View Component"};
    test::FakeEditorBuilder mBuilder;
    BaseView mView{&mBuilder, &mRoot, true};
    std::string mError;
    bool mSettled = false;
};

// Background of the comparison: draws nothing, only makes the frames continuous.
class EmptyBackground : public IOpenGLBackground
{
public:
    void DrawOpenGLBackground() override {}
};

// The display, with a window of ours holding the window-manager atoms that a bare Xvfb lacks
// and JUCE looks up when it starts; false without a display.
bool EnsureDisplay()
{
    static const bool ready = [] {
        if (!Quorvel::test::EnsureTestDisplay())
            return false;
        static const Quorvel::test::X11TestWindow atoms(1, 1);
        return true;
    }();
    return ready;
}

// The editor with its first frames drawn; none, with the benchmark skipped, where the display
// or its OpenGL is missing.
std::unique_ptr<GLEditor> MakeEditorOrSkip(benchmark::State& state)
{
    if (!EnsureDisplay())
    {
        state.SkipWithError("skipped: no X11 display and no Xvfb");
        return nullptr;
    }
    auto editor = std::make_unique<GLEditor>();
    if (editor->mError.empty())
        return editor;
    state.SkipWithError(("skipped: " + editor->mError).c_str());
    return nullptr;
}

// One iteration: one frame asked for and drawn; the time is the root view's frame callback,
// the tree walk over every widget included.
void FramePassTwoThousandWidgets(benchmark::State& state)
{
    const std::unique_ptr<GLEditor> made = MakeEditorOrSkip(state);
    if (made == nullptr)
        return;
    GLEditor& editor = *made;
    double treeMs = 0.0, frameMs = 0.0, maxFrameMs = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state)
    {
        if (!editor.NextFrame())
        {
            state.SkipWithError("a frame did not come");
            break;
        }
        const FrameStatistics frame = editor.mRecords->Drain().back();
        state.SetIterationTime(frame.frameMs * 0.001);
        treeMs += frame.treeMs;
        frameMs += frame.frameMs;
        maxFrameMs = std::max(maxFrameMs, frame.frameMs);
        ++frames;
    }
    if (frames > 0)
    {
        state.counters["tree_ms"] = treeMs / static_cast<double>(frames);
        state.counters["frame_ms"] = frameMs / static_cast<double>(frames);
        state.counters["max_frame_ms"] = maxFrameMs;
    }
    state.counters["widgets"] = static_cast<double>(editor.mBuilder.GetContext()->mComponents.size());
}

BENCHMARK(FramePassTwoThousandWidgets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// The frames an untouched editor makes in 2 s, counted once it has settled (no frame for 500 ms
// after its first picture and the window system's exposures): without an OpenGL background
// (argument 0) none are due; with one (argument 1) the frame clock brings 50 a second.
void IdleFrames(benchmark::State& state)
{
    const std::unique_ptr<GLEditor> made = MakeEditorOrSkip(state);
    if (made == nullptr)
        return;
    GLEditor& editor = *made;
    EmptyBackground background;
    if (state.range(0) != 0)
        editor.mRoot.SetOpenGLBackground(&background);
    std::size_t frames = 0;
    for (auto _ : state)
    {
        editor.mRecords->Drain();
        Quorvel::test::PumpMessagesFor(2s);
        frames = editor.mRecords->Drain().size();
    }
    editor.mRoot.SetOpenGLBackground(nullptr);
    state.counters["frames_in_2s"] = static_cast<double>(frames);
    // 0 when the first frames had not stopped within 10 s: the count then holds them too.
    state.counters["settled"] = editor.mSettled ? 1.0 : 0.0;
}

BENCHMARK(IdleFrames)->ArgName("background")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
