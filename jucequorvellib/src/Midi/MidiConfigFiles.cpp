// The manager's configuration files: paths, loading and saving.
#include "jucequorvellib/src/Midi/MidiConfigManager.h"

#include "basictools/CLog.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/Midi/MidiConfigDocument.h"

#include <filesystem>
#include <memory>

namespace Quorvel::JuceQuorvelLib {

namespace {

using XmlNode = rapidxml::xml_node<char>;

constexpr const char* kMidiConfigFileName = "plugin.prefmidi.xml";
constexpr const char* kControllersFileName = "controllers.prefmidi.xml";

std::string JoinPath(std::string folder, std::string_view name)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    folder.append(name);
    return folder;
}

// The folder above the resources folder, where user files live beside "resources/".
std::string UserTmpFolder(const std::string& resourcesFolder)
{
    std::string folder = resourcesFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return JoinPath(std::filesystem::path(folder).parent_path().string(), "tmp");
}

bool IsExpectedFactoryLayout(std::string_view name)
{
    return name == "Generic" || name == "Pellix 3" || name == "Tonnard";
}

// A file whose configurations are added to another's: an include or the shared controller
// file. One that cannot be read or has no root adds nothing and the load goes on.
void AppendConfigsOfFile(MidiConfigList& out, const std::string& path, const ParamNameResolver& resolver,
                         const char* what)
{
    std::unique_ptr<rapidxml::xml_document<char>> document;
    std::string buffer;
    const XmlNode* root = xml_tools::ParseXmlFileRoot(path, document, buffer, false);
    if (root == nullptr) {
        QUORVEL_LOG("midi", CLog::kWarning, "Skipped ", what,
                    " midi config file that cannot be read or has no rootnode : ", path);
        return;
    }
    MidiConfigManager::GetMidiConfigsFromXmlDocument(out, root->first_node(), resolver);
}

} // namespace

std::string MidiConfigManager::GetFactoryMidiConfigsPath() const
{
    return JoinPath(mLocations.mResourcesFolder(), kMidiConfigFileName);
}

std::string MidiConfigManager::GetUserMidiConfigsPath() const
{
    return JoinPath(UserTmpFolder(mLocations.mResourcesFolder()), kMidiConfigFileName);
}

std::string MidiConfigManager::GetUserFallbackMidiConfigsPath() const
{
    return JoinPath(UserTmpFolder(mLocations.mResourcesFolder()), kControllersFileName);
}

bool MidiConfigManager::LoadMIDIConfigFiles(bool includeFactoryFile)
{
    bool ok = true;
    std::error_code error;
    const std::string factoryPath = GetFactoryMidiConfigsPath();
    if (includeFactoryFile && std::filesystem::is_regular_file(factoryPath, error))
        ok = LoadMIDIConfigs(factoryPath, true) && ok;
    const std::string userPath = GetUserMidiConfigsPath();
    if (std::filesystem::exists(userPath, error))
        ok = LoadMIDIConfigs(userPath, false) && ok;
    return ok;
}

bool MidiConfigManager::LoadMIDIConfigs(const std::string& path, bool factory)
{
    const bool ok = LoadMIDIConfigs(path, false, ParamNameResolver(), !factory);
    if (!ok && factory)
        QUORVEL_LOG("midi", CLog::kError, "Failed to load factory MIDI Config on file ", path);
    return ok;
}

bool MidiConfigManager::LoadFallbackMIDIConfigs(const std::string& path, const ParamNameResolver& resolver, bool isUser)
{
    const bool ok = LoadMIDIConfigs(path, true, resolver, isUser);
    if (!ok)
        QUORVEL_LOG("midi", CLog::kError, "Failed to load controller MIDI Config on file ", path);
    return ok;
}

