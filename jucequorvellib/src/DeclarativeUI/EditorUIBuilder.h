#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class BaseView;
class GuiBuild;
class SShared;

// A listener the tutorial editor attaches to every widget; it also receives the build context.
class ITutorialEditorListener : public ISmartComponentListener
{
public:
    using ISmartComponentListener::ISmartComponentListener;
    virtual void SetBuildContext(SShared& context) = 0;
};

// The debug window of the editor: a plain desktop window whose controller listens to every
// widget while it is open (least form: it shows the name of the widget last under the mouse).
class DebugWindow : public juce::DocumentWindow
{
public:
    class Controller : public ISmartComponentListener
    {
    public:
        Controller() : ISmartComponentListener("DebugController") {}
        void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event) override;
        std::function<void(const std::string&)> mOnHover;
        BaseView* mBaseView = nullptr;
    };

    DebugWindow(bool flag, std::function<void()> onClose);
    ~DebugWindow() override;
    void closeButtonPressed() override;
    Controller& GetController() { return mController; }
    bool GetFlag() const { return mFlag; }

private:
    Controller mController;
    juce::Label mHovered;
    std::function<void()> mOnClose;
    bool mFlag;
};

// The editor's UI builder: the product hooks of UIBuilder plus one build of the GUI per view
// (GuiBuild) and the services the built editor asks of it at run time: the GUI size for the
// screen and the next or previous one, skins and rebuilds, the debug window and the tutorial
// editor's listener, the about panel. Message thread only.
class EditorUIBuilder : public UIBuilder
{
public:
    static constexpr int kDebugWindowX = 100;
    static constexpr int kDebugWindowY = 100;
    static constexpr int kDebugWindowWidth = 500;
    static constexpr int kDebugWindowHeight = 680;

    explicit EditorUIBuilder(int slotIndex);
    ~EditorUIBuilder() override;

    // Builds the description into `root` (a new build replaces the previous one); false with the
    // error text set on failure. Never throws.
    bool BuildUI(SmartComponent& root, const std::string& guiFile, const std::string& instrumentName = {},
                 const std::string& replacementFile = {}, bool addResourcePaths = true);
    GuiBuild* GetGuiBuild() const { return mBuild.get(); }
    // The context of the current build; null before the first.
    SShared* GetContext() const;
    SmartComponent* FindComponent(const std::string& name) const;

    // What went wrong with the last build (or the resources); empty when all is well.
    void SetErrorText(std::string text) { mErrorText = std::move(text); }
    const std::string& GetErrorText() const { return mErrorText; }
    // Where "Reinstall" leads; empty for nowhere.
    virtual std::string GetReinstallUrl() const { return {}; }

    BaseView* GetBaseView() const { return mBaseView; }
    void SetBaseView(BaseView* view) { mBaseView = view; }

    // ---- GUI sizes -----------------------------------------------------------------------------
    void FitResolutionToDisplay();
    void SelectResolutionForScreen(int screenWidth, int screenHeight, float displayScale);
    bool SelectNextResolution();
    bool SelectPreviousResolution();
    void SetResolution(const std::string& name);
    std::string GetCurrentResolutionName() const;
    // The size parameter's current item; none without one.
    virtual std::optional<int> GetSizeParameterIndex();
    void UpdateImageSetForScreen() {}

    // ---- Skins ---------------------------------------------------------------------------------
    // Stores the skin as the slot's "__SKIN__" setting and, when asked, rebuilds the editor. The
    // current skin and an unknown name change nothing.
    void SetSkin(const std::string& name, bool rebuild);

    // ---- Debug window and tutorial editor --------------------------------------------------------
    void ToggleDebugWindow(bool flag);
    void OpenDebugWindow(bool flag);
    // Closes the window and takes its listener off the widgets; the bounds it had, or none.
    std::optional<juce::Rectangle<int>> CloseDebugWindow();
    void SetDebugWindowBounds(juce::Rectangle<int> bounds);
    DebugWindow* GetDebugWindow() const { return mDebugWindow.get(); }
    void SetDebugListener(ISmartComponentListener* listener);
    ISmartComponentListener* GetDebugListener() const { return mDebugListener; }
    void SetTutorialEditorListener(ITutorialEditorListener* listener);
    ITutorialEditorListener* GetTutorialEditorListener() const { return mTutorialListener; }

    // Opens the "AboutPanel" component; logs when there is none.
    void OpenAboutBox();

protected:
    // Builds made by the product may set up the context (slot texts, flags) before reading.
    virtual void PrepareBuild(SShared& context) { (void)context; }

private:
    template <class F>
    void ForEachRegistered(F&& f);

    std::unique_ptr<GuiBuild> mBuild;
    std::string mErrorText;
    BaseView* mBaseView = nullptr;
    std::unique_ptr<DebugWindow> mDebugWindow;
    ISmartComponentListener* mDebugListener = nullptr;
    ITutorialEditorListener* mTutorialListener = nullptr;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
