#include "wrapperlib/src/GUI/view/DovivViewComp.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/GUI/BuildErrorPopup.h"
#include "wrapperlib/src/GUI/view/IEditorView.h"

#include <algorithm>

namespace Quorvel::WrapperLib {

class DovivViewComp::SizeUpdaterTimer : public juce::MultiTimer
{
public:
    explicit SizeUpdaterTimer(DovivViewComp& owner) : mOwner(owner) {}
    ~SizeUpdaterTimer() override
    {
        stopTimer(0);
        stopTimer(1);
    }
    void timerCallback(int id) override { mOwner.OnSizeTimer(id); }

private:
    DovivViewComp& mOwner;
};

DovivViewComp::DovivViewComp()
    : ViewComp(kComponentName)
    , mRootSignals(std::make_unique<RootSignals>())
{
    setWantsKeyboardFocus(true);
    RegisterSignalsAndSlots();
    // A build error shows in the GUI's own message popup when the GUI has one.
    SetBuildErrorPopupSetUp(SetUpBuildErrorPopup);
}

DovivViewComp::~DovivViewComp()
{
    // The built widgets may be connected to the root's signals: they go first.
    DeleteAllChildren();
    mRootSignals.reset();
    mSizeTimer.reset();
}

void DovivViewComp::RegisterSignalsAndSlots()
{
    RootSignals& s = *mRootSignals;
    RegisterSignal("CurrentGuiVariation", e_void_string, &s.mCurrentGuiVariation);
    RegisterSignal("CurrentGuiBuildInvalid", e_void_void, &s.mCurrentGuiBuildInvalid);
    RegisterSignal("CurrentSlotEdited", e_void_int, &s.mCurrentSlotEdited);
    RegisterSignal("SlotLoaded", e_void_void, &s.mSlotLoaded);
    RegisterSignal("KeyPressedEchap", e_void_void, &s.mKeyPressedEchap);
    RegisterSignal("SetAudioSettingsEnabled", e_void_int, &s.mSetAudioSettingsEnabled);
    RegisterSignal("GuiLoaded", e_void_void, &s.mGuiLoaded);
    RegisterSignal("CanOptimizeSize", e_void_int, &s.mCanOptimizeSize);
    RegisterSignal("BaseViewLoaded", e_void_void, &s.mBaseViewLoaded);
    RegisterSignal("UpOrDownArrowKeyPressed", e_void_int, &s.mUpOrDownArrowKeyPressed);
    RegisterSignal("LeftOrRightArrowKeyPressed", e_void_int, &s.mLeftOrRightArrowKeyPressed);

    // Every slot works through the attached view and does nothing without one.
    using Action = std::function<void()>;
    auto withView = [this](auto fn) -> Action {
        return [this, fn] {
            if (mBaseView != nullptr)
                fn(*mBaseView);
        };
    };
    RegisterSlot<void()>("OpenAudioSettings", e_void_void,
                                withView([](IEditorView& view) { view.OpenAudioSettings(); }));
    RegisterSlot<void()>("OpenAbout", e_void_void, withView([](IEditorView& view) { view.OpenAbout(); }));
    RegisterSlot<void()>("OptimizeSize", e_void_void, [this] {
        mOptimizeOnNextUpdate = true;
        UpdateSize();
    });
    RegisterSlot<void()>("Automap", e_void_void, withView([](IEditorView& view) { view.Automap(); }));
    RegisterSlot<void()>("FocusSearchBar", e_void_void, withView([](IEditorView& view) {
                                    view.HandleKeyPress(juce::KeyPress('f', juce::ModifierKeys::ctrlModifier, 'f'));
                                }));
    RegisterSlot<void()>("ZoomIn", e_void_void, withView([](IEditorView& view) { view.SelectResolution(true); }));
    RegisterSlot<void()>("ZoomOut", e_void_void,
                                withView([](IEditorView& view) { view.SelectResolution(false); }));
}

void DovivViewComp::AttachToView(IEditorView* view)
{
    mBaseView = view;
    if (view != nullptr)
    {
        mSizeTimer = std::make_unique<SizeUpdaterTimer>(*this);
        if (view->IsNksHost())
            mSizeTimer->startTimer(1, kNksPauseMs);
        else
            mSizeTimer->startTimer(0, kSizePollMs);
        mRootSignals->mBaseViewLoaded();
    }
    else
        mSizeTimer.reset();
}

bool DovivViewComp::IsSizeTimerRunning(int id) const
{
    return mSizeTimer != nullptr && mSizeTimer->isTimerRunning(id);
}

void DovivViewComp::OnSizeTimer(int id)
{
    if (id == 0)
    {
        UpdateSize();
        return;
    }
    mSizeTimer->stopTimer(1);
    mSizeTimer->startTimer(0, kSizePollMs);
}

void DovivViewComp::SetSplashImage(const std::string& name)
{
    mRootSignals->mCurrentGuiVariation(name.empty() ? std::string() : "images/instrument_splash/" + name + ".jpg");
}

const juce::Displays::Display* DovivViewComp::FindDisplay() const
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return nullptr;
    const juce::Point<int> corner = getScreenPosition();
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (display.totalArea.contains(corner))
            return &display;
    return nullptr;
}

