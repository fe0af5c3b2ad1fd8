#pragma once

#include "wrapperlib/src/GUI/view/IEditorView.h"
#include "wrapperlib/src/VST3/StandaloneHostNotifier.h"

#include "public.sdk/source/vst/vsteditcontroller.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace juce {
class Component;
class KeyPress;
} // namespace juce

namespace Quorvel::WrapperLib {

class BaseController;
class ComputerKeyboard;
class DovivUIBuilder;
class DovivViewComp;
class HostRunLoop;

// The plug-in editor the host embeds in its window (X11: "X11EmbedWindowID"). The view owns the
// JUCE component that JUCE embeds into the host's window; its only child is the GUI's root
// component (DovivViewComp), which the controller keeps while views come and go. The content
// decides the size: the host may not resize it, and every content resize asks the host frame
// to follow (IPlugFrame::resizeView). While attached to a frame that offers a run loop, the host's
// UI thread pumps JUCE (HostRunLoop).
//
// The host calls on its UI thread. JUCE work runs on JUCE's message thread: that thread itself
// once a host loop serves, else handed to the plug-in's private message thread.
class DovivBaseView : public Steinberg::Vst::EditorView,
                      public JuceQuorvelLib::StandaloneHostNotifier,
                      public IEditorView
{
public:
    static constexpr int kViewTimerMs = 100;
    static constexpr const char* kStandaloneHostName = "Standalone Quorvel";

    DovivBaseView(BaseController* controller, Steinberg::ViewRect rect, DovivUIBuilder* builder, DovivViewComp* root,
                  bool guiLoaded);
    ~DovivBaseView() override;

    // ---- IPlugView ---------------------------------------------------------------------------
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult PLUGIN_API canResize() override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // ---- The view's own operations -----------------------------------------------------------
    // The editor's shortcuts, in their order; true when a rule handled the key.
    bool keyPressed(const juce::KeyPress& key);
    void UpdateLayout();
    void UpdateHostSize(bool force);
    bool IsHostWindowVisible() const { return mHostWindowVisible.load(); }
    bool IsHostWindowKey() const { return mHostWindowKey.load(); }
    // Polls the host window's visibility and key state (the view timer).
    void PollHostWindow();
    // Rebuilds the GUI through the controller; 0 without controller or preset manager.
    std::int32_t RebuildGui();
    // A new GUI replaces the root; null drops it (the controller is about to delete it).
    void SetRoot(DovivViewComp* root, DovivUIBuilder* builder);
    DovivViewComp* GetRoot() const { return mRoot; }
    DovivUIBuilder* GetBuilder() const { return mBuilder; }
    bool IsGuiLoaded() const { return mGuiLoaded; }
    // The controller goes first: the view is detached from it and never calls it again.
    void DetachController();
    bool IsAttached() const { return mNativeParent != nullptr; }
    const HostRunLoop* GetHostRunLoop() const { return mRunLoop.get(); }
    ComputerKeyboard& GetComputerKeyboard() { return *mKeyboard; }
    Steinberg::ViewRect GetRect() const { return rect; }
    void OnEditBegin(std::uint32_t, void*) {}
    void OnEditEnd(std::uint32_t, void*) {}
    void OnEditValue(std::uint32_t, void*) {}

    void SetHostListener(JuceQuorvelLib::IStandaloneHostListener* listener) override;

    // ---- IEditorView -------------------------------------------------------------------------
    juce::Component& GetViewComponent() override;
    void OpenAbout() override;
    void OpenAudioSettings() override { NotifyHostKind0(); }
    bool HandleKeyPress(const juce::KeyPress& key) override { return keyPressed(key); }
    void SelectResolution(bool next) override;
    void Automap() override {}
    bool IsNksHost() const override;
    int GetHostApplication() const override;
    void FitToContent(int width, int height) override;
    void RefreshChildren() override;
    bool TakeRepaintRequest() override { return false; }

    OBJ_METHODS(DovivBaseView, Steinberg::Vst::EditorView)
    REFCOUNT_METHODS(Steinberg::Vst::EditorView)
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        return EditorView::queryInterface(iid, obj);
    }

private:
    class ViewComponent;
    bool IsStandalone() const;
    void AttachRunLoop();
    void DetachRunLoop();
    void ActivateLogs();
    void ShowNoTarget(const char* what);

    BaseController* mOwner;
    void* mNativeParent = nullptr;
    bool mResizingFromContent = false;
    int mBaseHeight = 0;
    std::string mPlatformType;
    std::atomic<bool> mHostWindowVisible{true};
    std::atomic<bool> mHostWindowKey{true};
    bool mHostListenerSet = false;
    bool mGuiLoaded;
    DovivUIBuilder* mBuilder;
    DovivViewComp* mRoot;
    std::unique_ptr<ViewComponent> mComponent;
    std::unique_ptr<ComputerKeyboard> mKeyboard;
    std::unique_ptr<HostRunLoop> mRunLoop;
};

} // namespace Quorvel::WrapperLib
