#include "jucequorvellib/src/DeclarativeUI/GuiBuild.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/ColorSelector.h"
#include "jucequorvellib/src/DeclarativeUI/ComponentFactory.h"
#include "jucequorvellib/src/DeclarativeUI/IWindowResizer.h"
#include "jucequorvellib/src/DeclarativeUI/MessageManagerControlled.h"
#include "jucequorvellib/src/DeclarativeUI/QuorvelContext.h"
#include "jucequorvellib/src/DeclarativeUI/TooltipManagers.h"
#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponentAttributes.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildMessages.h"
#include "jucequorvellib/src/DeclarativeUI/core/ComponentTagRules.h"
#include "jucequorvellib/src/DeclarativeUI/core/ComponentTemplate.h"
#include "jucequorvellib/src/DeclarativeUI/core/ConstantsNode.h"
#include "jucequorvellib/src/DeclarativeUI/core/IParameterController.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/LookAndFeel/ALookAndFeel.h"
#include "jucequorvellib/src/LookAndFeel/QuorvelImageManager.h"
#include "jucequorvellib/src/Preset/InstrumentRegistry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <filesystem>
#include <set>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

using XmlNode = rapidxml::xml_node<char>;
using XMLUtils::NameOf;
using XMLUtils::ValueOf;
using Clock = std::chrono::steady_clock;

constexpr const char* kUIBuilder = "jucequorvellib/src/DeclarativeUI/UIBuilder";

std::int64_t MicrosecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

// Configuration elements inside widget elements: never widgets.
bool IsNonWidget(std::string_view tag)
{
    static const std::set<std::string_view> kTags{"graphics", "multiple_params",   "input-submenu", "output-submenu",
                                                  "submenu",  "signals",           "point",         "lookandfeel",
                                                  "content",  "project-save-popup"};
    return kTags.count(tag) != 0;
}

constexpr std::array<std::string_view, 13> kSlotSkippedActionsFiles{
    "gui_xml/gui-tuto-generated.xml",
    "gui_xml/gui-about-generated.xml",
    "gui_xml/gui-toolbar-generated.xml",
    "gui_xml/ZK7-tutorial-generated.xml",
    "gui_xml/gui-side-panel-generated.xml",
    "gui_xml/gui-preset-info-generated.xml",
    "gui_xml/gui-preset-info-overriden.xml",
    "gui_xml/gui-preset-browser-generated.xml",
    "gui_xml/gui-bottom-toolbar-generated.xml",
    "gui_xml/gui-preset-browser-common-generated.xml",
    "gui_xml/gui-preset-browser-common-overriden.xml",
    "gui_xml/gui-preset-browser-with-info-generated.xml",
    "gui_xml/gui-preset-browser-with-info-overriden.xml",
};

constexpr std::array<std::string_view, 2> kSlotSkippedComponentFiles{
    "gui_xml/gui-macro-generated.xml",
    "gui_xml/gui-tuto-instrument-view-generated.xml",
};

} // namespace

TagRegistry<ActionCreator>& ActionFactory()
{
    static TagRegistry<ActionCreator> factory;
    return factory;
}

TagRegistry<ActionWiring>& ActionWiringFactory()
{
    static TagRegistry<ActionWiring> wirings;
    return wirings;
}

std::function<std::unique_ptr<IAccessibilityLayers>()>& AccessibilityLayersFactory()
{
    static std::function<std::unique_ptr<IAccessibilityLayers>()> factory;
    return factory;
}

TagRegistry<SampleMemoryCreator>& SampleMemoryFactory()
{
    static TagRegistry<SampleMemoryCreator> factory;
    return factory;
}

bool IsSlotSkippedActionsFile(std::string_view pathAsWritten)
{
    return std::find(kSlotSkippedActionsFiles.begin(), kSlotSkippedActionsFiles.end(), pathAsWritten)
           != kSlotSkippedActionsFiles.end();
}

bool IsSlotSkippedComponentFile(std::string_view pathAsWritten)
{
    return std::find(kSlotSkippedComponentFiles.begin(), kSlotSkippedComponentFiles.end(), pathAsWritten)
           != kSlotSkippedComponentFiles.end();
}

