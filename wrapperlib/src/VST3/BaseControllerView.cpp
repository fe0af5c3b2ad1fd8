// The controller's side of the editor: the kept GUI (root component and UI builders), view
// creation, the GUI description build and the tasks that wait for an editor.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "basictools/ModulePaths.h"
#include "basictools/PathUtils.h"
#include "basictools/Resources.h"
#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/LookAndFeel/AFont.h"
#include "jucequorvellib/src/LookAndFeel/QuorvelImageManager.h"
#include "jucequorvellib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/GUI/DovivUIBuilder.h"
#include "wrapperlib/src/GUI/view/DovivViewComp.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/DovivBaseView.h"
#include "wrapperlib/src/VST3/FirstMessageTiming.h"
#include "wrapperlib/src/VST3/InstrumentVersion.h"
#include "wrapperlib/src/VST3/NksColorUpdaterTimer.h"
#include "wrapperlib/src/VST3/MessageThreadCall.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <chrono>
#include <exception>
#include <stdexcept>

namespace Quorvel::WrapperLib {

namespace {

constexpr int kPluginHostTypeKind = 15;
constexpr int kGuiSizeKind = 6;
constexpr float kHostCodeScale = 0.021276595f;

std::atomic<bool> gFirstViewReported{false};

// Letter-case checking of resource paths for one GUI build: the image manager and the font
// registry check while it lives and forget what they checked when it ends, also when the build
// throws.
class PathCaseCheckScope
{
public:
    explicit PathCaseCheckScope(bool on) { Set(on); }
    ~PathCaseCheckScope() { Set(false); }
    PathCaseCheckScope(const PathCaseCheckScope&) = delete;
    PathCaseCheckScope& operator=(const PathCaseCheckScope&) = delete;

private:
    static void Set(bool on)
    {
        JuceQuorvelLib::QuorvelImageManager::Instance()->SetCaseCheckEnabled(on);
        JuceQuorvelLib::AFont::Instance()->SetCaseCheckEnabled(on);
    }
};

// The UI builder's view of its controller.
class ControllerUIBuilderHost final : public IUIBuilderHost
{
public:
    explicit ControllerUIBuilderHost(BaseController& owner) : mOwner(owner) {}
    IParamManager& GetParamManager() override { return mOwner; }
    const ParameterDescriptors* GetSlotDescriptors(int slot) const override
    {
        if (slot < 0 || static_cast<std::uint32_t>(slot) >= BaseController::kSlotCount)
            return nullptr;
        const std::uint32_t instrument = mOwner.GetSlotRecord(static_cast<std::uint32_t>(slot), false).mInstrumentId;
        return instrument != 0 ? InstrumentParamDescArray::FindInstrumentDescriptors(instrument) : nullptr;
    }
    IParamMappingQueries* GetMappingManager() override { return nullptr; }
    // Seen through the preset interface only: a controller without one (or with another kind of
    // manager) gives null, never a failed cast.
    JuceQuorvelLib::IPresetManager* GetPresetManager() override
    {
        return dynamic_cast<JuceQuorvelLib::IPresetManager*>(mOwner.GetPresetManager());
    }

private:
    BaseController& mOwner;
};

} // namespace

struct BaseController::EditorState
{
    explicit EditorState(BaseController& owner) : mBuilderHost(owner) {}

