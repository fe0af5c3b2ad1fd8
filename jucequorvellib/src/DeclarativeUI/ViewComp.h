#pragma once

#include "jucequorvellib/src/DeclarativeUI/QuorvelContext.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/ViewCompFrameStatistics.h"

#include <boost/signals2/signal.hpp>

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class BaseView;

// A background the root view draws into its OpenGL context at the start of every frame.
class IOpenGLBackground
{
public:
    virtual ~IOpenGLBackground() = default;
    // Render thread, context current.
    virtual void DrawOpenGLBackground() = 0;
};

// What the root view asks the platform to show when the GUI failed to build and no error popup
// is there: title, message, and what "Reinstall" does. The default shows JUCE's asynchronous
// alert (never a modal loop) and only logs where there is no display.
struct BuildErrorAlert
{
    std::string title;
    std::string message;
    std::function<void()> reinstall;
};
using BuildErrorAlertPresenter = std::function<void(BuildErrorAlert alert)>;
// Makes the GUI's own message popup show a build error: the error kind, `error.message`, "Ok" and
// "Reinstall" (which runs `error.reinstall`). The popup's class belongs to the dialogs layer above
// the builder, which supplies this; it answers false for a component that is no message popup.
using BuildErrorPopupSetUp = std::function<bool(SmartComponent& popup, const BuildErrorAlert& error)>;