GuiBuild::GuiBuild(UIBuilder& hooks, SmartComponent& root, int slotIndex) : mHooks(hooks), mRoot(root)
{
    mContext.mSlotIndex = slotIndex;
    mContext.mGenerator = &hooks;
    mContext.mRootComponent = &root;
    mContext.mResolveParameterId = [this](const std::string& title, const std::string& name, bool& internal) {
        return mHooks.ResolveParamId(title, name, internal).value_or(kNoParameter);
    };
    for (const char* name : {"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"})
        mContext.mDoubleConstants[name] = 0.0;
    mContext.RegisterComponent("View Component", &root);
    // The resources may have moved since the last build (a slot's instrument folder).
    QuorvelImageManager::Instance()->UpdateSharedFolder();
    Resources* resources = Resources::Instance();
    SetFolders(resources->GetResourcesFolder(), resources->GetSearchPaths());

    mContext.mBuildXmlFileNode = [this](XmlNode* element) {
        mFiles.ProcessXMLFile(IncludePath(element), [this](XmlNode* root) {
            if (XmlNode* constants = FindSection(root, "constants"))
                BuildConstantsAndMacrosNode(mContext, constants, false);
            if (XmlNode* resolutions = FindSection(root, "resolutions"))
                ReadResolutions(resolutions);
            if (XmlNode* lookAndFeel = FindSection(root, "lookandfeel"))
                ApplyLookAndFeel(lookAndFeel);
        });
    };
    mContext.mBuildPredefXmlFile = [this](XmlNode* element) {
        mKeptDocuments.push_back(mFiles.KeepXMLFile(IncludePath(element), [this](XmlNode* root) {
            BuildConstantsAndMacrosNode(mContext, FindSection(root, "constants"), true);
            mContext.mStyles.BuildPredefinedStylesNode(mContext, FindSection(root, "predefined-styles"));
        }));
    };
    mContext.mBuildTemplateXmlFile = [this](XmlNode* element) {
        mKeptDocuments.push_back(mFiles.KeepXMLFile(IncludePath(element), [this](XmlNode* root) {
            BuildConstantsAndMacrosNode(mContext, FindSection(root, "constants"), true);
            XmlNode* templates = FindSection(root, "templates");
            if (templates == nullptr)
                QUORVEL_THROW("template-xml-file: No node templates found");
            ComponentTemplate::BuildTemplatesNode(templates, mContext);
        }));
    };
}

GuiBuild::~GuiBuild()
{
    // Actions listen to components: they go first, while the tree they observe still exists; the
    // layers before the other actions.
    mAccessibilityLayers.reset();
    mContext.DestroyActions();
    DestroySharedComponents();
}

bool GuiBuild::ApplyLookAndFeel(XmlNode* element)
{
    // The look and feel is process-wide: only the instrument's own view may change it.
    if (mContext.mSlotIndex != 0)
        return true;
    return ALookAndFeel::Instance()->InitFromXML(element, mContext);
}

void GuiBuild::SetFolders(std::string resourcesFolder, std::list<std::string> searchPaths)
{
    mContext.mResourcesFolder = resourcesFolder;
    mFiles.SetFolders(std::move(resourcesFolder), std::move(searchPaths));
}

std::string GuiBuild::IncludePath(const XmlNode* element)
{
    const auto* file = element->first_attribute("filename");
    RequireAttribute(file, __FILE__, __LINE__, "filename");
    return mContext.SubstituteConstants(std::string(ValueOf(file)));
}

bool GuiBuild::BuildUI(const std::string& guiFile, const std::string& instrumentName,
                       const std::string& replacementFile, bool addResourcePaths, XmlNode* componentsElement)
{
    mMainGuiFile = guiFile;
    mInstrumentName = instrumentName;
    auto* log = CLog::Instance();
    bool result = false;
    if (!std::filesystem::is_regular_file(guiFile)) {
        mLastError = "[XML] File not existing " + guiFile;
        log->Log("gui", CLog::kError, mLastError);
    } else {
        log->Log("gui", CLog::kNotice, "[XML] Parse file ", guiFile);
        if (addResourcePaths) {
            Resources* resources = Resources::Instance();
            if (instrumentName.empty()) {
                resources->AddNewResourcesPath(std::filesystem::path(guiFile).parent_path().string() + "/");
            } else {
                const auto [folder, candidate] = InstrumentResourcesFolders(guiFile, instrumentName);
                log->Log("init", CLog::kNotice, "[BuildUI Slot] Plexaro : instrument_resources_path : ", folder);
                resources->AddNewResourcesPath(folder + "/");
                resources->AddNewResourcesPath(candidate + "/");
            }
            SetFolders(resources->GetResourcesFolder(), resources->GetSearchPaths());
        }
        result = BuildUIFromXML(replacementFile.empty() ? guiFile : replacementFile,
                                replacementFile.empty() ? componentsElement : nullptr);
    }
    if (mContext.mRecordUsedComponents) {
        bool written = false;
        const std::string path = WriteUsedComponents(guiFile, mContext.mUsedComponents, written);
        log->Log("description", CLog::kNotice, "Record all used components on file ", path);
    }
    mKeptDocuments.clear();
    return result;
}

