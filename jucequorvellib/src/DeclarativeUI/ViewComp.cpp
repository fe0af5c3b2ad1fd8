#include "jucequorvellib/src/DeclarativeUI/ViewComp.h"

#include "basictools/CLog.h"
#include "jucequorvellib/src/DeclarativeUI/BaseView.h"
#include "jucequorvellib/src/DeclarativeUI/EditorUIBuilder.h"
#include "jucequorvellib/src/graphics/OpenGLWindowEvents.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

void ShowAlertAsync(BuildErrorAlert alert)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        CLog::Instance()->Log("gui", CLog::kError, alert.title, ": ", alert.message);
        return;
    }
    auto options = juce::MessageBoxOptions()
                       .withIconType(juce::MessageBoxIconType::InfoIcon)
                       .withTitle(alert.title)
                       .withMessage(alert.message)
                       .withButton("Reinstall")
                       .withButton("Cancel");
    juce::AlertWindow::showAsync(options, [reinstall = std::move(alert.reinstall)](int result) {
        // The first button answers 1.
        if (result == 1 && reinstall)
            reinstall();
    });
}

} // namespace

// The frame clock: at the frame period it asks for a frame that walks the tree under the
// message-manager lock. It runs only while frames are continuous (an OpenGL background is set)
// and the rate is above 0.
class ViewComp::FrameClock : public juce::Timer
{
public:
    explicit FrameClock(ViewComp& owner) : mOwner(owner) {}
    ~FrameClock() override { stopTimer(); }
    void timerCallback() override { mOwner.handleAsyncUpdate(); }

private:
    ViewComp& mOwner;
};

ViewComp::ViewComp(const std::string& name)
    : SmartComponent(name)
    , mTreeContext(std::make_unique<QuorvelContext>())
    , mFrameClock(std::make_unique<FrameClock>(*this))
    , mAlertPresenter(ShowAlertAsync)
{
    RegisterSignal("GuiWillRebuild", e_void_void, &mGuiWillRebuild);
    RegisterSlot<void(int)>("SetOpenGLRendering", e_void_int, [this](int off) {
        mTreeRenderingOn = off == 0;
        if (mOpenGLContext != nullptr && mOpenGLContext->isAttached())
            mOpenGLContext->triggerRepaint();
    });
    mTreeContext->mRootComponent = this;
    SetRenderContext(mTreeContext.get());
    const juce::Colour background(kBackgroundColour);
    if (GetBackground().GetColour() != background)
    {
        GetBackground().SetColour(background);
        repaint();
    }
    setOpaque(true);
}

ViewComp::~ViewComp()
{
    mFrameClock->stopTimer();
    ReleaseOpenGLContext();
    cancelPendingUpdate();
    DeleteAllChildren();
    SetRenderContext(nullptr);
    mTreeContext.reset();
}

int ViewComp::FramePeriodMs(int framesPerSecond)
{
    return framesPerSecond > 0 ? 1000 / framesPerSecond : 0;
}

bool ViewComp::KeepsOpenGLVersion(const std::string& version) { return !version.empty() && version.front() > '1'; }

bool ViewComp::IsFrameClockRunning() const { return mFrameClock->isTimerRunning(); }

void ViewComp::SetBaseView(BaseView* view)
{
    mBaseView = view;
    if (view == nullptr)
        return;
    setVisible(true);
    if (getParentComponent() != view)
        view->addChildComponent(this);
    else
        toFront(false);
    setBounds(0, 0, getWidth(), getHeight());
    mErrorPopup = nullptr;
    EditorUIBuilder* builder = view->GetBuilder();
    const std::string error = builder != nullptr ? builder->GetErrorText() : std::string();
    if (error.empty())
    {
        view->SetBuildSucceeded(true);
        return;
    }
    // The GUI's own popup tells the user when it was built; otherwise the platform alert does and
    // the base view paints its error screen behind it.
    view->SetBuildSucceeded(ShowBuildError(error));
}

