#pragma once

#include "jucequorvellib/src/DeclarativeUI/GuiBuildToolbarComponents.h"
#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/DeclarativeUI/core/DescriptionFiles.h"
#include "jucequorvellib/src/DeclarativeUI/core/LogOutputSwap.h"
#include "jucequorvellib/src/DeclarativeUI/core/TagTables.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {
class ISmartComponentListener;
class SmartComponent;
} // namespace Quorvel::JuceQuorvelLib

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class ColorSelector;
class IParameterController;
class IWindowResizer;
class MessageManagerControlled;
class ParamTooltipManager;
class TextTooltipManager;
class Tooltip;
class UIBuilder;

// Creates one action of the actions node from its element and title.
using ActionCreator = std::function<std::unique_ptr<ISmartComponentListener>(
    rapidxml::xml_node<char>* node, const std::string& title, SShared& context)>;

// The process-wide action creators by tag; subsystems register their actions as they arrive.
TagRegistry<ActionCreator>& ActionFactory();

// What the builder does with a new action of a tag before registering it (the tabbed groups get
// their tabs this way).
using ActionWiring = std::function<void(ISmartComponentListener& action, rapidxml::xml_node<char>* node,
                                        const std::string& title, SShared& context)>;
TagRegistry<ActionWiring>& ActionWiringFactory();

// The keyboard order of one build: the `accessibilitylayer` declarations are handed over while
// the actions are read, and the layers are built once every action has finished loading. The
// build owns it and destroys it before the actions.
class IAccessibilityLayers
{
public:
    virtual ~IAccessibilityLayers() = default;
    virtual void LoadAttributes(rapidxml::xml_node<char>* node, const std::string& title, SShared& context) = 0;
    virtual void BuildLayers(SShared& context) = 0;
};

// Makes the layers of a new build; without it the declarations are read by nobody.
std::function<std::unique_ptr<IAccessibilityLayers>()>& AccessibilityLayersFactory();

// Creates a shared sample memory of the shared components from its element: its name, its signals
// and its memory index.
using SampleMemoryCreator = std::function<SShared::SharedSignalSource(rapidxml::xml_node<char>* node, SShared& context)>;

// The sample-memory creators by tag ("multi_sample_memory", "swappable_sample_memory"); the
// sample displays register theirs as they arrive.
TagRegistry<SampleMemoryCreator>& SampleMemoryFactory();

// The files of the component-file include whose actions a builder of another slot leaves out
// (they drive the instrument's own toolbar, browser and tutorial, which a hosted view lacks), and
// those it does not read at all.
bool IsSlotSkippedActionsFile(std::string_view pathAsWritten);
bool IsSlotSkippedComponentFile(std::string_view pathAsWritten);

// One build of a GUI description into a component tree, for the builder whose product hooks it
// calls (parameter controllers, parameter names, product widgets): reads the main file and its
// includes, the sections in their fixed order, creates the widgets by tag, the actions and the
// connections, and runs the phases that end a build. The editor's UIBuilder owns one per view.
// Message thread only.
class GuiBuild
{
public:
    using XmlNode = rapidxml::xml_node<char>;

    GuiBuild(UIBuilder& hooks, SmartComponent& root, int slotIndex);
    ~GuiBuild();
    GuiBuild(const GuiBuild&) = delete;
    GuiBuild& operator=(const GuiBuild&) = delete;

    // Builds the main description (or the replacement file); false with GetLastError on failure.
    bool BuildUI(const std::string& guiFile, const std::string& instrumentName, const std::string& replacementFile,
                 bool addResourcePaths, XmlNode* componentsElement);
    bool BuildUIFromXML(const std::string& file, XmlNode* componentsElement);

    bool BuildComponentsNode(XmlNode* node, SmartComponent& parent, int depth);
    void BuildComponentNode(XmlNode* node, SmartComponent& parent, int depth);
    void BuildActionsNode(XmlNode* node);
    // The GUI size: the size parameter follows (slot 0), then the image set, the root's size and
    // scale and the resolution listeners. A call from a listener does nothing.
    void SetResolution(const std::string& name);
    // The root's size and the GUI scale of the current resolution (slot 0 only).
    void UpdateRootCompSize();
    // The image set for the display that holds the root (100% without a display).
    void UpdateImageSetForScreen();
    // The same for a display of that scale factor.
    void UpdateImageSetForScale(double displayScale);
    void SetImageSetSelection(bool enabled) { mImageSetSelection = enabled; }
    // Whether shared components may open desktop windows (the colour picker); builds that only
    // render off screen (tools, benchmarks, tests) switch it off.
    void SetDesktopWindowsAllowed(bool allowed) { mDesktopWindows = allowed; }
    void AddResolutionListener(IWindowResizer* listener);
    void RemoveResolutionListener(IWindowResizer* listener);
    // Set while SetResolution runs (the root view keeps its snapshot meanwhile).
    void SetResizingMarkHook(std::function<void(bool resizing)> hook) { mResizingMark = std::move(hook); }

