#include "jucequorvellib/src/Preset/PresetFolders.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/xml/xml_tools.h"

#include <fstream>
#include <system_error>

namespace Quorvel::JuceQuorvelLib {

namespace {

std::string ParentFolder(std::string folder)
{
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    const auto slash = folder.rfind('/');
    return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

std::string ResourcesParentFolder() { return ParentFolder(Resources::Instance()->GetResourcesFolder()); }

} // namespace

std::string GetPresetsFolder()
{
    const std::string candidate = ResourcesParentFolder() + "/preset";
    std::string folder = candidate;
    std::error_code error;
    if (!std::filesystem::is_directory(candidate, error))
    {
        const std::string shared = Resources::Instance()->GetProgramDataFolder() + "/Quorvel/Presets";
        if (std::filesystem::is_directory(shared, error))
            folder = shared;
        else
            std::filesystem::create_directories(candidate, error);
    }
    CLog::Instance()->Log("description", CLog::kInfo, "[CONF] Presets located on ", folder);
    return folder;
}

bool RemoveTmpFolder()
{
    const std::filesystem::path tmp = std::filesystem::path(GetPresetsFolder()) / "tmp";
    const std::filesystem::file_status status = std::filesystem::symlink_status(tmp);
    if (!std::filesystem::exists(status))
        return false;
    return std::filesystem::remove_all(tmp) > 0;
}

std::filesystem::path GetToolModeMarkerFolder()
{
    return std::filesystem::path(Resources::Instance()->GetProgramDataFolder()) / "Quorvel";
}

ToolModes ReadToolModeMarkers(const std::filesystem::path& markerFolder)
{
    ToolModes modes;
    std::error_code error;
    const std::filesystem::path soundDesign = markerFolder / kSoundDesignMarkerName;
    if (std::filesystem::exists(soundDesign, error))
    {
        modes.mSoundDesignMode = true;
        std::ifstream in(soundDesign, std::ios::binary);
        char first = 0;
        modes.mFactoryEditing = !(in.get(first) && first == '0');
        return modes;
    }
    modes.mValidatorMode = std::filesystem::exists(markerFolder / kValidatorMarkerName, error);
    return modes;
}

ToolModes ReadToolModeMarkers() { return ReadToolModeMarkers(GetToolModeMarkerFolder()); }

bool WriteFactoryEditingMarker(const std::filesystem::path& markerFolder, bool enabled)
{
    std::error_code error;
    std::filesystem::create_directories(markerFolder, error);
    return xml_tools::WriteFileAtomically((markerFolder / kSoundDesignMarkerName).string(), enabled ? "1" : "0");
}

std::string GetDefaultPresetPath(const std::string& instanceName, int productCategory)
{
    std::string path = ResourcesParentFolder() + "/tmp/defaultpreset";
    if (productCategory == kEffectCategory)
    {
        std::string name = instanceName;
        for (char& c : name)
            if (c == '/' || c == '\\' || c == '\0')
                c = '_';
        path += name;
    }
    return path + ".pref";
}

} // namespace Quorvel::JuceQuorvelLib