// The root of the built editor: the smart component the builder fills, the drag-and-drop
// container of the whole editor and the OpenGL renderer of the whole tree. It owns the editor's
// one OpenGL context (attached to the base view holding it) and the render context of the tree.
//
// Threads: everything runs on the message thread except the renderer callbacks. The render
// thread reads the component tree only while it holds the message-manager lock: JUCE takes that
// lock (abortably) for the frames that paint components, so the frame clock asks for such frames
// (a one-pixel repaint of the base view) and a frame without the lock draws no tree and asks for a
// locked one instead. Flags and times that both threads touch are atomics.
class ViewComp : public SmartComponent,
                 public juce::DragAndDropContainer,
                 public juce::OpenGLRenderer,
                 private juce::AsyncUpdater
{
public:
    static constexpr juce::uint32 kBackgroundColour = 0xEE2A2A2A;
    static constexpr int kDefaultFrameRate = 50;
    static constexpr std::size_t kImageCacheBytes = 67108864;
    static constexpr int kSpaceBelowMargin = 22;
    static constexpr int kContextStartTimeoutMs = 3000;
    static constexpr const char* kErrorPrefix = "Error on GUI loading: ";
    static constexpr const char* kErrorPopupName = "MessagePopup";
    static constexpr const char* kErrorPopupTitle = "Error";
    static constexpr const char* kAlertTitle = "Error while loading the plugin interface";
    static constexpr const char* kAlertMessage =
        "Something went wrong, we strongly recommend you to reinstall the product.";

    explicit ViewComp(const std::string& name);
    ~ViewComp() override;

    // Places the root into the base view (topmost child at the origin) and shows a build error.
    void SetBaseView(BaseView* view);
    BaseView* GetAttachedBaseView() const { return mBaseView; }

    // Creates the OpenGL context on the base view (an earlier one is released first); a context
    // that cannot be made current, or of version 1, is dropped and the tree is painted without it.
    void InitRenderContext() override;
    void ReleaseOpenGLContext();
    void ApplyPixelFormat();
    // Frames per second; 0 stops the frame clock (no frames unless something asks for one).
    void SetFrameRate(int framesPerSecond);
    int GetFrameRate() const { return mFrameRate.load(); }
    // 1000 / rate in whole milliseconds; 0 for a rate of 0 (no frame clock).
    static int FramePeriodMs(int framesPerSecond);
    // Whether a context of that version string is kept: its first character above "1" (version
    // 1 and an empty string draw the tree without OpenGL).
    static bool KeepsOpenGLVersion(const std::string& version);
    int GetFramePeriodMs() const { return FramePeriodMs(mFrameRate.load()); }
    void SetMultisampling(bool on) { mMultisampling = on; }
    bool IsMultisampling() const { return mMultisampling; }
    // Not owned; frames run continuously while one is set.
    void SetOpenGLBackground(IOpenGLBackground* background);

    juce::OpenGLContext* GetOpenGLContext() const { return mOpenGLContext.get(); }
    QuorvelContext& GetTreeRenderContext() { return *mTreeContext; }
    bool IsTreeRenderingOn() const { return mTreeRenderingOn.load(); }
    bool IsFrameRendered() const { return mFrameRendered.load(); }
    std::uint64_t GetRenderedFrameCount() const { return mRenderedFrames.load(); }
    float GetAnimationTime() const { return mAnimationTime.load(); }
    bool IsFrameClockRunning() const;

    boost::signals2::signal<void()>& GetGuiWillRebuildSignal() { return mGuiWillRebuild; }
    void SetDebugRepaint(bool on) { mDebugRepaint = on; }
    void SetResizingMark(bool on) { mResizingMark = on; }
    bool GetResizingMark() const { return mResizingMark; }
    // The last height asked of SetSize (the description's height); INT_MAX before any.
    int GetRequestedHeight() const { return mRequestedHeight; }
    void SetRequestedHeight(int height) { mRequestedHeight = height; }
    float GetInitialWidth() const { return mInitialWidth; }
    void SetBuildErrorAlertPresenter(BuildErrorAlertPresenter presenter) { mAlertPresenter = std::move(presenter); }
    void SetBuildErrorPopupSetUp(BuildErrorPopupSetUp setUp) { mPopupSetUp = std::move(setUp); }
    // The popup that shows the build error, when the GUI had one; none otherwise.
    SmartComponent* GetErrorPopup() const { return mErrorPopup.getComponent(); }
    // Receives every frame's statistics on the render thread from the next InitRenderContext on
    // (none stops them); kept alive while the root view lives.
    void SetPerformanceManager(std::shared_ptr<IFrameStatisticsReceiver> manager) { mPerformanceManager = std::move(manager); }
    const std::shared_ptr<IFrameStatisticsReceiver>& GetPerformanceManager() const { return mPerformanceManager; }
    // Opens the URL in the default browser (xdg-open); only web addresses are opened.
    static bool OpenReinstallUrl(const std::string& url);

    // ---- SmartComponent ----------------------------------------------------------------------
    void PaintDebugOverlay(juce::Graphics& g) override;
    void UpdateLayout() override;
    void RefreshChildren() override;
    void SetSize(int width, int height) override;
    std::int32_t GetSpaceBelowOnScreen() const override;
    virtual void LayoutBaseView();

    // ---- The renderer (render thread) --------------------------------------------------------
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void renderOpenGLBackground();
    void openGLContextClosing() override;
    bool isReadyToRender() const;

private:
    class FrameClock;
    // True when the error went to the GUI's own popup; false when the platform alert shows it.
    bool ShowBuildError(const std::string& error);
    void ReportFrame(std::int64_t startUs, std::int64_t treeStartUs, std::int64_t endUs, bool treeDrawn);
    void StartOrStopFrameClock();
    void RequestLockedFrame();
    void handleAsyncUpdate() override;
    void RestartFrameClock();

    std::unique_ptr<juce::OpenGLContext> mOpenGLContext;
    std::atomic<bool> mTreeRenderingOn{true};
    bool mMultisampling = false;
    std::atomic<int> mFrameRate{kDefaultFrameRate};
    std::atomic<bool> mFrameRendered{false};
    std::atomic<std::uint64_t> mRenderedFrames{0};
    std::atomic<IOpenGLBackground*> mBackground{nullptr};
    std::atomic<std::int64_t> mLastFrameTimeUs{0};
    std::atomic<float> mAnimationTime{0.0f};
    BaseView* mBaseView = nullptr;
    bool mLayoutInProgress = false;
    float mInitialWidth = 0.0f;
    int mRequestedHeight = INT_MAX;
    bool mResizingMark = false;
    std::atomic<bool> mDebugRepaint{false};
    boost::signals2::signal<void()> mGuiWillRebuild;
    std::unique_ptr<QuorvelContext> mTreeContext;
    std::unique_ptr<FrameClock> mFrameClock;
    BuildErrorAlertPresenter mAlertPresenter;
    BuildErrorPopupSetUp mPopupSetUp;
    // A rebuild deletes the popup with the rest of the tree.
    juce::Component::SafePointer<SmartComponent> mErrorPopup;
    std::shared_ptr<IFrameStatisticsReceiver> mPerformanceManager;
    // What the render thread reports to: set while no context is attached, so never while a
    // frame runs.
    std::atomic<IFrameStatisticsReceiver*> mFrameReceiver{nullptr};
    // Render thread only: the frames reported since the context came up and the last one's end.
    std::uint64_t mReportedFrames = 0;
    std::int64_t mLastReportedEndUs = 0;
    juce::Random mDebugRandom;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