bool ViewComp::ShowBuildError(const std::string& error)
{
    CLog::Instance()->Log("gui", CLog::kError, kErrorPrefix, error);
    BaseView* view = mBaseView;
    EditorUIBuilder* builder = view != nullptr ? view->GetBuilder() : nullptr;
    const std::string url = builder != nullptr ? builder->GetReinstallUrl() : std::string();
    auto reinstall = [url] {
        if (!url.empty())
            OpenReinstallUrl(url);
    };
    SmartComponent* popup = mPopupSetUp ? FindChild(kErrorPopupName, true) : nullptr;
    if (popup != nullptr && mPopupSetUp(*popup, {kErrorPopupTitle, kErrorPrefix + error, reinstall}))
    {
        mErrorPopup = popup;
        popup->OpenComponent();
        return true;
    }
    if (mAlertPresenter)
        mAlertPresenter({kAlertTitle, kAlertMessage, reinstall});
    return false;
}

bool ViewComp::OpenReinstallUrl(const std::string& url)
{
    // The address comes from a file of the installation: only a web page is opened, never a
    // local file or another scheme.
    const juce::URL parsed(url);
    const juce::String scheme = parsed.getScheme().toLowerCase();
    if (scheme != "https" && scheme != "http")
    {
        CLog::Instance()->Log("gui", CLog::kError, "Reinstall address refused: ", url);
        return false;
    }
    return parsed.launchInDefaultBrowser();
}

void ViewComp::InitRenderContext()
{
    if (mBaseView == nullptr)
        return;
    ReleaseOpenGLContext();
    mOpenGLContext = std::make_unique<juce::OpenGLContext>();
    mFrameReceiver = mPerformanceManager.get();
    mOpenGLContext->setContinuousRepainting(false);
    mOpenGLContext->setImageCacheSize(kImageCacheBytes);
    mOpenGLContext->setRenderer(this);
    ApplyPixelFormat();
    mOpenGLContext->attachTo(*mBaseView);
    SetFrameRate(mFrameRate.load());
    mTreeContext->mOpenGLContext = mOpenGLContext.get();
    if (SmartComponent* popup = mErrorPopup.getComponent())
        popup->UpdateLayout();
    mTreeContext->mRootComponent = this;

    // The version is read on the render thread, where the context is current. A context that
    // never comes up (no display, no GLX) must not hang the editor: the wait is bounded.
    struct VersionProbe
    {
        juce::WaitableEvent done;
        std::string version;
    };
    auto probe = std::make_shared<VersionProbe>();
    if (mOpenGLContext->isAttached())
        mOpenGLContext->executeOnGLThread(
            [probe](juce::OpenGLContext&) {
                if (const auto* text = reinterpret_cast<const char*>(juce::gl::glGetString(juce::gl::GL_VERSION)))
                    probe->version = text;
                probe->done.signal();
            },
            false);
    const bool current = mOpenGLContext->isAttached() && probe->done.wait(kContextStartTimeoutMs);
    const std::string version = current ? probe->version : std::string();
    if (!current || version.empty())
    {
        CLog::Instance()->Log("gui", CLog::kWarning, "glGetString returned nullptr");
        ReleaseOpenGLContext();
        return;
    }
    mBaseView->SetOpenGLVersion(version);
    StartOrStopFrameClock();
    if (KeepsOpenGLVersion(version))
    {
        mTreeContext->UpdateOffscreenImage();
        // The exposures of the windows just mapped sit in the display's queue since the context's
        // start-up read them: handled now, their frame belongs to the editor's start instead of
        // coming whenever the idle editor's connection next wakes.
        if (auto* peer = mBaseView->getPeer())
            WakeWindowEventLoop(reinterpret_cast<unsigned long>(peer->getNativeHandle()));
    }
    else
        ReleaseOpenGLContext();
    CLog::Instance()->Log("gui", CLog::kNotice, "Found OpenGl version : ", version.front() - '0');
}

void ViewComp::ReleaseOpenGLContext()
{
    mFrameClock->stopTimer();
    if (mOpenGLContext != nullptr)
    {
        // Detaching stops the render thread's work on the context before it goes.
        mOpenGLContext->detach();
        mOpenGLContext.reset();
    }
    if (mTreeContext != nullptr)
        mTreeContext->mOpenGLContext = nullptr;
}