    ControllerUIBuilderHost mBuilderHost;
    std::unique_ptr<DovivViewComp> mViewComp;
    std::array<std::unique_ptr<DovivUIBuilder>, kSlotCount> mBuilders;
    std::deque<std::function<void(BaseController&)>> mDeferredTasks;
    std::unique_ptr<NKSColorUpdaterTimer> mNksColorTimer;
};

namespace {
// The open view: createView only ever hands out DovivBaseViews.
DovivBaseView* CurrentView(Steinberg::IPlugView* view) { return dynamic_cast<DovivBaseView*>(view); }
} // namespace

void BaseController::EditorStateDeleter::operator()(EditorState* state) const
{
    // Components are JUCE's: they go on the message thread.
    RunOnMessageThreadAndWait([state] { delete state; });
}

BaseController::EditorState& BaseController::Editor()
{
    if (mEditor == nullptr)
        mEditor.reset(new EditorState(*this));
    return *mEditor;
}

IUIBuilderHost& BaseController::GetUIBuilderHost() { return Editor().mBuilderHost; }

void* BaseController::GetEditorRootComponent() const
{
    return mEditor != nullptr ? static_cast<juce::Component*>(mEditor->mViewComp.get()) : nullptr;
}

DovivViewComp* BaseController::GetViewComp() const { return mEditor != nullptr ? mEditor->mViewComp.get() : nullptr; }

DovivViewComp* BaseController::CreateSlotViewComp()
{
    EditorState& editor = Editor();
    auto created = std::make_unique<DovivViewComp>();
    // The editor's frames go to the performance records.
    created->SetPerformanceManager(mPerformanceManager);
    // The new root is stored before the old one goes.
    std::swap(editor.mViewComp, created);
    created.reset();
    return editor.mViewComp.get();
}

std::unique_ptr<DovivUIBuilder> BaseController::MakeUIBuilder(int slot)
{
    return std::make_unique<DovivUIBuilder>(GetUIBuilderHost(), slot);
}

void BaseController::InstallUIBuilder(int recordSlot, std::unique_ptr<DovivUIBuilder> builder)
{
    if (recordSlot < 0 || static_cast<std::uint32_t>(recordSlot) >= kSlotCount)
        throw std::out_of_range("No slot record for slot idx: " + std::to_string(recordSlot));
    std::swap(Editor().mBuilders[static_cast<std::size_t>(recordSlot)], builder);
}

void BaseController::CreateUIBuilder(int slot, const std::string& name, DovivViewComp* view)
{
    (void)name;
    (void)view;
    InstallUIBuilder(slot, MakeUIBuilder(slot));
}

DovivUIBuilder& BaseController::GetUIBuilderForSlot(int slot)
{
    if (mEditor != nullptr && slot >= 0 && static_cast<std::uint32_t>(slot) < kSlotCount)
        if (DovivUIBuilder* builder = mEditor->mBuilders[static_cast<std::size_t>(slot)].get())
            return *builder;
    throw std::runtime_error("No UI builder available for this slot idx: " + std::to_string(slot));
}

void BaseController::AddDeferredEditorTask(std::function<void(BaseController&)> task)
{
    Editor().mDeferredTasks.push_back(std::move(task));
}

std::size_t BaseController::GetDeferredEditorTaskCount() const
{
    return mEditor != nullptr ? mEditor->mDeferredTasks.size() : 0;
}

std::string BaseController::BuildVersionMismatchMessage(const std::string& instrumentVersion,
                                                        const std::string& resourcesVersion)
{
    return "The instrument version (" + instrumentVersion + ") does not match its resources version (" +
           resourcesVersion +
           ").\n\nTo resolve this issue:\n"
           "- Check that the plug-in and its resources folder (Quorvel/Harlowe in your data folder) come from the "
           "same release.\n"
           "- Make sure the VST paths matches the plugin folder defined in your DAW.\n"
           "- Reinstall the instrument: the plug-in and its resources together.\n";
}

bool BaseController::LoadGuiXml(bool checkCase)
{
    mSlots[0][0].mPreferences.Load();

    Editor();
    DovivBaseView* view = CurrentView(mPlugView);
    // A view holding the old root lets go of it before it is deleted.
    if (view != nullptr)
        view->SetRoot(nullptr, nullptr);
    DovivViewComp* root = CreateSlotViewComp();
    CreateUIBuilder(0, std::string(), root);
    DovivUIBuilder& builder = GetUIBuilderForSlot(0);

    std::string name = mGUIXML;
    if (name.empty())
        name = RemoveExtension(GetProductFileStem(GetDyLibFullPath())) + "_gui.xml";
    std::string path;
    if (!Resources::Instance()->FindFile(name, path, false, true))
    {
        CLog::Instance()->Log("description", CLog::kError, "[XML] File not found ", name);
        path.clear();
    }

    bool built = false;
    {
        const PathCaseCheckScope caseCheck(checkCase);
        built = builder.BuildUI(*root, path);
    }
    // The root takes the reference size (the last resolution) until the view fits it to its display.
    if (const auto* context = builder.GetContext(); context != nullptr && !context->mResolutions.empty())
        builder.SetResolution(context->mResolutions.back().name);

    const ParameterDescriptors* descriptors = GetUIBuilderHost().GetSlotDescriptors(0);
    const std::string resourcesVersion = descriptors != nullptr ? descriptors->mGeneratedInstrumentVersion : "";
    if (resourcesVersion != kInstrumentVersion)
    {
        const std::string message = BuildVersionMismatchMessage(kInstrumentVersion, resourcesVersion);
        CLog::Instance()->Log("init", CLog::kError, message);
        builder.SetErrorText(message);
    }

    if (view != nullptr)
    {
        view->SetRoot(root, &builder);
        root->AttachToView(view);
        BroadcastSlotParams(0, 2);
    }
    root->GetRootSignals().mGuiLoaded();
    mMessageListener->startTimer(BaseControllerMessageListener::kEditorFocusTimer,
                                 BaseControllerMessageListener::kEditorFocusIntervalMs);
    return built;
}

Steinberg::IPlugView* PLUGIN_API BaseController::createView(Steinberg::FIDString name)
{
    (void)name;
    const auto started = std::chrono::steady_clock::now();
    CLog::Instance()->Log("init", CLog::kDebug, "In : BaseController:", __LINE__, " createView");
    DovivBaseView* view = nullptr;
    auto run = [&] {
        EditorState& editor = Editor();
        bool guiLoaded = editor.mViewComp != nullptr && editor.mBuilders[0] != nullptr;
        if (!guiLoaded)
        {
            // An exception of the build stays here: the host gets no view, never the exception.
            try
            {
                guiLoaded = LoadGuiXml(false);
            }
            catch (const std::exception& e)
            {
                CLog::Instance()->Log("internal", CLog::kError, "exception caught when loading the GUI :", e.what());
            }
        }
        DovivViewComp* root = editor.mViewComp.get();
        if (root == nullptr)
            return;
        try
        {
            const Steinberg::ViewRect rect(0, 0, root->getWidth(), root->getHeight());
            view = new DovivBaseView(this, rect, editor.mBuilders[0].get(), root, guiLoaded);
            mPlugView = view;
            root->AttachToView(view);

            float guiSize = 0.0f;
            const bool storedSize = mSlots[0][0].mPreferences.GetGuiPref("GUI Size", guiSize);
            if (storedSize)
            {
                if (const auto id = GetReservedParamId(kGuiSizeKind, 0u))
                {
                    ParamValue value(guiSize);
                    SetParamValue(kSourceController, *id, value);
                }
            }
            else if (DovivUIBuilder* builder = editor.mBuilders[0].get())
                builder->FitResolutionToDisplay();
            BroadcastSlotParams(0, 2);
            root->UpdateSize();

            // Each task leaves the queue before it runs: one that throws cannot come back.
            while (!editor.mDeferredTasks.empty())
            {
                auto task = std::move(editor.mDeferredTasks.front());
                editor.mDeferredTasks.pop_front();
                task(*this);
            }
            // An NKS host shows the key colours on its keyboard: they are sent once, half a
            // second after each editor creation (the new timer replaces the previous one).
            if (mNksHost)
            {
                editor.mNksColorTimer = std::make_unique<NKSColorUpdaterTimer>(*this);
                editor.mNksColorTimer->startTimer(NKSColorUpdaterTimer::kIntervalMs);
            }
        }
        catch (const std::exception& e)
        {
            CLog::Instance()->Log("internal", CLog::kError, "exception caught when creating view :", e.what());
        }
        catch (...)
        {
            CLog::Instance()->Log("internal", CLog::kError, "non std exception caught when creating view");
        }
    };
    try
    {
        RunOnMessageThreadAndWait(run);
    }
    catch (...)
    {
        CLog::Instance()->Log("internal", CLog::kError, "non std exception caught when creating view");
    }
    if (view == nullptr)
    {
        CLog::Instance()->Log("gui", CLog::kError, "gui not loaded");
        return nullptr;
    }
    CLog::Instance()->Log("init", CLog::kDebug, "Out : BaseController:", __LINE__, " createView");
    if (const auto id = GetReservedInternalParamId(kPluginHostTypeKind, 0u))
    {
        ParamValue value(static_cast<float>(mHostCode) * kHostCodeScale);
        SetParamValue(kSourceController, *id, value);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    ReportTiming("BaseController::createView", "ms", 1.0, ms);
    if (!gFirstViewReported.exchange(true))
        ReportTiming("First CreateView finished", "s", 1.0,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - FirstMessageTiming::GetModuleStart()).count());
    return view;
}

bool BaseController::IsNksColorTimerRunning() const
{
    return mEditor != nullptr && mEditor->mNksColorTimer != nullptr && mEditor->mNksColorTimer->isTimerRunning();
}

std::int32_t BaseController::RebuildView()
{
    DovivBaseView* view = CurrentView(mPlugView);
    if (view == nullptr)
        return 0;
    std::int32_t result = 0;
    RunOnMessageThreadAndWait([&] { result = view->RebuildGui(); });
    return result;
}

void BaseController::ReleaseEditor()
{
    if (mEditor == nullptr)
        return;
    if (DovivBaseView* view = CurrentView(mPlugView))
    {
        // A view the host still holds is taken off the controller first.
        view->DetachController();
        RunOnMessageThreadAndWait([view] { view->SetRoot(nullptr, nullptr); });
        mPlugView = nullptr;
    }
    mEditor.reset();
}

} // namespace Quorvel::WrapperLib