bool GuiBuild::BuildUIFromXML(const std::string& file, XmlNode* componentsElement)
{
    mFiles.SetCurrentPath(file);
    std::unique_ptr<XmlDocument> document;
    try {
        document = XmlDocument::FromFile(file, false);
        if (!document)
            CLog::Instance()->Log("gui", CLog::kError, " Error on opening XML document ", mMainGuiFile);
        XmlNode* root = document ? document->Root() : nullptr;
        if (root == nullptr)
            QUORVEL_THROW("Node (rootnode) required not defined");
        mContext.mSyntaxVersion = ReadSyntaxVersion(root);
        mContext.mReferenceSyntax = mContext.mSyntaxVersion >= 2;
        mFiles.BeginMain(file, mContext.mSyntaxVersion);

        ReadSkins();
        bool result = BuildConstantsAndMacrosNode(mContext, FindSection(root, "constants"), true).first;
        result = ApplyLookAndFeel(FindSection(root, "lookandfeel")) && result;
        ReadResolutions(FindSection(root, "resolutions"));
        // A root without a size (a new editor) takes the reference resolution's before its
        // children are placed: they are kept relative to it.
        if (mRoot.getWidth() == 0 && mRoot.getHeight() == 0 && !mContext.mResolutions.empty())
            mRoot.SetSize(mContext.mResolutions.back().width, mContext.mResolutions.back().height);
        mContext.mStyles.BuildPredefinedStylesNode(mContext, FindSection(root, "predefined-styles"));
        BuildSharedComponentsNode(FindSection(root, "sharedcomponents"));
        if (XmlNode* templates = FindSection(root, "templates"))
            ComponentTemplate::BuildTemplatesNode(templates, mContext);

        XmlNode* components = componentsElement != nullptr ? componentsElement : FindSection(root, "components");
        if (components == nullptr)
            QUORVEL_THROW("Node (components) required not defined");
        if (mRoot.getParentComponent() == nullptr) {
            if (mRoot.getWidth() != 0)
                mContext.mDoubleConstants["PW"] = mRoot.getWidth();
            if (mRoot.getHeight() != 0)
                mContext.mDoubleConstants["PH"] = mRoot.getHeight();
        }
        // The root keeps the size its owner gave it unless the description places it.
        if (components->first_attribute() != nullptr)
            LoadCommonAttributes(components, mRoot, mContext);
        result = BuildComponentsNode(components, mRoot, 0) && result;
        if (componentsElement == nullptr)
            if (XmlNode* actions = FindSection(root, "actions"))
                BuildActionsNode(actions);
        mContext.mTemplates.clear();
        if (componentsElement == nullptr)
            PlaceMessageManager();
        EndOfBuild();
        mFiles.EndMain();
        return result;
    } catch (const std::exception& error) {
        const std::string what = error.what();
        if (IsStrayClosingTag(what))
            CLog::Instance()->Log("gui", CLog::kError,
                                  " Error parsing the XML document, you might have too many closing brackets ",
                                  mMainGuiFile);
        mLastError = ParseFailureMessage(mFiles.RelativeToResources(mFiles.GetFailurePath()), what);
        CLog::Instance()->Log("gui", CLog::kError, mLastError);
    }
    mContext.mTemplates.clear();
    mFiles.EndMain();
    // What was built before the failure was never initialised: it must not take clicks. The root
    // itself stays usable for the error view the editor shows on it.
    for (int i = 0; i < mRoot.getNumChildComponents(); ++i)
        mRoot.getChildComponent(i)->setInterceptsMouseClicks(false, false);
    return false;
}

void GuiBuild::ReadSkins()
{
    mContext.mSkinRecords.clear();
    mContext.mSkins.clear();
    mContext.mCurrentSkin.clear();
    mContext.mStringConstants.erase("__SKIN__");
    std::string folder;
    if (!Resources::LocateFile("gui_xml/skins/", folder, false, mFiles.GetResourcesFolder(), std::list<std::string>(),
                               true))
        return;
    CLog::Instance()->Log("gui", CLog::kInfo, "Found skin folder: ", folder, "gui_xml/skins/");
    mContext.mSkinRecords = DeclarativeUI::ReadSkins(folder + "gui_xml/skins/", mContext.mSyntaxVersion);
    for (const SkinRecord& skin : mContext.mSkinRecords)
        mContext.mSkins.push_back(skin.name);
    const std::optional<std::string> stored =
        mContext.mReadSlotText ? mContext.mReadSlotText("__SKIN__") : std::optional<std::string>();
    if (!stored)
        return;
    mContext.mCurrentSkin = ChooseSkin(mContext.mSkinRecords, *stored, mContext.mSlotIndex);
    XMLUtils::AddStringConstant(mContext, "__SKIN__", mContext.mCurrentSkin, true);
}

void GuiBuild::ReadResolutions(XmlNode* element)
{
    mContext.mResolutions = DeclarativeUI::ReadResolutions(
        element, mContext.mDoubleConstants, [this](XmlNode* include) { mContext.mBuildXmlFileNode(include); });
    if (mContext.mSizeParameterId == kNoParameter || mContext.mGenerator == nullptr)
        return;
    if (mSizeController == nullptr)
        mSizeController = mContext.mGenerator->CreateParameterController(mContext.mSizeParameterId, nullptr, nullptr);
    if (!mContext.mResolutions.empty())
        QuorvelImageManager::Instance()->SetSize(mContext.mResolutions.back().path);
    if (mSizeController)
        CheckSizeParameterItems(mContext.mResolutions, mSizeController->GetItems());
}

