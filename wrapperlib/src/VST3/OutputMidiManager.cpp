#include "wrapperlib/src/VST3/OutputMidiManager.h"

#include "basictools/CLog.h"
#include "basictools/xml/xml_tools.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <exception>
#include <memory>

namespace Quorvel::WrapperLib {

namespace {

using JuceQuorvelLib::MidiConfigList;
using JuceQuorvelLib::ParamNameResolver;

// The "midiconfig" nodes of the controllers' file, read by the MIDI assignment manager's own
// reader so that a controller drives here exactly what it drives there. False, logged when
// `logErrors`, when the file is missing, malformed or without root.
bool ReadControllersFile(const std::string& path, bool logErrors, const ParamNameResolver& resolver,
                         MidiConfigList& configs)
{
    std::unique_ptr<rapidxml::xml_document<char>> document;
    std::string buffer;
    const rapidxml::xml_node<char>* root = nullptr;
    try
    {
        root = xml_tools::ParseXmlFileRoot(path, document, buffer, false);
    }
    catch (const std::exception&)
    {
        root = nullptr;
    }
    if (root == nullptr)
    {
        if (logErrors)
            CLog::Instance()->Log("midi", CLog::kError, " Error on opening XML file :", path);
        return false;
    }
    JuceQuorvelLib::MidiConfigManager::GetMidiConfigsFromXmlDocument(configs, root->first_node(), resolver);
    return true;
}

// The parameters a configuration's assignments drive, each once, in id order.
std::vector<std::uint32_t> DrivenParamIds(const JuceQuorvelLib::MidiAssignmentConfig& config)
{
    std::vector<std::uint32_t> ids;
    for (const auto& [id, assignment] : config.mParamIndex)
        if (id >= 0)
            ids.push_back(static_cast<std::uint32_t>(id));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::vector<std::string> SystemMidiInputs()
{
    std::vector<std::string> names;
    for (const juce::MidiDeviceInfo& device : juce::MidiInput::getAvailableDevices())
        names.push_back(device.name.toStdString());
    return names;
}

} // namespace

OutputMidiManager::OutputMidiManager(void* owner, int mode, DeviceLister lister)
    : mOwner(owner)
    , mMode(mode)
    , mLister(lister ? std::move(lister) : DeviceLister(SystemMidiInputs))
{
}

std::vector<std::string> OutputMidiManager::ParseControllerNames(const std::string& path, bool logErrors)
{
    // Only the names count here, before any parameter exists: every parameter name is taken so
    // that the reader neither refuses nor logs the assignments that name one.
    const ParamNameResolver anyName = [](const std::string&) { return 0u; };
    MidiConfigList configs;
    std::vector<std::string> names;
    if (!ReadControllersFile(path, logErrors, anyName, configs))
        return names;
    for (const JuceQuorvelLib::MidiAssignmentConfig& config : configs)
        if (std::string name = config.GetName(); !name.empty())
            names.push_back(std::move(name));
    return names;
}

bool OutputMidiManager::ReadControllerDescriptions(const std::string& path, const ParamNameResolver& resolver)
{
    MidiConfigList configs;
    if (!ReadControllersFile(path, true, resolver, configs))
        return false;
    std::vector<ControllerDescription> controllers;
    for (const JuceQuorvelLib::MidiAssignmentConfig& config : configs)
    {
        ControllerDescription description;
        description.mName = config.GetName();
        if (description.mName.empty())
            continue;
        description.mParamIds = DrivenParamIds(config);
        controllers.push_back(std::move(description));
    }
    mControllers = std::move(controllers);
    return true;
}

const OutputMidiManager::ControllerDescription* OutputMidiManager::FindController(const std::string& name) const
{
    for (const ControllerDescription& controller : mControllers)
        if (controller.mName == name)
            return &controller;
    return nullptr;
}

bool OutputMidiManager::SelectCurrentFromFallback(const JuceQuorvelLib::MidiConfigManager& manager)
{
    const std::string name = manager.GetCurrentFallbackMidiConfigName();
    if (FindController(name) == nullptr)
        return false;
    mCurrentController = name;
    return true;
}

void OutputMidiManager::RebuildLookupTables()
{
    // The feedback tables map parameters to the open output ports' controllers; without an open
    // port there is nothing to map.
}

const std::vector<std::string>& OutputMidiManager::ListConnectedDevices()
{
    mDevices = mLister();
    for (const std::string& name : mDevices)
        CLog::Instance()->Log("midi", CLog::kInfo, "Device found : ", name);
    return mDevices;
}

void OutputMidiManager::CloseOutputPorts()
{
    mRunning = false;
    mDevices.clear();
}

} // namespace Quorvel::WrapperLib
