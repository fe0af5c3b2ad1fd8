#include "wrapperlib/src/VST3/DovivBaseView.h"
#include "wrapperlib/src/VST3/UndoShortcuts.h"

#include "basictools/CLog.h"
#include "basictools/PathUtils.h"
#include "jucequorvellib/src/DeclarativeUI/BaseView.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuilderUtilities.h"
#include "wrapperlib/src/GUI/DovivUIBuilder.h"
#include "wrapperlib/src/GUI/view/ComputerKeyboard.h"
#include "wrapperlib/src/GUI/view/DovivViewComp.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/HostRunLoop.h"
#include "wrapperlib/src/VST3/MessageThreadCall.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <exception>
#include <sys/stat.h>

namespace Quorvel::WrapperLib {

namespace {

constexpr const char* kPlatformType = "X11EmbedWindowID";
constexpr int kHostReaper = 21;

// JUCE work of an IPlugView call; an exception is logged and never reaches the host.
template <class Fn>
void OnMessageThread(const char* what, Fn&& fn)
{
    try
    {
        RunOnMessageThreadAndWait(std::function<void()>(std::forward<Fn>(fn)));
    }
    catch (const std::exception& e)
    {
        CLog::Instance()->Log("gui", CLog::kError, "[DovivBaseView] ", what, " failed: ", e.what());
    }
    catch (...)
    {
        CLog::Instance()->Log("gui", CLog::kError, "[DovivBaseView] ", what, " failed: unknown exception");
    }
}

bool FileExists(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// The JUCE component the host's window holds: the declarative builder's base view. It passes the
// key, focus and layout callbacks to the view, runs the view timer and rebuilds through it.
class DovivBaseView::ViewComponent : public JuceQuorvelLib::DeclarativeUI::BaseView, private juce::Timer
{
public:
    ViewComponent(DovivBaseView& owner, DovivUIBuilder* builder, DovivViewComp* root, bool guiLoaded)
        : BaseView(builder, root, guiLoaded)
        , mOwner(owner)
    {
        setName("DovivBaseView");
        setOpaque(true);
        setWantsKeyboardFocus(true);
        startTimer(kViewTimerMs);
    }
    ~ViewComponent() override { stopTimer(); }

    bool keyPressed(const juce::KeyPress& key) override { return mOwner.keyPressed(key); }
    bool keyStateChanged(bool isKeyDown) override { return mOwner.mKeyboard->OnKeyStateChanged(isKeyDown); }
    void focusLost(FocusChangeType) override { mOwner.mKeyboard->ReleaseAll(); }
    void focusOfChildComponentChanged(FocusChangeType) override { mOwner.mKeyboard->ReleaseAll(); }
    void resized() override
    {
        BaseView::resized();
        mOwner.UpdateLayout();
    }
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::black);
        BaseView::paint(g);
    }
    void Rebuild() override { mOwner.RebuildGui(); }

private:
    void timerCallback() override { mOwner.PollHostWindow(); }