void GuiBuild::DestroySharedComponents()
{
    // The managers listen to widgets and show in the message manager: they go first.
    mContext.mTextTooltipManager = nullptr;
    mContext.mParamTooltipManager = nullptr;
    mTextTooltipManager.reset();
    mParamTooltipManager.reset();
    mTooltipWindow.reset();
    UnregisterOwnMessageManager();
    mMessageManager.reset();
    mMessageManagerParent.clear();
    mColorSelector.reset();
}

void GuiBuild::UnregisterOwnMessageManager()
{
    // Once placed, the manager belongs to its parent and stays registered with the tree.
    if (mMessageManager == nullptr || mContext.mMessageManager != mMessageManager.get())
        return;
    mContext.mMessageManager = nullptr;
    const auto registered = mContext.mComponents.find("Message Manager");
    if (registered != mContext.mComponents.end() && registered->second == mMessageManager.get())
        mContext.mComponents.erase(registered);
}

void GuiBuild::BuildSharedComponentsNode(XmlNode* element)
{
    DestroySharedComponents();
    if (element == nullptr)
        return;
    UIBuilderUtils::PreprocessNode(
        element, mContext, "", [this](XmlNode* child) { BuildSharedComponent(child); }, 0);
}

void GuiBuild::BuildSharedComponent(XmlNode* child)
{
    const std::string tag(NameOf(child));
    if (mContext.mRecordUsedComponents)
        mContext.mUsedComponents.insert(tag);
    if (tag == "text_tooltip") {
        mTextTooltipManager.reset();
        mTooltipWindow = std::make_unique<Tooltip>();
        mTextTooltipManager = std::make_unique<TextTooltipManager>("Tooltip_Listener", *mTooltipWindow);
        mContext.mTextTooltipManager = mTextTooltipManager.get();
    } else if (tag == "messagemanager") {
        BuildMessageManager(child);
    } else if (tag == "predef-xml-file") {
        mContext.mBuildPredefXmlFile(child);
    } else if (tag == "color_selector") {
        mColorSelector = std::make_unique<ColorSelector>(mDesktopWindows);
    } else if (tag == "predefined-style") {
        mContext.mStyles.AddPredefinedStyle(mContext, child);
    } else if (tag == "template-xml-file") {
        mContext.mBuildTemplateXmlFile(child);
    } else if (tag == "dialog_midi_assign") {
        // Accepted for older descriptions; the MIDI assignment dialog is built elsewhere.
    } else if (tag == "multi_sample_memory" || tag == "swappable_sample_memory") {
        const SampleMemoryCreator* creator = SampleMemoryFactory().Find(tag);
        if (creator == nullptr)
            throw CException("sharedcomponent - " + tag + ": sample memories are not available in this build",
                             kUIBuilder, __LINE__);
        SShared::SharedSignalSource memory = (*creator)(child, mContext);
        if (memory.signals != nullptr)
            mContext.mSharedSampleMemories.push_back(std::move(memory));
    } else if (!mHooks.BuildProductSharedComponent(child)) {
        throw CException("sharedcomponent - Node not existing " + tag, kUIBuilder, __LINE__);
    }
}

void GuiBuild::BuildMessageManager(XmlNode* element)
{
    if (mTextTooltipManager != nullptr)
        throw CException("Can't have both \"text_tooltip\" and \"messagemanager\".", kUIBuilder, __LINE__);
    UnregisterOwnMessageManager();
    mMessageManager = MessageManagerControlled::Create(element, "Message Manager", mContext);
    mMessageManager->SetRenderContext(mRoot.GetRenderContext());
    mMessageManager->SetHosted(mContext.mHosted);
    mContext.mMessageManager = mMessageManager.get();
    if (mContext.FindComponent("Message Manager") == nullptr)
        mContext.RegisterComponent("Message Manager", mMessageManager.get());
    if (const auto* parent = element->first_attribute("parent"))
        mMessageManagerParent = std::string(ValueOf(parent));
    mParamTooltipManager = std::make_unique<ParamTooltipManager>("Tooltip_Listener", *mMessageManager);
    mContext.mParamTooltipManager = mParamTooltipManager.get();
    mTextTooltipManager = std::make_unique<TextTooltipManager>("Tooltip_Listener", *mMessageManager);
    mContext.mTextTooltipManager = mTextTooltipManager.get();
}

