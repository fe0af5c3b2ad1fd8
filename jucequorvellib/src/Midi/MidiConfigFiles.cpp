// The manager's configuration files: paths, reading, loading and saving.
#include "jucequorvellib/src/Midi/MidiConfigManager.h"

namespace Quorvel::JuceQuorvelLib {

std::string MidiConfigManager::GetFactoryMidiConfigsPath() const { return {}; }
std::string MidiConfigManager::GetUserMidiConfigsPath() const { return {}; }
std::string MidiConfigManager::GetUserFallbackMidiConfigsPath() const { return {}; }
bool MidiConfigManager::SaveMIDIConfigs(const std::string&, bool) { return false; }
bool MidiConfigManager::SaveAllMIDIConfigs() { return false; }
bool MidiConfigManager::AddMidiConfigAndSave(const MidiAssignmentConfig&, const std::string&, bool) { return false; }
bool MidiConfigManager::AddMidiConfigToFile(const MidiAssignmentConfig&, bool) { return false; }
bool MidiConfigManager::LoadMIDIConfigFiles(bool) { return false; }
bool MidiConfigManager::LoadMIDIConfigs(const std::string&, bool) { return false; }
std::string MidiConfigManager::WriteMidiConfigFile() const { return {}; }
bool MidiConfigManager::ReadMidiConfigFile(const std::string&) { return false; }
bool MidiConfigManager::ExportCurrentMIDIConfigOnFile(const std::string&, const std::string&) const { return false; }
bool MidiConfigManager::ImportMIDIConfigFromFile(const std::string&, std::string&) { return false; }
bool MidiConfigManager::LoadFallbackMIDIConfigs(const std::string&, const ParamNameResolver&, bool) { return false; }
bool MidiConfigManager::LoadMIDIConfigs(const std::string&, bool, const ParamNameResolver&, bool) { return false; }

} // namespace Quorvel::JuceQuorvelLib
