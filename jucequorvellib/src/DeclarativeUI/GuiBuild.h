#pragma once

#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/DeclarativeUI/core/DescriptionFiles.h"
#include "jucequorvellib/src/DeclarativeUI/core/LogOutputSwap.h"
#include "jucequorvellib/src/DeclarativeUI/core/TagTables.h"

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

class UIBuilder;

// Creates one action of the actions node from its element and title.
using ActionCreator = std::function<std::unique_ptr<ISmartComponentListener>(
    rapidxml::xml_node<char>* node, const std::string& title, SShared& context)>;

// The process-wide action creators by tag; subsystems register their actions as they arrive.
TagRegistry<ActionCreator>& ActionFactory();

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
    // The GUI size; the root takes its size and the context its scale.
    void SetResolution(const std::string& name);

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
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
