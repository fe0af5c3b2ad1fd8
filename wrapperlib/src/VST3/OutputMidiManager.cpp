#include "wrapperlib/src/VST3/OutputMidiManager.h"

#include "basictools/CLog.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_core/juce_core.h>

#include <memory>

namespace Quorvel::WrapperLib {

namespace {

std::unique_ptr<juce::XmlElement> ReadControllersFile(const std::string& path, bool logErrors)
{
    const juce::File file{juce::String(path)};
    std::unique_ptr<juce::XmlElement> root = file.existsAsFile() ? juce::XmlDocument::parse(file) : nullptr;
    if (root == nullptr && logErrors)
        CLog::Instance()->Log("midi", CLog::kError, " Error on opening XML file :", path);
    return root;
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
    std::vector<std::string> names;
    const std::unique_ptr<juce::XmlElement> root = ReadControllersFile(path, logErrors);
    if (root == nullptr)
        return names;
    for (const juce::XmlElement* config : root->getChildWithTagNameIterator("midiconfig"))
    {
        const std::string name = config->getStringAttribute("name").toStdString();
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

bool OutputMidiManager::ReadControllerDescriptions(const std::string& path,
                                                   const JuceQuorvelLib::ParamNameResolver& resolver)
{
    const std::unique_ptr<juce::XmlElement> root = ReadControllersFile(path, true);
    if (root == nullptr)
        return false;
    std::vector<ControllerDescription> controllers;
    for (const juce::XmlElement* config : root->getChildWithTagNameIterator("midiconfig"))
    {
        ControllerDescription description;
        description.mName = config->getStringAttribute("name").toStdString();
        if (description.mName.empty())
            continue;
        for (const juce::XmlElement* assignment : config->getChildWithTagNameIterator("assignment"))
        {
            const std::string param = assignment->getStringAttribute("param").toStdString();
            if (param.empty() || !resolver)
                continue;
            const std::uint32_t id = resolver(param);
            if (id != 0xFFFFFFFFu)
                description.mParamIds.push_back(id);
        }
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