void GuiBuild::PlaceMessageManager()
{
    if (mMessageManager == nullptr)
        return;
    SmartComponent* parent = &mRoot;
    if (!mMessageManagerParent.empty()) {
        parent = mContext.FindComponent(mMessageManagerParent);
        if (parent == nullptr)
            throw CException("Couldn't find component " + mMessageManagerParent + " (parent of messagemanager)",
                             "BuildUIFromXML", __LINE__);
    }
    SmartComponent* const manager = mMessageManager.get();
    manager->setVisible(true);
    parent->addAndMakeVisible(manager);
    parent->AddNamedChild(std::move(mMessageManager));
    manager->UpdateAfterChildrenLoading();
}

Signals* GuiBuild::FindSharedMemoryComponent(const XmlNode* element)
{
    const XmlNode* style = UIBuilderUtils::GetStyleOf(mContext, element);
    if (XMLUtils::FindAttribute("memory-index", element, style) == nullptr)
        return nullptr;
    const int index = XMLUtils::GetIntAttribute("memory-index", element, style, 0, mContext.mDoubleConstants, INT_MAX);
    return mContext.FindSharedMemory(index);
}

bool GuiBuild::BuildComponentsNode(XmlNode* node, SmartComponent& parent, int depth)
{
    mContext.mDoubleConstants["PW"] = parent.getWidth();
    mContext.mDoubleConstants["PH"] = parent.getHeight();
    UIBuilderUtils::PreprocessNode(
        node, mContext, "",
        [&](XmlNode* child) {
            const std::string_view tag = NameOf(child);
            if (tag == "components")
                BuildComponentsNode(child, parent, depth);
            else if (tag != "params")
                BuildComponentNode(child, parent, depth);
            SetSiblingConstants(parent);
        },
        UIBuilderUtils::kNumericLoopValues | UIBuilderUtils::kTimeArrays);
    return true;
}

void GuiBuild::SetSiblingConstants(SmartComponent& parent)
{
    auto& constants = mContext.mDoubleConstants;
    constants["PW"] = parent.getWidth();
    constants["PH"] = parent.getHeight();
    const SmartComponent* previous = parent.FindChild(parent.GetLastAddedChildName(), false);
    if (previous == nullptr)
        return;
    SetPreviousBoundsConstants(mContext, previous->getBounds());
}

void GuiBuild::BuildComponentNode(XmlNode* node, SmartComponent& parent, int depth)
{
    std::string tag(NameOf(node));
    for (int pass = 0; pass < 2 && tag == "component"; ++pass) {
        const XmlNode* style = UIBuilderUtils::GetStyleOf(mContext, node);
        const auto* attribute = XMLUtils::FindAttribute("component", node, style);
        tag = attribute == nullptr ? std::string("smartcomponent") : mContext.ResolveValue(ValueOf(attribute));
        if (tag.empty())
            throw CException("Use of generic component tag <component/> but \" component\" attribute is left empty.",
                             kUIBuilder, pass == 0 ? 2017 : 2036);
    }
    if (mContext.mRecordUsedComponents)
        mContext.mUsedComponents.insert(tag);
    if (IsNonWidget(tag))
        return;
    if (tag == "xmlfile_component") {
        BuildXMLFileComponentNode(parent, depth, node);
        return;
    }
    const Clock::time_point start = Clock::now();
    const auto* titleAttribute = node->first_attribute("title");
    if (titleAttribute == nullptr)
        throw CException(tag + ": Attribute (title) required not defined. Parent: " + parent.getName().toStdString(),
                         kUIBuilder, 2069);
    const std::string title = mContext.ResolveValue(ValueOf(titleAttribute));
    bool buildChildren = true;
    std::unique_ptr<SmartComponent> widget = CreateComponentFromTag(node, tag, title, buildChildren);
    if (widget == nullptr)
        throw CException(NodeNotExistingMessage(depth, tag, title), "BuildComponentNode", 2079);
    SmartComponent* const built = widget.get();
    AddChildComponent(parent, std::move(widget), node);
    mComponentTimes[tag] += MicrosecondsSince(start);
    if (buildChildren && !BuildComponentsNode(node, *built, depth + 1))
        throw CException("[XML] Error to build children of node " + tag + " title = " + title, "BuildComponentNode",
                         2092);
    const Clock::time_point update = Clock::now();
    built->UpdateAfterChildrenLoading();
    mComponentTimes[tag] += MicrosecondsSince(update);
}

std::unique_ptr<SmartComponent> GuiBuild::CreateComponentFromTag(XmlNode* node, const std::string& tag,
                                                                 const std::string& title, bool& buildChildren)
{
    std::unique_ptr<SmartComponent> widget = CreateFromRule(node, tag, title, buildChildren);
    if (widget != nullptr) {
        if (ComponentTagRuleOf(tag).noChildWidgets)
            buildChildren = false;
        KeepSpecialWidget(tag, *widget);
        return widget;
    }
    if (!tag.empty() && ComponentFactory::Instance().Find(tag) != nullptr)
        return nullptr;
    // No creator for the tag: the product's sliders, its variants' widgets, its own widgets.
    SmartComponent* slider = nullptr;
    if (mHooks.CreateSliderComponent(slider, node, tag, title)) {
        buildChildren = false;
        return std::unique_ptr<SmartComponent>(slider);
    }
    if (!mInstrumentName.empty() && IsProductVariantInstrument(GetInstrumentIdFromName(mInstrumentName)))
        return std::unique_ptr<SmartComponent>(mHooks.CreateProductVariantComponent(node, title, buildChildren));
    return std::unique_ptr<SmartComponent>(mHooks.CreateProductComponent(node, title));
}

