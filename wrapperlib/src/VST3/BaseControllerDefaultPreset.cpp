// The preset a fresh instance opens with: the user's opening preset, else the product's featured
// preset, else the first preset of a factory bank.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "jucequorvellib/src/Preset/PresetFolders.h"
#include "wrapperlib/src/VST3/MessageThreadCall.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <vector>

namespace Quorvel::WrapperLib {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

// The first item of the featured list that names a preset of the product (and of the bank, when
// one is asked for); empty when the list is missing, unreadable or has none.
std::string FindFeaturedPreset(const fs::path& listPath, const std::string& product, const std::string& bank)
{
    std::error_code error;
    if (!fs::exists(listPath, error))
        return {};
    const std::unique_ptr<juce::XmlElement> root = juce::XmlDocument::parse(juce::File(listPath.string()));
    if (root == nullptr || !root->hasTagName("rootnode"))
    {
        CLog::Instance()->Log("init", CLog::kError, "cannot read the featured presets ", listPath.string());
        return {};
    }
    for (const juce::XmlElement* item : root->getChildWithTagNameIterator("item"))
    {
        const std::string path = item->getStringAttribute("path").toStdString();
        const std::vector<std::string> parts = SplitPath(path);
        if (parts.size() >= 2 && parts[0] == product && (bank.empty() || (parts.size() >= 3 && parts[2] == bank)))
            return path;
    }
    return {};
}

// The first preset, by name, of a factory bank folder; hidden files and folders are skipped.
std::string FindFirstFactoryPreset(const fs::path& presetsFolder, const std::string& product, const std::string& bank)
{
    const std::string bankName = bank.empty() ? "Factory" : bank;
    const fs::path folder = presetsFolder / product / "Factory" / bankName;
    std::error_code error;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] != '.' && it->is_regular_file(error))
            names.push_back(name);
    }
    if (names.empty())
        return {};
    return product + "/Factory/" + bankName + "/" + *std::min_element(names.begin(), names.end());
}

} // namespace

bool BaseController::InitDefaultPreset(const std::string& group)
{
    const fs::path presetsFolder = JuceQuorvelLib::GetPresetsFolder();
    const std::string product = kProductName;
    std::string presetPath;
    std::error_code error;
    const std::string openingPreset = JuceQuorvelLib::GetDefaultPresetPath("");
    if (!openingPreset.empty() && fs::exists(openingPreset, error))
        presetPath = openingPreset;
    else
    {
        const fs::path featured = fs::weakly_canonical(presetsFolder / product / "presets.featured.xml", error);
        if (fs::exists(featured, error))
        {
            presetPath = FindFeaturedPreset(featured, product, group);
            if (presetPath.empty())
                presetPath = FindFirstFactoryPreset(presetsFolder, product, group);
        }
    }
    CLog::Instance()->Log("state", CLog::kDebug, "[InitDefaultPreset] Bank:", group, " Preset:", presetPath);
    if (presetPath.empty())
    {
        CLog::Instance()->Log("init", CLog::kError, "Load default preset failed - init preset path empty");
        return false;
    }
    // A relative path names a preset inside the presets folder, never one of the host's
    // working folder.
    const fs::path path = fs::path(presetPath).is_absolute() ? fs::path(presetPath) : presetsFolder / presetPath;
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        CLog::Instance()->Log("init", CLog::kError, "Load preset failed [File not found] ", "\n[LOG] ## initPresetPath = ",
                              presetPath, "\n[LOG] ## path = ", path.string(), "\n[LOG] ## presetDBFolder = ",
                              presetsFolder.string());
        return false;
    }
    try
    {
        // Read into a record of its own: a preset that fails half way leaves the default empty.
        JuceQuorvelLib::PresetData record;
        JuceQuorvelLib::LoadPresetDataFromStream(record, in);
        JuceQuorvelLib::PresetData::FixUpAfterLoad(record);
        mDefaultPresetData = std::move(record);
        return true;
    }
    catch (const std::exception& e)
    {
        CLog::Instance()->Log("init", CLog::kError, "Read preset failed : ", e.what(), " ", "\n[LOG] ## initPresetPath = ",
                              presetPath, "\n[LOG] ## path = ", path.string());
        return false;
    }
}

void BaseController::ApplyDefaultPreset()
{
    mDefaultPresetData = JuceQuorvelLib::PresetData();
    if (!InitDefaultPreset(""))
        return;
    RunOnMessageThreadAndWait([this] { setStateFromPresetData(mDefaultPresetData, false); });
}

} // namespace Quorvel::WrapperLib