void ViewComp::ApplyPixelFormat()
{
    if (mOpenGLContext == nullptr)
        return;
    const bool attached = mOpenGLContext->isAttached();
    if (attached)
        mOpenGLContext->detach();
    juce::OpenGLPixelFormat format(8, 8, 16, 1);
    format.multisamplingLevel = mMultisampling ? 4 : 0;
    mOpenGLContext->setPixelFormat(format);
    mOpenGLContext->setMultisamplingEnabled(mMultisampling);
    if (attached && mBaseView != nullptr)
    {
        mOpenGLContext->attachTo(*mBaseView);
        SetFrameRate(mFrameRate.load());
    }
}

void ViewComp::SetFrameRate(int framesPerSecond)
{
    mFrameRate = std::max(framesPerSecond, 0);
    StartOrStopFrameClock();
}

void ViewComp::SetOpenGLBackground(IOpenGLBackground* background)
{
    mBackground = background;
    StartOrStopFrameClock();
}

void ViewComp::StartOrStopFrameClock()
{
    const int period = GetFramePeriodMs();
    const bool continuous = mBackground.load() != nullptr && mOpenGLContext != nullptr && mOpenGLContext->isAttached();
    // A rate of 0 stops the frames rather than spinning at the timer's smallest period.
    if (continuous && period > 0)
        mFrameClock->startTimer(period);
    else
        mFrameClock->stopTimer();
}

void ViewComp::RequestLockedFrame()
{
    // Render thread: the message thread answers with a repaint that makes JUCE lock it.
    triggerAsyncUpdate();
}

void ViewComp::handleAsyncUpdate()
{
    // A one-pixel repaint of the context's component: JUCE's next frame paints it under the
    // message-manager lock, and the tree is walked inside that lock.
    if (mBaseView != nullptr && mOpenGLContext != nullptr && mOpenGLContext->isAttached())
        mBaseView->repaint(0, 0, 1, 1);
}

bool ViewComp::isReadyToRender() const { return mBaseView == nullptr || mBaseView->IsReadyToRender(); }

void ViewComp::renderOpenGLBackground()
{
    IOpenGLBackground* background = mBackground.load();
    if (background != nullptr && !IsSnapshotMode())
        background->DrawOpenGLBackground();
}

void ViewComp::renderOpenGL()
{
    using namespace juce::gl;
    if (!isReadyToRender())
        return;
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || !messageManager->currentThreadHasLockedMessageManager())
    {
        // The message thread may be changing the tree: this frame draws none of it.
        RequestLockedFrame();
        return;
    }
    const std::int64_t frameStart = NowUs();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    renderOpenGLBackground();
    if (!mTreeRenderingOn.load() || mTreeContext == nullptr || !isVisible() || IsSnapshotMode())
    {
        ReportFrame(frameStart, 0, NowUs(), false);
        return;
    }
    QuorvelContext& context = *mTreeContext;

    const std::int64_t now = NowUs();
    const std::int64_t last = mLastFrameTimeUs.exchange(now);
    if (last != 0 && now > last)
        mAnimationTime = mAnimationTime.load() + static_cast<float>(now - last) * 0.000001f;
    context.mTransform = juce::AffineTransform();
    const float renderScale = mOpenGLContext != nullptr ? static_cast<float>(mOpenGLContext->getRenderingScale()) : 0.f;
    if (renderScale > 0.f && renderScale != context.GetScale())
        context.SetScale(renderScale);
    float maxScale = 1.f;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        maxScale = std::max(maxScale, static_cast<float>(display.scale));
    if (maxScale != context.mDesktopScale)
        context.mDesktopScale = maxScale;

    glClear(GL_DEPTH_BUFFER_BIT);
    const float scale = context.GetScale();
    const juce::Rectangle<float> bounds = getBounds().toFloat() * scale;
    const int x = static_cast<int>(std::floor(bounds.getX())), y = static_cast<int>(std::floor(bounds.getY()));
    const int right = static_cast<int>(std::ceil(bounds.getRight()));
    const int bottom = static_cast<int>(std::ceil(bounds.getBottom()));
    context.PushClipAndViewport({x, y}, {right - x, bottom - y});
    glEnable(GL_SCISSOR_TEST);
    context.RestoreScissorAndViewport();
    RenderWithinParentContext({0, 0});
    context.RestoreScissorAndViewport();
    context.PopClipAndViewport();
    glDisable(GL_SCISSOR_TEST);

    ++mRenderedFrames;
    mFrameRendered = true;
    ReportFrame(frameStart, now, NowUs(), true);
}