std::unique_ptr<SmartComponent> GuiBuild::CreateFromRule(XmlNode* node, const std::string& tag,
                                                         const std::string& title, bool& buildChildren)
{
    using Slots = ComponentTagRule::Slots;
    const ComponentTagRule& rule = ComponentTagRuleOf(tag);
    const bool otherSlot = mContext.mSlotIndex != 0;
    const auto plain = [&] {
        buildChildren = false;
        return std::make_unique<SmartComponent>(title);
    };
    std::string creatorTag = tag;
    switch (rule.slots) {
    case Slots::Same:
        break;
    case Slots::PlainOutsideSlot0:
        if (otherSlot)
            return plain();
        break;
    case Slots::PlainForFirstFamily:
        if (otherSlot && mInstrumentName == kFirstFamilyInstrument)
            return plain();
        break;
    case Slots::LegacyForFirstFamily:
        if (otherSlot && mInstrumentName == kFirstFamilyInstrument)
            creatorTag = LegacyTag(tag);
        break;
    case Slots::ProductFirst:
        if (!otherSlot) {
            if (SmartComponent* product = mHooks.CreateProductComponent(node, title))
                return std::unique_ptr<SmartComponent>(product);
        } else if (mInstrumentName == kSecondFamilyInstrument) {
            buildChildren = false;
        }
        break;
    }
    if (creatorTag.empty())
        return nullptr;
    const ComponentCreator* creator = ComponentFactory::Instance().Find(creatorTag);
    if (creator == nullptr)
        return nullptr;
    ComponentRequest request{node, tag, title, mContext, buildChildren};
    if (rule.takesSampleMemory)
        request.sampleMemory = FindSharedMemoryComponent(node);
    std::unique_ptr<SmartComponent> widget = (*creator)(request);
    buildChildren = request.buildChildren;
    return widget;
}

void GuiBuild::KeepSpecialWidget(const std::string& tag, SmartComponent& widget)
{
    using Keeps = ComponentTagRule::Keeps;
    switch (ComponentTagRuleOf(tag).keeps) {
    case Keeps::Nothing:
        break;
    case Keeps::ResolutionListener:
        if (auto* resizer = dynamic_cast<IWindowResizer*>(&widget))
            AddResolutionListener(resizer);
        break;
    case Keeps::SampleMissingPopup:
        mSampleMissingPopup = &widget;
        break;
    case Keeps::TutorialZone:
        mTutoZoneSelection = &widget;
        break;
    case Keeps::LogOutput:
        if (auto* output = dynamic_cast<CLog::Output*>(&widget))
            mLogOutput.Install(output);
        break;
    }
}

void GuiBuild::AddChildComponent(SmartComponent& parent, std::unique_ptr<SmartComponent> widget, XmlNode* node)
{
    parent.addAndMakeVisible(widget.get());
    widget->InitRenderContext();
    for (const char* name : {"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"})
        mContext.mDoubleConstants[name] = 0.0;
    LoadCommonAttributes(node, *widget, mContext);
    if (mTextTooltipManager != nullptr)
        mTextTooltipManager->Add(*widget);
    const std::string name = widget->getName().toStdString();
    parent.AddNamedChild(std::move(widget));
    mContext.RegisterComponent(name, parent.FindChild(name, false));
}

