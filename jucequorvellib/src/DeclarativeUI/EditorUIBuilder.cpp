#include "jucequorvellib/src/DeclarativeUI/EditorUIBuilder.h"

#include "basictools/CLog.h"
#include "jucequorvellib/src/DeclarativeUI/BaseView.h"
#include "jucequorvellib/src/DeclarativeUI/GuiBuild.h"
#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/DeclarativeUI/ViewComp.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuilderUtilities.h"
#include "jucequorvellib/src/DeclarativeUI/core/IParameterController.h"

#include <algorithm>
#include <exception>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// ---- Debug window ---------------------------------------------------------------------------

void DebugWindow::Controller::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event)
{
    (void)event;
    if (component != nullptr && mOnHover)
        mOnHover(component->getName().toStdString());
}

DebugWindow::DebugWindow(bool flag, std::function<void()> onClose)
    : juce::DocumentWindow("Debug", juce::Colours::darkgrey, juce::DocumentWindow::closeButton, false)
    , mOnClose(std::move(onClose))
    , mFlag(flag)
{
    mHovered.setJustificationType(juce::Justification::topLeft);
    mController.mOnHover = [this](const std::string& name) { mHovered.setText(name, juce::dontSendNotification); };
    setContentNonOwned(&mHovered, false);
}

DebugWindow::~DebugWindow() { clearContentComponent(); }

void DebugWindow::closeButtonPressed()
{
    if (mOnClose)
        mOnClose();
}

// ---- Builder --------------------------------------------------------------------------------

EditorUIBuilder::EditorUIBuilder(int slotIndex) : UIBuilder(slotIndex) {}

EditorUIBuilder::~EditorUIBuilder()
{
    *mAlive = false;
    CloseDebugWindow();
    SetTutorialEditorListener(nullptr);
    if (mBaseView != nullptr && mBaseView->GetBuilder() == this)
        mBaseView->SetBuilder(nullptr);
}

bool EditorUIBuilder::BuildUI(SmartComponent& root, const std::string& guiFile, const std::string& instrumentName,
                              const std::string& replacementFile, bool addResourcePaths)
{
    // The listeners watch the widgets of the previous build, which go with it.
    CloseDebugWindow();
    SetTutorialEditorListener(nullptr);
    mBuild.reset();
    mErrorText.clear();
    try
    {
        mBuild = std::make_unique<GuiBuild>(*this, root, GetSlotIndex());
        if (auto* view = dynamic_cast<ViewComp*>(&root))
            mBuild->SetResizingMarkHook([view](bool resizing) { view->SetResizingMark(resizing); });
        PrepareBuild(mBuild->GetContext());
        if (mBuild->BuildUI(guiFile, instrumentName, replacementFile, addResourcePaths, nullptr))
            return true;
        mErrorText = mBuild->GetLastError();
    }
    catch (const std::exception& e)
    {
        mErrorText = e.what();
    }
    if (mErrorText.empty())
        mErrorText = "Unknown error";
    CLog::Instance()->Log("gui", CLog::kError, "[UIBuilder] ", mErrorText);
    return false;
}

SShared* EditorUIBuilder::GetContext() const { return mBuild != nullptr ? &mBuild->GetContext() : nullptr; }

SmartComponent* EditorUIBuilder::FindComponent(const std::string& name) const
{
    return mBuild != nullptr ? mBuild->FindComponent(name) : nullptr;
}

template <class F>
void EditorUIBuilder::ForEachRegistered(F&& f)
{
    if (mBuild == nullptr)
        return;
    for (const auto& [name, component] : mBuild->GetContext().mComponents)
        if (component != nullptr)
            f(*component);
}

// ---- GUI sizes ------------------------------------------------------------------------------

void EditorUIBuilder::FitResolutionToDisplay()
{
    if (mBuild == nullptr)
        return;
    SmartComponent* root = mBuild->GetContext().mRootComponent;
    if (root == nullptr)
        return;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (displays.displays.isEmpty())
        return;
    const juce::Point<int> position = root->localPointToGlobal(juce::Point<int>());
    const auto* display = displays.getDisplayForPoint(position);
    if (display == nullptr)
        return;
    SelectResolutionForScreen(display->userArea.getWidth(), display->userArea.getHeight(),
                              static_cast<float>(display->scale));
}

std::optional<int> EditorUIBuilder::GetSizeParameterIndex()
{
    if (mBuild == nullptr || mBuild->GetContext().mSizeParameterId == kNoParameter)
        return std::nullopt;
    const auto controller = CreateParameterController(mBuild->GetContext().mSizeParameterId, nullptr, nullptr);
    if (controller == nullptr)
        return std::nullopt;
    return controller->GetItemIndex();
}

void EditorUIBuilder::SelectResolutionForScreen(int screenWidth, int screenHeight, float displayScale)
{
    // The user area is in logical pixels already: the scale does not enter the comparison.
    (void)displayScale;
    if (mBuild == nullptr)
        return;
    const std::optional<std::string> chosen = DeclarativeUI::SelectResolutionForScreen(
        mBuild->GetContext().mResolutions, screenWidth, screenHeight, GetSizeParameterIndex());
    if (chosen)
        SetResolution(*chosen);
}

