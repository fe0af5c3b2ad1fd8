#pragma once

#include "jucequorvellib/src/DeclarativeUI/ViewComp.h"

#include <boost/signals2/signal.hpp>

#include <climits>
#include <memory>
#include <string>

namespace Quorvel::WrapperLib {

class IEditorView;

// The root of the editor's component tree: the declarative builder's root view with the plug-in's
// own signals, slots and size logic. The controller builds it once with the GUI and keeps it
// while editor views come and go; the attached view holds it as its only child. It decides
// the editor's height on screen (never taller than the room below the editor's top on its
// display), tells the GUI when a larger size would fit ("CanOptimizeSize"), and carries the
// arrow and Escape keys and a few menu commands through its named signals and slots.
//
// Message thread only.
class DovivViewComp : public JuceQuorvelLib::DeclarativeUI::ViewComp
{
public:
    static constexpr const char* kComponentName = "DOVIV_VIEW_COMP";
    static constexpr int kSizePollMs = 100;
    static constexpr int kNksPauseMs = 1000;
    // The least height the root may take at render scale 1 outside NKS hosts.
    static constexpr int kMinimumHeight = 1150;
    static constexpr int kNksMinimumAvailable = 500;
    static constexpr int kNksBottomMargin = 13;
    static constexpr int kHostLogic = 7;

    // The signals of the root, in registration order. Bool arguments travel as int (1 true),
    // the registry's own signature.
    struct RootSignals
    {
        boost::signals2::signal<void(const std::string&)> mCurrentGuiVariation;
        boost::signals2::signal<void()> mCurrentGuiBuildInvalid;
        boost::signals2::signal<void(int)> mCurrentSlotEdited;
        boost::signals2::signal<void()> mSlotLoaded;
        boost::signals2::signal<void()> mKeyPressedEchap;
        boost::signals2::signal<void(int)> mSetAudioSettingsEnabled;
        boost::signals2::signal<void()> mGuiLoaded;
        boost::signals2::signal<void(int)> mCanOptimizeSize;
        boost::signals2::signal<void()> mBaseViewLoaded;
        boost::signals2::signal<void(int)> mUpOrDownArrowKeyPressed;
        boost::signals2::signal<void(int)> mLeftOrRightArrowKeyPressed;
    };

    DovivViewComp();
    ~DovivViewComp() override;
    DovivViewComp(const DovivViewComp&) = delete;
    DovivViewComp& operator=(const DovivViewComp&) = delete;

    Signals& GetSignals() { return *this; }
    Slots& GetSlots() { return *this; }
    RootSignals& GetRootSignals() { return *mRootSignals; }

    // Called at view creation, after a GUI reload and (with none) when the view goes.
    void AttachToView(IEditorView* view);
    IEditorView* GetBaseView() const { return mBaseView; }
    bool HasSizeTimer() const { return mSizeTimer != nullptr; }
    bool IsSizeTimerRunning(int id) const;

    // The splash of a GUI variation: "images/instrument_splash/<name>.jpg", empty for none.
    void SetSplashImage(const std::string& name);

    // The width the GUI was first laid out for.
    int GetReferenceWidth() const { return mReferenceWidth; }

    int AvailableHeight() const;
    void UpdateSize();
    void SetOptimizeOnNextUpdate(bool on) { mOptimizeOnNextUpdate = on; }
    bool GetOptimizeOnNextUpdate() const { return mOptimizeOnNextUpdate; }
    void SetRepaintOnEveryUpdate(bool on) { mRepaintOnEveryUpdate = on; }
    // The view is about to show the root: the next UpdateSize applies the display scale again.
    void SetupRendering() { mLastDisplayScale = 0.0f; }
    // The root's size is being set by its own size logic: no fitting of the view meanwhile.
    void SetInsideSetSize(bool inside) { mInsideSetSize = inside; }

    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    // The room the root may take on screen (the size logic's available height).
    std::int32_t GetSpaceBelowOnScreen() const override;
    // The attached view follows the root's size.
    void LayoutBaseView() override;

private:
    class SizeUpdaterTimer;
    void RegisterSignalsAndSlots();
    void FitBaseView();
    void OnSizeTimer(int id);
    const juce::Displays::Display* FindDisplay() const;

    // Destroyed in reverse: the signals, then the size timer.
    std::unique_ptr<SizeUpdaterTimer> mSizeTimer;
    std::unique_ptr<RootSignals> mRootSignals;
    IEditorView* mBaseView = nullptr;
    int mReferenceWidth = 0;
    bool mInsideSetSize = false;
    int mLastAvailableHeight = INT_MAX;
    float mLastDisplayScale = 0.0f;
    bool mOptimizeOnNextUpdate = false;
    bool mCanOptimize = false;
    bool mRepaintOnEveryUpdate = false;
};

} // namespace Quorvel::WrapperLib