    DovivBaseView& mOwner;
};

DovivBaseView::DovivBaseView(BaseController* controller, Steinberg::ViewRect viewRect, DovivUIBuilder* builder,
                             DovivViewComp* root, bool guiLoaded)
    : EditorView(controller, &viewRect)
    , mOwner(controller)
    , mGuiLoaded(guiLoaded)
    , mBuilder(builder)
    , mRoot(root)
{
    CLog::Instance()->Log("gui", CLog::kDebug, "CTOR BaseView");
    mComponent = std::make_unique<ViewComponent>(*this, builder, root, guiLoaded);
    mComponent->setSize(viewRect.getWidth(), viewRect.getHeight());
    if (mRoot != nullptr)
        mRoot->SetBaseView(mComponent.get());
    const bool standalone = IsStandalone();
    // The product is an instrument (category 7 of the registry), so its notes are played.
    mKeyboard = std::make_unique<ComputerKeyboard>(static_cast<IParamManager*>(controller), standalone, true);
}

DovivBaseView::~DovivBaseView()
{
    DetachRunLoop();
    OnMessageThread("destruction", [this] {
        if (mRoot != nullptr)
        {
            if (mRoot->GetBaseView() == this)
                mRoot->AttachToView(nullptr);
            mRoot->ReleaseOpenGLContext();
            mRoot->SetBaseView(nullptr);
            mComponent->removeChildComponent(mRoot);
        }
        mKeyboard.reset();
        if (mComponent->isOnDesktop())
            mComponent->removeFromDesktop();
        mComponent.reset();
    });
    // The controller learns of the view's end while the view is still whole; the SDK's part
    // then finds nothing more to do.
    if (controller != nullptr)
    {
        Steinberg::Vst::EditController* owner = controller;
        controller = nullptr;
        owner->editorDestroyed(this);
        owner->release();
    }
}

bool DovivBaseView::IsStandalone() const
{
    return mOwner != nullptr && mOwner->GetHostName() == kStandaloneHostName;
}

int DovivBaseView::GetHostApplication() const
{
    return mOwner != nullptr ? static_cast<int>(mOwner->GetHostCode()) : 0;
}

juce::Component& DovivBaseView::GetViewComponent() { return *mComponent; }

bool DovivBaseView::IsNksHost() const { return mOwner != nullptr && mOwner->IsNksHost(); }

Steinberg::tresult PLUGIN_API DovivBaseView::isPlatformTypeSupported(Steinberg::FIDString type)
{
    return type != nullptr && std::strcmp(type, kPlatformType) == 0 ? Steinberg::kResultTrue
                                                                    : Steinberg::kResultFalse;
}

void DovivBaseView::AttachRunLoop()
{
    if (mRunLoop != nullptr)
        return;
    if (Steinberg::Linux::IRunLoop* loop = HostRunLoop::FindRunLoop(plugFrame))
        mRunLoop = std::make_unique<HostRunLoop>(loop);
}

void DovivBaseView::DetachRunLoop() { mRunLoop.reset(); }

Steinberg::tresult PLUGIN_API DovivBaseView::setFrame(Steinberg::IPlugFrame* frame)
{
    if (frame != plugFrame)
        DetachRunLoop();
    plugFrame = frame;
    AttachRunLoop();
    OnMessageThread("setFrame", [this] {
        if (mRoot == nullptr)
            return;
        mComponent->setBounds(mComponent->getX(), mComponent->getY(), mRoot->getWidth(), mRoot->getHeight());
        mRoot->resized();
    });
    return Steinberg::kResultTrue;
}

Steinberg::tresult PLUGIN_API DovivBaseView::attached(void* parent, Steinberg::FIDString type)
{
    if (parent == nullptr)
    {
        CLog::Instance()->Log("gui", CLog::kError, "DovivBaseView::attached called with a null parent.");
        return Steinberg::kResultFalse;
    }
    if (isPlatformTypeSupported(type) != Steinberg::kResultTrue)
    {
        CLog::Instance()->Log("gui", CLog::kError, "DovivBaseView::attached called with unsupported type ",
                              type != nullptr ? type : "(null)");
        return Steinberg::kResultFalse;
    }
    CLog::Instance()->Log("gui", CLog::kNotice, "In : DovivBaseView::attached");
    AttachRunLoop();
    bool ok = false;
    OnMessageThread("attached", [&] {
        if (mComponent->isOnDesktop())
            mComponent->removeFromDesktop();
        mPlatformType = type;
        mComponent->setOpaque(true);
        mComponent->setVisible(false);
        // JUCE embeds its own window into the host's X11 window.
        mComponent->addToDesktop(0, parent);
        mNativeParent = parent;
        systemWindow = parent;
        attachedToParent();
        mComponent->setVisible(true);
        if (mRoot != nullptr)
        {
            mRoot->SetupRendering();
            if (mRoot->getParentComponent() != mComponent.get())
                mRoot->SetBaseView(mComponent.get());
            mRoot->setVisible(true);
            rect = Steinberg::ViewRect(0, 0, mComponent->getWidth(), mComponent->getHeight());
            mRoot->SetOptimizeOnNextUpdate(true);
            // The context serves OpenGL widgets only: a tree without any is painted in software
            // (JUCE's OpenGL child window would stand between the host and the editor for nothing).
            if (mRoot->NeedsOpenGLRendering())
                mRoot->InitRenderContext();
        }
        ok = true;
    });
    CLog::Instance()->Log("gui", CLog::kNotice, "Out : DovivBaseView::attached");
    if (ok && IsStandalone())
        OnMessageThread("host size", [this] { UpdateHostSize(true); });
    return ok ? Steinberg::kResultOk : Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API DovivBaseView::removed()
{
    OnMessageThread("removed", [this] {
        if (mRoot != nullptr)
        {
            mRoot->ReleaseOpenGLContext();
            mRoot->setVisible(false);
        }
        if (mComponent->isOnDesktop())
            mComponent->removeFromDesktop();
        mComponent->setVisible(false);
    });
    mNativeParent = nullptr;
    systemWindow = nullptr;
    removedFromParent();
    DetachRunLoop();
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API DovivBaseView::getSize(Steinberg::ViewRect* size)
{
    if (size == nullptr || mRoot == nullptr)
        return Steinberg::kResultFalse;
    *size = Steinberg::ViewRect(0, 0, mRoot->getWidth(), mRoot->getHeight());
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API DovivBaseView::onSize(Steinberg::ViewRect* newSize)
{
    if (newSize != nullptr)
    {
        rect = *newSize;
        const Steinberg::ViewRect r = *newSize;
        OnMessageThread("onSize", [this, r] {
            mComponent->setBounds(mComponent->getX(), mComponent->getY(), r.getWidth(), r.getHeight());
        });
    }
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API DovivBaseView::checkSizeConstraint(Steinberg::ViewRect* size)
{
    if (size == nullptr || mRoot == nullptr)
        return Steinberg::kResultFalse;
    size->right = size->left + mRoot->getWidth();
    size->bottom = size->top + mRoot->getHeight();
    return Steinberg::kResultOk;
}

void DovivBaseView::UpdateLayout()
{
    if (mResizingFromContent)
        UpdateHostSize(false);
    else if (mRoot != nullptr)
        mRoot->setBounds(0, 0, mComponent->getWidth(), mComponent->getHeight());
}

void DovivBaseView::FitToContent(int width, int height)
{
    mResizingFromContent = true;
    mBaseHeight = mComponent->getHeight();
    mComponent->setBounds(0, 0, width, height);
    mResizingFromContent = false;
    mBaseHeight = mComponent->getHeight();
}

void DovivBaseView::UpdateHostSize(bool force)
{
    if ((!mResizingFromContent && !force) || mRoot == nullptr)
        return;
    const int w = mRoot->getWidth();
    const int h = mRoot->getHeight();
    if (plugFrame != nullptr)
    {
        Steinberg::ViewRect wanted(0, 0, w, h);
        plugFrame->resizeView(this, &wanted);
    }
    if (GetHostApplication() == kHostReaper)
        mComponent->setBounds(0, 0, w, h);
}

void DovivBaseView::PollHostWindow()
{
    const bool visible = mComponent->isShowing();
    const bool key = mComponent->hasKeyboardFocus(true);
    if (visible != mHostWindowVisible.exchange(visible) && mOwner != nullptr)
        mOwner->SetGuiVisible(visible);
    mHostWindowKey.store(key);
}

void DovivBaseView::RefreshChildren()
{
    if (mRoot != nullptr)
        mRoot->repaint();
}

void DovivBaseView::SetRoot(DovivViewComp* root, DovivUIBuilder* builder)
{
    if (mRoot != nullptr && mRoot != root)
    {
        if (mRoot->GetBaseView() == this)
            mRoot->AttachToView(nullptr);
        mRoot->ReleaseOpenGLContext();
        mRoot->SetBaseView(nullptr);
        mComponent->removeChildComponent(mRoot);
        mComponent->SetViewComp(nullptr);
    }
    mRoot = root;
    mBuilder = builder;
    mComponent->SetBuilder(builder);
    mComponent->SetViewComp(root);
    if (mRoot != nullptr)
    {
        mRoot->SetBaseView(mComponent.get());
        if (IsAttached() && mComponent->isShowing() && mRoot->NeedsOpenGLRendering())
            mRoot->InitRenderContext();
    }
}

void DovivBaseView::DetachController()
{
    if (IsAttached())
        removed();
    OnMessageThread("detach", [this] { mKeyboard->SetParamManager(nullptr); });
    mOwner = nullptr;
    // The EditorView part must not call the controller that goes now.
    controller = nullptr;
}

void DovivBaseView::OpenAbout()
{
    if (mBuilder != nullptr)
        mBuilder->OpenAboutBox();
}

void DovivBaseView::SelectResolution(bool next)
{
    if (mBuilder == nullptr)
        return;
    if (next)
        mBuilder->SelectNextResolution();
    else
        mBuilder->SelectPreviousResolution();
}

void DovivBaseView::SetHostListener(JuceQuorvelLib::IStandaloneHostListener* listener)
{
    StandaloneHostNotifier::SetHostListener(listener);
    if (mRoot != nullptr)
    {
        mHostListenerSet = true;
        mRoot->GetRootSignals().mSetAudioSettingsEnabled(1);
    }
}

std::int32_t DovivBaseView::RebuildGui()
{
    if (mOwner == nullptr || mOwner->GetPresetManager() == nullptr)
        return 0;
    std::int32_t result = 0;
    try
    {
        result = mOwner->LoadGuiXml(false) ? 1 : 0;
        if (mRoot != nullptr)
        {
            UpdateHostSize(true);
            mRoot->SetupRendering();
            mRoot->GetRootSignals().mSetAudioSettingsEnabled(mHostListenerSet ? 1 : 0);
        }
    }
    catch (const std::exception& e)
    {
        CLog::Instance()->Log("gui", CLog::kError, "[DovivBaseView] RebuildGui failed: ", e.what());
        CLog::Instance()->Log("gui", CLog::kError, "gui not loaded");
    }
    return result;
}

void DovivBaseView::ShowNoTarget(const char* what)
{
    CLog::Instance()->Log("gui", CLog::kInfo, "[DovivBaseView] ", what, ": not available in this editor");
}

void DovivBaseView::ActivateLogs()
{
    std::string desktop;
    GetSpecialFolderPath(kDesktopFolder, desktop);
    std::string config = desktop + "/sdk.log.conf";
    if (!FileExists(config))
        config.clear();
    CLog::Instance()->ReadConfig(config, std::string(BaseController::kProductName) + "_Log.txt", false, false);
    CLog::Instance()->Log("gui", CLog::kNotice, "Activate Logs for this session");
}

bool DovivBaseView::keyPressed(const juce::KeyPress& key)
{
    try
    {
        using juce::ModifierKeys;
        const ModifierKeys mods = key.getModifiers();
        const int raw = key.getKeyCode();
        const int code = raw > 0 && raw < 128 ? std::tolower(raw) : raw;
        const int held = mods.getRawFlags() & ModifierKeys::allKeyboardModifiers;
        const bool exactlyCommand = held == ModifierKeys::commandModifier;
        const bool exactlyCtrl = held == ModifierKeys::ctrlModifier;
        const bool alt = mods.isAltDown();
        const bool command = mods.isCommandDown();

        // 1-3, 5: the preset browser's shortcuts; the browser is not built in this editor yet.
        if (code == 'f' && (exactlyCommand || exactlyCtrl))
            return ShowNoTarget("preset search"), true;
        if (code == 'l' && alt && command)
            return ShowNoTarget("browser selections"), true;
        if (alt && command &&
            ((code >= '1' && code <= '9') ||
             (raw >= juce::KeyPress::numberPad1 && raw <= juce::KeyPress::numberPad9)))
            return ShowNoTarget("tag selection"), true;
        if (code == 'l' && alt)
            return ActivateLogs(), true;
        if (code == 's' && alt && (mods.isCtrlDown() || command))
            return ShowNoTarget("preset save"), true;
        // 6, 7: the debug tools, only where the "debug" mode marker is present.
        if ((code == 'd' || code == 'r') && mods.isShiftDown())
        {
            if (!JuceQuorvelLib::DeclarativeUI::IsModeMarkerFilePresent("debug"))
                return false;
            if (code == 'd')
            {
                if (mBuilder != nullptr)
                    mBuilder->ToggleDebugWindow(mods.isCtrlDown() || command);
                mComponent->grabKeyboardFocus();
            }
            else
                JuceQuorvelLib::DeclarativeUI::RequestRebuild(*mComponent);
            return true;
        }
        if (raw == juce::KeyPress::escapeKey && held == 0)
        {
            if (mRoot != nullptr)
                mRoot->GetRootSignals().mKeyPressedEchap();
            return true;
        }
        // 9, 10: undo and redo belong to the stand-alone host, when there is something to do.
        if ((code == 'z' || code == 'y') && (mods.isCtrlDown() || command) && IsStandalone() && mOwner != nullptr &&
            UndoShortcuts::Run(mOwner->GetUndoSystem(), !(code == 'z' && !mods.isShiftDown())))
            return true;
        if (held == 0 && mKeyboard->OnKeyDown(key))
            return true;
        const bool plus = code == '+' || code == '=' || raw == juce::KeyPress::numberPadAdd;
        if (plus && (exactlyCommand || (raw != juce::KeyPress::numberPadAdd &&
                                        held == (ModifierKeys::commandModifier | ModifierKeys::shiftModifier))))
            return SelectResolution(true), true;
        if ((code == '-' || raw == juce::KeyPress::numberPadSubtract) && exactlyCommand)
            return SelectResolution(false), true;
    }
    catch (const std::exception& e)
    {
        CLog::Instance()->Log("gui", CLog::kError, "[DovivBaseView] shortcut failed: ", e.what());
        return true;
    }
    return false;
}

} // namespace Quorvel::WrapperLib