bool EditorUIBuilder::SelectNextResolution()
{
    if (mBuild == nullptr)
        return false;
    const auto next = NextResolution(mBuild->GetContext().mResolutions, mBuild->GetContext().mCurrentSizeName);
    if (next)
        SetResolution(*next);
    return next.has_value();
}

bool EditorUIBuilder::SelectPreviousResolution()
{
    if (mBuild == nullptr)
        return false;
    const auto previous =
        PreviousResolution(mBuild->GetContext().mResolutions, mBuild->GetContext().mCurrentSizeName);
    if (previous)
        SetResolution(*previous);
    return previous.has_value();
}

void EditorUIBuilder::SetResolution(const std::string& name)
{
    if (mBuild != nullptr)
        mBuild->SetResolution(name);
}

std::string EditorUIBuilder::GetCurrentResolutionName() const
{
    return mBuild != nullptr ? mBuild->GetContext().mCurrentSizeName : std::string();
}

// ---- Skins ----------------------------------------------------------------------------------

void EditorUIBuilder::SetSkin(const std::string& name, bool rebuild)
{
    if (mBuild == nullptr)
        return;
    SShared& context = mBuild->GetContext();
    if (name == context.mCurrentSkin ||
        std::find(context.mSkins.begin(), context.mSkins.end(), name) == context.mSkins.end())
        return;
    if (context.mWriteSlotText)
        context.mWriteSlotText("__SKIN__", name, true);
    if (rebuild && mBaseView != nullptr)
        RequestRebuild(*mBaseView);
}

// ---- Debug window and tutorial editor ---------------------------------------------------------

void EditorUIBuilder::ToggleDebugWindow(bool flag)
{
    if (mDebugWindow == nullptr)
        OpenDebugWindow(flag);
    else
        CloseDebugWindow();
}

void EditorUIBuilder::OpenDebugWindow(bool flag)
{
    if (mDebugWindow != nullptr)
        return;
    // The close button runs inside the window: it goes on the next message.
    mDebugWindow = std::make_unique<DebugWindow>(flag, [this, alive = std::weak_ptr<bool>(mAlive)] {
        SetDebugListener(nullptr);
        juce::MessageManager::callAsync([this, alive] {
            if (!alive.expired())
                CloseDebugWindow();
        });
    });
    mDebugWindow->setUsingNativeTitleBar(true);
    mDebugWindow->setBounds(kDebugWindowX, kDebugWindowY, kDebugWindowWidth, kDebugWindowHeight);
    // Without a display (headless tools) the window exists but is not shown.
    if (!juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        mDebugWindow->addToDesktop();
        mDebugWindow->setVisible(true);
    }
    SetDebugListener(&mDebugWindow->GetController());
}

std::optional<juce::Rectangle<int>> EditorUIBuilder::CloseDebugWindow()
{
    if (mDebugWindow == nullptr)
        return std::nullopt;
    SetDebugListener(nullptr);
    const juce::Rectangle<int> bounds = mDebugWindow->getBounds();
    mDebugWindow.reset();
    return bounds;
}

void EditorUIBuilder::SetDebugWindowBounds(juce::Rectangle<int> bounds)
{
    if (mDebugWindow != nullptr)
        mDebugWindow->setBounds(bounds);
}

void EditorUIBuilder::SetDebugListener(ISmartComponentListener* listener)
{
    if (listener == mDebugListener)
        return;
    if (mDebugListener != nullptr)
        ForEachRegistered([this](SmartComponent& component) {
            component.RemoveListener(mDebugListener);
            component.mInspected = false;
        });
    mDebugListener = listener;
    if (listener == nullptr)
        return;
    if (auto* controller = dynamic_cast<DebugWindow::Controller*>(listener); controller != nullptr)
        if (controller->mBaseView != mBaseView)
            controller->mBaseView = mBaseView;
    ForEachRegistered([listener](SmartComponent& component) {
        component.AddListener(listener);
        component.mInspected = true;
    });
}

void EditorUIBuilder::SetTutorialEditorListener(ITutorialEditorListener* listener)
{
    if (listener == mTutorialListener)
        return;
    if (mTutorialListener != nullptr)
        ForEachRegistered([this](SmartComponent& component) { component.RemoveListener(mTutorialListener); });
    mTutorialListener = listener;
    if (listener == nullptr)
        return;
    ForEachRegistered([listener](SmartComponent& component) { component.AddListener(listener); });
    if (mBuild != nullptr)
        listener->SetBuildContext(mBuild->GetContext());
}

void EditorUIBuilder::OpenAboutBox()
{
    // The about panel arrives with the preset browser's widgets; any component of that name
    // opens until then.
    if (SmartComponent* panel = FindComponent("AboutPanel"))
    {
        panel->OpenComponent();
        return;
    }
    CLog::Instance()->Log("gui", CLog::kError, "UIBuilder:", __LINE__, " [OpenAboutBox] No component called AboutPanel");
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