void GuiBuild::BuildXMLFileComponentNode(SmartComponent& parent, int depth, XmlNode* node)
{
    const auto* titleAttribute = node->first_attribute("title");
    RequireAttribute(titleAttribute, __FILE__, __LINE__, "title");
    const std::string title = mContext.ResolveValue(ValueOf(titleAttribute));
    if (node->first_node() != nullptr)
        throw CException("XML File component " + title + " Should not have children", "BuildXMLFileComponentNode",
                         __LINE__);
    const std::string path = IncludePath(node);
    const bool otherSlot = mContext.mSlotIndex != 0;
    const auto standIn = [&] { parent.AddNamedChild(std::make_unique<SmartComponent>(title)); };
    if (otherSlot && IsSlotSkippedComponentFile(path)) {
        standIn();
        return;
    }
    CLog::Instance()->Log("gui", CLog::kInfo, "Read xmlfilecomponent ", path);
    mFiles.ProcessXMLFile(path, [&](XmlNode* root) {
        if (XmlNode* constants = FindSection(root, "constants"))
            BuildConstantsAndMacrosNode(mContext, constants, false);
        XmlNode* styles = FindSection(root, "predefined-styles");
        if (styles != nullptr)
            mContext.mStyles.BuildPredefinedStylesNode(mContext, styles);
        XmlNode* templates = FindSection(root, "templates");
        if (templates != nullptr)
            ComponentTemplate::BuildTemplatesNode(templates, mContext);
        if (XmlNode* components = FindSection(root, "components")) {
            if (components->first_attribute() != nullptr) {
                auto wrapper = std::make_unique<SmartComponent>(title);
                SmartComponent* const built = wrapper.get();
                AddChildComponent(parent, std::move(wrapper), components);
                BuildComponentsNode(components, *built, depth);
                built->UpdateAfterChildrenLoading();
            } else {
                BuildComponentsNode(components, parent, depth);
            }
        }
        if (styles != nullptr)
            mContext.mStyles.CleanPredefinedStylesFromNode(mContext, styles);
        if (XmlNode* actions = FindSection(root, "actions")) {
            if (otherSlot && IsSlotSkippedActionsFile(path)) {
                // A hosted view has no toolbar, browser or tutorial for these actions to drive;
                // the stand-in keeps the title taken. The file's templates go with its document,
                // as for any other file: kept, they would point into freed text.
                standIn();
            } else {
                BuildActionsNode(actions);
            }
        }
        if (templates != nullptr)
            std::erase_if(mContext.mTemplates,
                          [templates](const auto& entry) { return entry.second.definedIn == templates; });
    });
}

void GuiBuild::BuildActionsNode(XmlNode* node)
{
    UIBuilderUtils::PreprocessNode(
        node, mContext, "", [this](XmlNode* child) { BuildActionChild(child); }, UIBuilderUtils::kNumericLoopValues);
}

void GuiBuild::BuildActionChild(XmlNode* child)
{
    const std::string tag(NameOf(child));
    if (tag == "actions") {
        BuildActionsNode(child);
        return;
    }
    if (mContext.mRecordUsedComponents)
        mContext.mUsedComponents.insert(tag);
    const Clock::time_point start = Clock::now();
    if (tag == "connect" || tag == "multi_connect") {
        if (tag == "connect")
            BuildConnectNode(child, mContext, mContext);
        else
            BuildMultiConnectNode(child, mContext, mContext);
        mActionTimes[tag] += MicrosecondsSince(start);
        return;
    }
    const auto* titleAttribute = child->first_attribute("title");
    RequireAttribute(titleAttribute, __FILE__, __LINE__, "title");
    const std::string title = mContext.ResolveValue(ValueOf(titleAttribute));
    if (tag == "accessibilitylayer") {
        // The layers manager comes with the first declaration.
        if (mAccessibilityLayers == nullptr && AccessibilityLayersFactory())
            mAccessibilityLayers = AccessibilityLayersFactory()();
        if (mAccessibilityLayers != nullptr)
            mAccessibilityLayers->LoadAttributes(child, title, mContext);
        return;
    }
    CLog::Instance()->Log("gui", CLog::kNotice, "[XML] Add actions ", tag, " (", title, ")");
    std::unique_ptr<ISmartComponentListener> action;
    if (const ActionCreator* creator = ActionFactory().Find(tag))
        action = (*creator)(child, title, mContext);
    else
        action.reset(mHooks.CreateProductAction(child, title));
    if (action == nullptr) {
        if (tag == "tuto_action") {
            mActionTimes[tag] += MicrosecondsSince(start);
            return;
        }
        throw CException("Actions - Node not existing " + tag + " title = " + title, "operator()", __LINE__);
    }
    if (const ActionWiring* wiring = ActionWiringFactory().Find(tag))
        (*wiring)(*action, child, title, mContext);
    mContext.RegisterAction(title, std::move(action));
    mActionTimes[tag] += MicrosecondsSince(start);
}

void GuiBuild::EndOfBuild()
{
    for (const auto& [name, component] : mContext.mComponents)
        if (component != nullptr)
            component->InitAfterAllGUILoaded(mContext);
    for (const auto& [name, action] : mContext.mActions)
        action->onAllGUILoaded();
    if (mAccessibilityLayers != nullptr)
        mAccessibilityLayers->BuildLayers(mContext);
    for (const auto& [name, component] : mContext.mComponents)
        if (component != nullptr)
            component->RebuildContent();
    CacheToolbarComponents();

    auto* log = CLog::Instance();
    std::int64_t total = 0;
    for (const auto* table : {&mComponentTimes, &mActionTimes})
        for (const auto& [tag, microseconds] : *table) {
            log->Log("timing", CLog::kDebug, "[", tag, "] BuildUI Loading time : ", microseconds / 1000, " ms.");
            total += microseconds;
        }
    log->Log("timing", CLog::kInfo, "[CONSTANTS] BuildUI Loading time : ", mContext.mConstantsTime.count() / 1000,
             " ms.");
    log->Log("timing", CLog::kInfo, "[COMPONENTS+ACTIONS] BuildUI Loading time : ", total / 1000, " ms.");
    log->Log("timing", CLog::kInfo, "[IMAGES] BuildUI Loading time : ",
             QuorvelImageManager::Instance()->GetTotalLoadTimeMicroseconds() / 1000, " ms.");
    log->Log("timing", CLog::kInfo, "[XML] Parse file OK. (", mContext.mComponents.size(), " Components)");
}