void ViewComp::ReportFrame(std::int64_t startUs, std::int64_t treeStartUs, std::int64_t endUs, bool treeDrawn)
{
    const std::int64_t previousEnd = mLastReportedEndUs;
    mLastReportedEndUs = endUs;
    ++mReportedFrames;
    IFrameStatisticsReceiver* receiver = mFrameReceiver.load(std::memory_order_relaxed);
    if (receiver == nullptr)
        return;
    FrameStatistics statistics;
    statistics.frame = mReportedFrames;
    statistics.end = Clock::time_point(std::chrono::microseconds(endUs));
    statistics.intervalMs = previousEnd != 0 ? static_cast<double>(endUs - previousEnd) * 0.001 : 0.0;
    statistics.frameMs = static_cast<double>(endUs - startUs) * 0.001;
    // A tree walk shorter than the clock's microsecond still painted: it counts as one.
    if (treeDrawn)
        statistics.treeMs = static_cast<double>(std::max<std::int64_t>(endUs - treeStartUs, 1)) * 0.001;
    receiver->RecordFrameStatistics(statistics);
}

void ViewComp::newOpenGLContextCreated()
{
    mReportedFrames = 0;
    mLastReportedEndUs = 0;
    OpenGLContextCreated();
}

void ViewComp::openGLContextClosing()
{
    OpenGLContextClosing();
    if (mTreeContext != nullptr)
        mTreeContext->DeleteShaderPrograms();
    mFrameRendered = false;
}

void ViewComp::SetSize(int width, int height)
{
    mRequestedHeight = height;
    const int used = std::min(height, GetSpaceBelowOnScreen());
    if (mLayoutInProgress)
    {
        setBounds(getX(), getY(), width, used);
        return;
    }
    mLayoutInProgress = true;
    setBounds(getX(), getY(), width, used);
    LayoutBaseView();
    mLayoutInProgress = false;
    RestartFrameClock();
}

void ViewComp::RestartFrameClock() { mLastFrameTimeUs = NowUs(); }

std::int32_t ViewComp::GetSpaceBelowOnScreen() const
{
    const std::int32_t space = SmartComponent::GetSpaceBelowOnScreen();
    return space == INT_MAX ? space : space - kSpaceBelowMargin;
}

void ViewComp::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    if (mInitialWidth == 0.0f)
        mInitialWidth = static_cast<float>(getWidth());
    mTreeContext->UpdateOffscreenImage();
    if (!mLayoutInProgress)
        LayoutBaseView();
}

void ViewComp::LayoutBaseView()
{
    if (mBaseView != nullptr)
        mBaseView->setBounds(0, 0, getWidth(), getHeight());
}

void ViewComp::RefreshChildren()
{
    SmartComponent::RefreshChildren();
    if (getWidth() > 0 && getHeight() > 0)
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        if (!displays.displays.isEmpty())
            if (const auto* display = displays.getDisplayForPoint(localPointToGlobal(getLocalBounds().getCentre())))
                if (display->scale > 0.0)
                    mTreeContext->SetScale(static_cast<float>(display->scale));
    }
    mTreeContext->UpdateOffscreenImage();
}

void ViewComp::PaintDebugOverlay(juce::Graphics& g)
{
    SmartComponent::PaintDebugOverlay(g);
    if (!mDebugRepaint.load())
        return;
    g.setColour(juce::Colour::fromHSV(mDebugRandom.nextFloat(), 0.7f, 0.7f, 64.0f / 255.0f));
    g.fillRect(g.getClipBounds());
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
