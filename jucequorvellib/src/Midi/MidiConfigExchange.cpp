// Moving configurations between the lists, the working copies, single-configuration files and
// the plug-in state.
#include "jucequorvellib/src/Midi/MidiConfigManager.h"

#include "basictools/CLog.h"
#include "jucequorvellib/src/Midi/MidiConfigDocument.h"
#include "basictools/xml/XmlDocument.h"
#include "basictools/xml/xml_tools.h"

#include <filesystem>
#include <memory>

namespace Quorvel::JuceQuorvelLib {

namespace {

using XmlNode = rapidxml::xml_node<char>;

// Whether two configurations assign their controllers alike, as far as the state text tells.
bool SameControllerAssignments(const MidiAssignmentConfig& stored, const MidiAssignmentConfig& read)
{
    if (stored.mCCs.size() != read.mCCs.size())
        return false;
    for (const auto& [key, cc] : stored.mCCs) {
        const auto it = read.mCCs.find(key);
        if (it == read.mCCs.end())
            return false;
        const MidiCCAssignment& other = it->second;
        if (cc.mParamId != other.mParamId || (cc.mIsRelative != 0) != (other.mIsRelative != 0) ||
            cc.mMin != other.mMin || cc.mMax != other.mMax || cc.mTakeover != other.mTakeover ||
            cc.mIgnore != other.mIgnore || cc.mEditable != other.mEditable || cc.mNonExclusive != other.mNonExclusive)
            return false;
    }
    return true;
}

// `name` with `suffix`, the name cut so that the whole fits a configuration name.
std::string WithSuffix(const std::string& name, const std::string& suffix)
{
    const std::size_t room = MidiAssignmentConfig::kNameCapacity - 1 - suffix.size();
    return name.substr(0, std::min(name.size(), room)) + suffix;
}

} // namespace

bool MidiConfigManager::AddMidiConfigAndSave(const MidiAssignmentConfig& config, const std::string& path,
                                             bool toFallbackList)
{
    // Merge what the file holds first; a file not written yet is no error.
    std::error_code error;
    if (std::filesystem::exists(path, error))
        LoadMIDIConfigs(path, config.mFactory);
    const MidiConfigKey key = config.GetKey();
    const bool existed = MidiConfigExists(key);
    AddMidiConfig(key, config, toFallbackList);
    SetCurrentMidiConfigName(key);
    StoreMidiConfigInList(false);
    SaveMIDIConfigs(path, false);
    return existed;
}

bool MidiConfigManager::AddMidiConfigToFile(const MidiAssignmentConfig& config, bool factoryFile)
{
    if (factoryFile)
        return AddMidiConfigAndSave(config, GetFactoryMidiConfigsPath(), true);
    return AddMidiConfigAndSave(config, GetUserMidiConfigsPath(), false);
}

bool MidiConfigManager::ExportCurrentMIDIConfigOnFile(const std::string& path, const std::string& name) const
{
    MidiAssignmentConfig copy = mCurrentConfig;
    copy.SetName(name);
    copy.mFactory = false;
    return MidiConfigDocument::Write(
        path, [&](rapidxml::xml_document<char>& document, XmlNode* root) { WriteMidiConfigNode(document, root, copy, false); },
        "ExportCurrentMIDIConfigOnFile");
}

bool MidiConfigManager::ImportMIDIConfigFromFile(const std::string& path, std::string& name)
{
    MidiConfigList read;
    try {
        std::unique_ptr<rapidxml::xml_document<char>> document;
        std::string buffer;
        const XmlNode* root = MidiConfigDocument::OpenRoot(path, document, buffer, "ImportMIDIConfigFromFile");
        if (root == nullptr)
            return false;
        GetMidiConfigsFromXmlDocument(read, root->first_node(), ParamNameResolver());
    } catch (const std::exception& error) {
        MidiConfigDocument::LogParseError(path, error, "ImportMIDIConfigFromFile");
        return false;
    }

    for (MidiAssignmentConfig& config : read) {
        // The import is always a user configuration, and it never takes the place of one that
        // is there: the name grows until neither its own key nor the user key is taken.
        const bool fileFactory = config.mFactory;
        const auto taken = [&](const std::string& candidate) {
            return MidiConfigExists({candidate, fileFactory}) || MidiConfigExists({candidate, false});
        };
        std::string candidate = config.GetName();
        while (taken(candidate) && candidate.size() + 2 < MidiAssignmentConfig::kNameCapacity)
            candidate += "_1";
        for (int i = 1; taken(candidate); ++i)
            candidate = WithSuffix(config.GetName(), "_" + std::to_string(i));
        config.SetName(candidate);
        config.mFactory = false;
        AddMidiConfigTo(config.GetKey(), config, mConfigs);
        name = candidate;
    }
    if (read.size() > 1)
        name.clear();
    return true;
}

std::string MidiConfigManager::WriteMidiConfigFile() const
{
    auto holder = std::make_unique<XmlDocument>();
    XmlNode* root = xml_tools::CreateDocument(holder);
    WriteMidiConfigNode(holder->Document(), root, mCurrentConfig, false);
    return xml_tools::ToString(&holder->Document());
}

bool MidiConfigManager::ReadMidiConfigFile(const std::string& text)
{
    const auto holder = XmlDocument::FromString(text, false);
    const XmlNode* root = holder ? holder->Root() : nullptr;
    if (root == nullptr)
        return false;
    MidiConfigList read;
    GetMidiConfigsFromXmlDocument(read, root->first_node(), ParamNameResolver());
    if (read.empty())
        return false;
    const MidiAssignmentConfig& config = read.front();

    bool stored = false;
    for (const auto& entry : mConfigs) {
        if (entry.mFactory == config.mFactory && std::string_view(entry.mName) == config.mName &&
            SameControllerAssignments(entry, config)) {
            stored = true;
            break;
        }
    }
    if (stored) {
        SetCurrentMidiConfigName(config.GetKey());
    } else {
        // Not a stored configuration: it becomes a changed user configuration, so it is kept
        // only when the user saves it. The takeover memory stays, as the assignments may not
        // have changed for the controllers in use.
        mCurrentConfig = config;
        mCurrentConfigName = config.GetName();
        mCurrentConfig.mFactory = false;
        mCurrentConfig.mModified = true;
        PublishAssignments();
    }
    NotifyMidiConfigChanged();
    return true;
}

} // namespace Quorvel::JuceQuorvelLib