void GuiBuild::SetResolution(const std::string& name)
{
    if (mInSetResolution)
        return;
    mInSetResolution = true;
    if (mResizingMark)
        mResizingMark(true);
    struct Done
    {
        GuiBuild& build;
        ~Done()
        {
            if (build.mResizingMark)
                build.mResizingMark(false);
            build.mInSetResolution = false;
        }
    } done{*this};

    mContext.mCurrentSizeName = name;
    const auto& resolutions = mContext.mResolutions;
    const ResolutionRecord* record = FindResolution(resolutions, name);
    if (record == nullptr) {
        if (!name.empty())
            CLog::Instance()->Log("gui", CLog::kError, "Resolution ", name, " not found in UIBuilder");
        if (!resolutions.empty())
            mRoot.SetSize(resolutions.back().width, resolutions.back().height);
        return;
    }
    const int index = static_cast<int>(record - resolutions.data());
    if (mSizeController != nullptr && mContext.mSlotIndex == 0) {
        const float value = SizeParameterValue(index, mSizeController->GetItemCount());
        if (value != mSizeController->GetNormalizedValue())
            mSizeController->SetValueFromGui(true, value);
    }
    UpdateImageSetForScreen();
    UpdateRootCompSize();
    std::erase_if(mResolutionListeners,
                  [](const ResolutionListener& entry) { return entry.isComponent && entry.component == nullptr; });
    // A listener may add or remove listeners: each is told only while it is still listed.
    std::vector<IWindowResizer*> listeners;
    for (const ResolutionListener& entry : mResolutionListeners)
        listeners.push_back(entry.listener);
    for (IWindowResizer* listener : listeners) {
        const auto listed = std::find_if(mResolutionListeners.begin(), mResolutionListeners.end(),
                                         [listener](const ResolutionListener& entry) {
                                             return entry.listener == listener
                                                    && (!entry.isComponent || entry.component != nullptr);
                                         });
        if (listed != mResolutionListeners.end())
            listener->OnResolutionChanged();
    }
}

void GuiBuild::UpdateRootCompSize()
{
    const ResolutionRecord* record = FindResolution(mContext.mResolutions, mContext.mCurrentSizeName);
    if (record == nullptr)
        return;
    const auto invalid = [](const std::string& name) {
        CLog::Instance()->Log("gui", CLog::kError, "Resolution ", name, " Invalid name, should be of type 90% ");
    };
    if (!ParsePercent(record->name)) {
        invalid(record->name);
        return;
    }
    // A host container sizes the views of its slots itself.
    if (mContext.mSlotIndex != 0)
        return;
    const std::optional<float> scale = GuiScale(mContext.mResolutions, record->name);
    if (!scale) {
        invalid(mContext.mResolutions.back().name);
        return;
    }
    mContext.mGuiScale = *scale;
    if (QuorvelContext* renderContext = mRoot.GetRenderContext())
        renderContext->SetScale(*scale);
    mRoot.SetSize(record->width, record->height);
    ALookAndFeel::Instance()->SetGlobalScale(*scale);
}

void GuiBuild::UpdateImageSetForScreen()
{
    if (FindResolution(mContext.mResolutions, mContext.mCurrentSizeName) == nullptr)
        return;
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(mRoot.getScreenPosition());
    if (display == nullptr)
        return;
    UpdateImageSetForScale(display->scale);
}

void GuiBuild::UpdateImageSetForScale(double displayScale)
{
    const std::string imageSet = ChooseImageSet(mContext.mResolutions, mContext.mCurrentSizeName, displayScale);
    if (!imageSet.empty() && mImageSetSelection)
        QuorvelImageManager::Instance()->SetSize(imageSet);
}

void GuiBuild::AddResolutionListener(IWindowResizer* listener)
{
    if (listener == nullptr)
        return;
    for (const ResolutionListener& entry : mResolutionListeners)
        if (entry.listener == listener)
            return;
    auto* component = dynamic_cast<juce::Component*>(listener);
    mResolutionListeners.push_back({listener, component, component != nullptr});
}

void GuiBuild::RemoveResolutionListener(IWindowResizer* listener)
{
    std::erase_if(mResolutionListeners, [listener](const ResolutionListener& entry) { return entry.listener == listener; });
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
