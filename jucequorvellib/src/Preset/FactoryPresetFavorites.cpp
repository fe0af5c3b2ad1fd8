#include "jucequorvellib/src/Preset/FactoryPresetFavorites.h"

#include "jucequorvellib/src/Preset/PresetArchive.h"
#include "jucequorvellib/src/Preset/PresetTaxonomy.h"

#include "basictools/xml/xml_tools.h"

#include <fstream>
#include <sstream>

namespace Quorvel::JuceQuorvelLib {

std::filesystem::path GetFactoryPresetFavoritePath(const std::filesystem::path& presetPath)
{
    const std::filesystem::path bankFolder = presetPath.parent_path();
    const std::filesystem::path kindFolder = bankFolder.parent_path();
    const std::filesystem::path instrumentFolder = kindFolder.parent_path();
    const std::string preset = presetPath.filename().string();
    std::string bank = bankFolder.filename().string();
    const std::string kind = kindFolder.filename().string();
    const std::string instrument = instrumentFolder.filename().string();
    // Without the three folders the side file would land beside the caller's working folder.
    if (preset.empty() || bank.empty() || kind.empty() || instrument.empty())
        return {};
    if (bank == kVintageFactoryBankName)
        bank = kFactoryBankName;
    std::filesystem::path side = instrumentFolder.parent_path() / "FactoryEdit" / instrument / kind / bank / preset;
    side += ".info";
    return side;
}

void ReadFactoryPresetFavorite(const std::filesystem::path& presetPath, PresetDataId& record)
{
    try
    {
        const std::filesystem::path side = GetFactoryPresetFavoritePath(presetPath);
        if (side.empty())
            return;
        std::ifstream file(side, std::ios::binary);
        if (!file.is_open())
            return;
        PresetDataFactoryModified favorite;
        LoadPresetArchive(file, favorite);
        record.mIsFavorite = favorite.mIsFavorite;
    }
    catch (const std::exception&)
    {
        // A damaged side file never stops a preset from loading: the file's own flag stays.
    }
}

bool WriteFactoryPresetFavorite(const std::filesystem::path& presetPath, const PresetDataId& record)
{
    try
    {
        const std::filesystem::path side = GetFactoryPresetFavoritePath(presetPath);
        if (side.empty())
            return false;
        std::error_code error;
        std::filesystem::create_directories(side.parent_path(), error);
        if (error)
            return false;
        std::ostringstream text;
        SavePresetArchive(text, PresetDataFactoryModified{record.mIsFavorite});
        return xml_tools::WriteFileAtomically(side.string(), text.str());
    }
    catch (const std::exception&)
    {
        return false;
    }
}

} // namespace Quorvel::JuceQuorvelLib