    // The shared sample memory an element's "memory-index" selects; null when none.
    Signals* FindSharedMemoryComponent(const XmlNode* element);
    MessageManagerControlled* GetMessageManager() const { return mContext.mMessageManager; }
    TextTooltipManager* GetTextTooltipManager() const { return mTextTooltipManager.get(); }
    ParamTooltipManager* GetParamTooltipManager() const { return mParamTooltipManager.get(); }
    ColorSelector* GetColorSelector() const { return mColorSelector.get(); }
    SmartComponent* GetSampleMissingPopup() const { return mSampleMissingPopup; }
    SmartComponent* GetTutoZoneSelection() const { return mTutoZoneSelection; }
    // Fills the toolbar places still empty from the registry (the end of every build does).
    void CacheToolbarComponents() { mToolbarComponents.Cache(mContext); }
    const ToolbarComponents& GetToolbarComponents() const { return mToolbarComponents; }

    // Where includes are looked up (the resources folder first).
    void SetFolders(std::string resourcesFolder, std::list<std::string> searchPaths);
    // The log view of this editor takes the process-wide log's output until the build ends.
    LogOutputSwap& GetLogOutputSwap() { return mLogOutput; }

    SShared& GetContext() { return mContext; }
    SmartComponent* FindComponent(const std::string& name) const { return mContext.FindComponent(name); }
    const std::string& GetLastError() const { return mLastError; }
    const std::map<std::string, std::int64_t>& GetComponentTimes() const { return mComponentTimes; }

private:
    std::unique_ptr<SmartComponent> CreateComponentFromTag(XmlNode* node, const std::string& tag,
                                                           const std::string& title, bool& buildChildren);
    void AddChildComponent(SmartComponent& parent, std::unique_ptr<SmartComponent> widget, XmlNode* node);
    void BuildXMLFileComponentNode(SmartComponent& parent, int depth, XmlNode* node);
    void BuildActionChild(XmlNode* child);
    void ReadSkins();
    void ReadResolutions(XmlNode* element);
    void BuildSharedComponentsNode(XmlNode* element);
    void BuildSharedComponent(XmlNode* child);
    void BuildMessageManager(XmlNode* element);
    void DestroySharedComponents();
    // Unregisters the message manager this build still holds (not yet placed) from the context.
    void UnregisterOwnMessageManager();
    void PlaceMessageManager();
    std::unique_ptr<SmartComponent> CreateFromRule(XmlNode* node, const std::string& tag, const std::string& title,
                                                   bool& buildChildren);
    void KeepSpecialWidget(const std::string& tag, SmartComponent& widget);
    bool ApplyLookAndFeel(XmlNode* element);
    void EndOfBuild();
    std::string IncludePath(const XmlNode* element);
    void SetSiblingConstants(SmartComponent& parent);

    UIBuilder& mHooks;
    SmartComponent& mRoot;
    SShared mContext;
    DescriptionFiles mFiles;
    LogOutputSwap mLogOutput;
    std::string mMainGuiFile;
    std::string mInstrumentName;
    std::string mLastError;
    std::map<std::string, std::int64_t> mComponentTimes;
    std::map<std::string, std::int64_t> mActionTimes;
    std::vector<std::unique_ptr<XmlDocument>> mKeptDocuments;

    // Shared components: the message manager until it is placed under its parent.
    std::unique_ptr<MessageManagerControlled> mMessageManager;
    std::string mMessageManagerParent;
    std::unique_ptr<ParamTooltipManager> mParamTooltipManager;
    std::unique_ptr<Tooltip> mTooltipWindow;
    std::unique_ptr<TextTooltipManager> mTextTooltipManager;
    std::unique_ptr<ColorSelector> mColorSelector;

    // A listener that is a widget may be deleted with its tree (a rebuild): it is then skipped.
    struct ResolutionListener
    {
        IWindowResizer* listener = nullptr;
        juce::Component::SafePointer<juce::Component> component;
        bool isComponent = false;
    };
    std::vector<ResolutionListener> mResolutionListeners;
    std::unique_ptr<IParameterController> mSizeController;
    std::function<void(bool)> mResizingMark;
    std::unique_ptr<IAccessibilityLayers> mAccessibilityLayers;
    bool mInSetResolution = false;
    bool mImageSetSelection = true;
    bool mDesktopWindows = true;
    SmartComponent* mSampleMissingPopup = nullptr;
    SmartComponent* mTutoZoneSelection = nullptr;
    ToolbarComponents mToolbarComponents;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
