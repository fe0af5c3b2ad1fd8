#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuilderUtilities.h"

#include <chrono>
#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class EditorUIBuilder;
class ViewComp;

// The outermost component of the editor ("JUCE_BASE_VIEW"): it holds the root view, knows the
// builder that built the GUI, reads the list of description files copied before a rebuild,
// paints the error screen while the build failed, and owns the timer of a delayed rebuild.
// Message thread only, except IsAwaitingFirstFrame, which the render thread may ask.
class BaseView : public SmartComponent
{
public:
    static constexpr const char* kComponentName = "JUCE_BASE_VIEW";
    static constexpr int kRebuildDelayMs = 200;

    // The rebuild, run once by its timer after the last request.
    class RebuildHelper : public juce::Timer
    {
    public:
        explicit RebuildHelper(BaseView& owner) : mOwner(owner) {}
        ~RebuildHelper() override { stopTimer(); }
        void timerCallback() override;

    private:
        BaseView& mOwner;
    };

    BaseView(EditorUIBuilder* builder, ViewComp* view, bool buildSucceeded);
    ~BaseView() override;

    EditorUIBuilder* GetBuilder() const { return mBuilder; }
    // A new GUI replaces the builder and the root (either may be none).
    void SetBuilder(EditorUIBuilder* builder);
    ViewComp* GetViewComp() const { return mViewComp; }
    void SetViewComp(ViewComp* view) { mViewComp = view; }
    bool IsBuildSucceeded() const { return mBuildSucceeded; }
    void SetBuildSucceeded(bool succeeded);
    const std::string& GetOpenGLVersion() const { return mOpenGLVersion; }
    void SetOpenGLVersion(std::string version) { mOpenGLVersion = std::move(version); }
    const CopyList& GetCopyList() const { return mCopyList; }

    // Copies the listed description files (the "debug" mode only; paths inside the resources
    // folder only). Returns the pairs that were not copied.
    std::vector<CopyFailure> CopyXmlFiles();
    // Starts (or restarts) the delayed rebuild.
    void StartRebuildTimer();
    bool IsRebuildPending() const { return mRebuildHelper != nullptr && mRebuildHelper->isTimerRunning(); }

    // True while the editor has not drawn through OpenGL yet (or has no root view): the
    // platform then paints the tree in software.
    virtual bool IsAwaitingFirstFrame() const;
    // Whether the renderer may draw now (the host view layer answers a flag of its own).
    virtual bool IsReadyToRender() { return true; }
    // The host view layer rebuilds the GUI here.
    virtual void Rebuild() {}

    // The error screen, over the children while the build failed.
    void PaintDebugOverlay(juce::Graphics& g) override;
    void RefreshChildren() override;

private:
    void RunRebuild();

    CopyList mCopyList;
    // When the last request's delay ends: JUCE's timer may fire a first period early (it counts
    // from its thread's last wake), so the callback waits out the rest.
    std::chrono::steady_clock::time_point mRebuildDue;
    ViewComp* mViewComp;
    EditorUIBuilder* mBuilder = nullptr;
    bool mBuildSucceeded;
    std::string mOpenGLVersion;
    std::unique_ptr<RebuildHelper> mRebuildHelper;
};

// Copies the listed description files, tells the GUI it is about to go ("GuiWillRebuild") and
// rebuilds it 200 ms after the last request.
void RequestRebuild(BaseView& view);

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