bool MidiConfigManager::LoadMIDIConfigs(const std::string& path, bool isFallback, const ParamNameResolver& resolver,
                                        bool isUser)
{
    const bool isFactory = !isFallback && !isUser;
    const bool isUserControllers = isFallback && isUser;
    bool result = true;
    try {
        std::unique_ptr<rapidxml::xml_document<char>> document;
        std::string buffer;
        const XmlNode* root = MidiConfigDocument::OpenRoot(path, document, buffer, "LoadMIDIConfigs");
        if (root == nullptr)
            return false;

        MidiConfigList read;
        GetMidiConfigsFromXmlDocument(read, root->first_node(), resolver);

        const std::string folder = std::filesystem::path(path).parent_path().string();
        for (const XmlNode* include = root->first_node("include"); include != nullptr;
             include = include->next_sibling("include")) {
            const std::string name = xml_tools::GetRequiredAttribute(include, "controllers");
            AppendConfigsOfFile(read, JoinPath(folder, name), resolver, "included");
        }

        if (isFallback && mLocations.mSharedFolder) {
            const std::string shared = mLocations.mSharedFolder();
            if (!shared.empty()) {
                const std::string sharedFile =
                    JoinPath(JoinPath(shared, "controllers"), mLocations.mSharedControllerFileName);
                std::error_code error;
                if (std::filesystem::exists(sharedFile, error))
                    AppendConfigsOfFile(read, sharedFile, resolver, "shared");
            }
        }

        for (MidiAssignmentConfig& config : read) {
            if (isFactory) {
                config.mFactory = true;
                if (std::string_view(config.mName) == "Default")
                    config.SetName("Generic");
                if (!IsExpectedFactoryLayout(config.mName)) {
                    CLog::Instance()->Log("midi", CLog::kError, "The factory midi config ", config.GetName(),
                                          " is not recognized as one of the expected layout");
                    result = false;
                    break;
                }
            } else if (isFallback) {
                config.mFactory = true;
            } else if (std::string_view(config.mName) == "Empty") {
                continue;
            }
            if (isUserControllers)
                UpdateMidiConfig(config.GetKey(), config, true);
            else
                AddMidiConfig(config.GetKey(), config, isFallback);
        }

        if (result && isFactory && !MidiConfigExists({"Empty", true})) {
            MidiAssignmentConfig empty;
            empty.SetName("Empty");
            empty.mFactory = true;
            empty.mReadOnly = true;
            AddMidiConfig(empty.GetKey(), empty, false);
        }

        if (result && isUserControllers) {
            SetCurrentFallbackMidiConfigName(mFallbackConfigName);
        } else if (result) {
            if (const XmlNode* defaults = root->first_node("defaultmidiconfig")) {
                const auto* nameAttribute = defaults->first_attribute("name");
                const std::string name = nameAttribute != nullptr ? nameAttribute->value() : std::string();
                if (isUser) {
                    const auto* factoryAttribute = defaults->first_attribute("factory");
                    const bool factory = factoryAttribute != nullptr &&
                                         xml_tools::ParseBool(factoryAttribute->value(), "defaultmidiconfig", "factory");
                    mDefaultConfig = {name, factory};
                    SetCurrentMidiConfigName(mDefaultConfig);
                } else if (isFallback) {
                    SetCurrentFallbackMidiConfigName(name);
                }
            }
            for (const XmlNode* node = root->first_node("defaultconfigcontrollers"); node != nullptr;
                 node = node->next_sibling("defaultconfigcontrollers")) {
                const std::string controller = xml_tools::GetRequiredAttribute(node, "midicontrollername");
                const std::string config = xml_tools::GetRequiredAttribute(node, "config");
                mControllerConfigNames[static_cast<std::size_t>(GetControllerNameIndex(controller))] = config;
            }
        }
    } catch (const std::exception& error) {
        MidiConfigDocument::LogParseError(path, error, "LoadMIDIConfigs");
        result = false;
    }
    PublishAssignments();
    return result;
}

bool MidiConfigManager::SaveMIDIConfigs(const std::string& path, bool fallback)
{
    if (fallback)
        StoreMidiConfigInList(true);
    const auto fill = [&](rapidxml::xml_document<char>& document, XmlNode* root) {
        xml_tools::AppendAttribute(document, root, "version", "2");
        if (fallback) {
            for (const auto& config : mFallbackConfigs)
                WriteMidiConfigNode(document, root, config, true);
            return;
        }
        XmlNode* defaults = xml_tools::AppendChild(document, "defaultmidiconfig", root);
        xml_tools::AppendAttribute(document, defaults, "deprecated", "1");
        xml_tools::AppendAttribute(document, defaults, "name", mDefaultConfig.mName);
        xml_tools::AppendAttribute(document, defaults, "factory", mDefaultConfig.mFactory ? "1" : "0");
        for (int row = 0; row < kNbKnownControllers; ++row) {
            const std::string& config = mControllerConfigNames[static_cast<std::size_t>(row)];
            if (config.empty())
                continue;
            XmlNode* node = xml_tools::AppendChild(document, "defaultconfigcontrollers", root);
            xml_tools::AppendAttribute(document, node, "midicontrollername",
                                       KnownControllerNames()[static_cast<std::size_t>(row)]);
            xml_tools::AppendAttribute(document, node, "config", config);
        }
        // Factory configurations live in the factory file only.
        for (const auto& config : mConfigs)
            if (!config.mFactory)
                WriteMidiConfigNode(document, root, config, false);
    };
    return MidiConfigDocument::Write(path, fill, "SaveMIDIConfigs");
}

bool MidiConfigManager::SaveAllMIDIConfigs()
{
    const bool main = SaveMIDIConfigs(GetUserMidiConfigsPath(), false);
    const bool controllers = SaveMIDIConfigs(GetUserFallbackMidiConfigsPath(), true);
    return main && controllers;
}

} // namespace Quorvel::JuceQuorvelLib