int DovivViewComp::AvailableHeight() const
{
    const float renderScale = 1.0f;
    int minimum = static_cast<int>(renderScale * kMinimumHeight);
    if (mBaseView != nullptr && mBaseView->GetViewComponent().isVisible())
    {
        const auto* display = FindDisplay();
        if (display == nullptr)
            return INT_MAX;
        const int viewTop = mBaseView->GetViewComponent().getScreenY();
        int available = display->userArea.getBottom() - viewTop;
        if (mBaseView->GetHostApplication() == kHostLogic)
            available = display->userArea.getHeight();
        if (mBaseView->IsNksHost())
        {
            minimum = 0;
            available -= kNksBottomMargin;
        }
        return std::max(available, minimum);
    }
    // Not on a view: the room below the root on its own display.
    const auto* display = FindDisplay();
    if (display == nullptr)
        return INT_MAX;
    const int below = display->userArea.getBottom() - getScreenY();
    return std::max(below - 22, minimum);
}

void DovivViewComp::UpdateSize()
{
    if (mBaseView != nullptr && mBaseView->IsNksHost())
    {
        if (mBaseView->TakeRepaintRequest())
            repaint();
        const int avail = std::max(AvailableHeight(), kNksMinimumAvailable);
        const int h = std::min(GetRequestedHeight(), avail);
        if (h != mLastAvailableHeight)
            setSize(getWidth(), h);
        if (mLastAvailableHeight != avail)
        {
            mLastAvailableHeight = avail;
            repaint();
        }
    }
    if (mBaseView != nullptr)
        if (const auto* display = FindDisplay(); display != nullptr && display->scale != mLastDisplayScale)
        {
            mLastDisplayScale = static_cast<float>(display->scale);
            mBaseView->RefreshChildren();
        }
    const int limit = std::min(GetRequestedHeight(), AvailableHeight());
    const bool can = limit > getHeight();
    if (can != mCanOptimize)
    {
        mCanOptimize = can;
        mRootSignals->mCanOptimizeSize(can ? 1 : 0);
    }
    if (mOptimizeOnNextUpdate)
    {
        setBounds(getX(), getY(), getWidth(), limit);
        mOptimizeOnNextUpdate = false;
    }
    if (mRepaintOnEveryUpdate)
        repaint();
}

bool DovivViewComp::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        mRootSignals->mLeftOrRightArrowKeyPressed(code == juce::KeyPress::rightKey ? 1 : 0);
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        mRootSignals->mUpOrDownArrowKeyPressed(code == juce::KeyPress::upKey ? 1 : 0);
        return true;
    }
    return ViewComp::keyPressed(key);
}

void DovivViewComp::resized()
{
    ViewComp::resized();
    if (mReferenceWidth == 0)
        mReferenceWidth = getWidth();
    if (!mInsideSetSize)
        FitBaseView();
    if (mBaseView != nullptr && mBaseView->IsNksHost() && mSizeTimer != nullptr)
    {
        // In NKS hosts the size polling pauses for a second after every layout change.
        mSizeTimer->stopTimer(0);
        mSizeTimer->stopTimer(1);
        mSizeTimer->startTimer(1, kNksPauseMs);
    }
}

void DovivViewComp::FitBaseView()
{
    if (mBaseView != nullptr)
        mBaseView->FitToContent(getWidth(), getHeight());
}

std::int32_t DovivViewComp::GetSpaceBelowOnScreen() const
{
    return AvailableHeight();
}

void DovivViewComp::LayoutBaseView()
{
    if (mBaseView != nullptr)
        FitBaseView();
    else
        ViewComp::LayoutBaseView();
}

} // namespace Quorvel::WrapperLib
