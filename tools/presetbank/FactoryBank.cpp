#include "tools/presetbank/FactoryBank.h"

#include "basictools/CException.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace Quorvel::tools {

namespace {

using nlohmann::json;
using JuceQuorvelLib::PresetData;

std::string RequiredText(const json& node, const char* key, const std::string& where)
{
    const auto found = node.find(key);
    if (found == node.end() || !found->is_string() || found->get<std::string>().empty())
        QUORVEL_THROW(where + ": \"" + key + "\" must be a non-empty text");
    return found->get<std::string>();
}

// A preset or bank name becomes a file or folder name: nothing that could leave its folder.
void CheckFileName(const std::string& name, const std::string& where)
{
    if (name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos || name.front() == '.' ||
        name.front() == ' ' || name.back() == ' ')
        QUORVEL_THROW(where + ": \"" + name + "\" is not usable as a file name");
}

void AddValues(const json& values, std::map<std::string, float>& target, const std::string& where)
{
    if (!values.is_object())
        QUORVEL_THROW(where + ": parameters must be an object of name: value");
    for (const auto& [name, value] : values.items())
    {
        if (!value.is_number())
            QUORVEL_THROW(where + ": " + name + " must be a number");
        const double v = value.get<double>();
        if (!std::isfinite(v) || v < 0.0 || v > 1.0)
            QUORVEL_THROW(where + ": " + name + " must be a normalized value from 0 to 1");
        target[name] = static_cast<float>(v);
    }
}

} // namespace

FactoryBank ParseFactoryBank(const std::string& jsonText)
{
    json root;
    try
    {
        root = json::parse(jsonText);
    }
    catch (const json::exception& e)
    {
        QUORVEL_THROW(std::string("factory bank source is not JSON: ") + e.what());
    }
    if (!root.is_object())
        QUORVEL_THROW("factory bank source: the top level must be an object");

    FactoryBank bank;
    bank.mInstrumentName = RequiredText(root, "instrumentName", "bank");
    bank.mBankName = RequiredText(root, "bank", "bank");
    bank.mFeatured = RequiredText(root, "featured", "bank");
    CheckFileName(bank.mInstrumentName, "bank");
    CheckFileName(bank.mBankName, "bank");
    const auto instrument = root.find("instrument");
    if (instrument == root.end() || !instrument->is_number_unsigned())
        QUORVEL_THROW("bank: \"instrument\" must be an instrument id");
    const std::string version = RequiredText(root, "version", "bank");
    const std::string designer = RequiredText(root, "soundDesigner", "bank");
    const std::string type = RequiredText(root, "type", "bank");
    const std::string subtype = root.value("subtype", std::string());

    std::map<std::string, float> common;
    if (root.contains("common"))
        AddValues(root["common"], common, "common");

    const auto presets = root.find("presets");
    if (presets == root.end() || !presets->is_array() || presets->empty())
        QUORVEL_THROW("bank: \"presets\" must be a non-empty list");
    std::set<std::string> names;
    for (const json& item : *presets)
    {
        if (!item.is_object())
            QUORVEL_THROW("bank: every preset must be an object");
        PresetData preset;
        preset.mId.mName = RequiredText(item, "name", "preset");
        const std::string where = "preset " + preset.mId.mName;
        CheckFileName(preset.mId.mName, where);
        if (!names.insert(preset.mId.mName).second)
            QUORVEL_THROW(where + ": the name is used twice");
        preset.mId.mPackName = bank.mBankName;
        preset.mId.mInstrumentId = instrument->get<unsigned>();
        preset.mId.mIsFactory = true;
        preset.mId.mVersion = version;
        preset.mId.mSoundDesigner = designer;
        preset.mId.mType = type;
        preset.mId.mSubtype = subtype;
        preset.mId.mComment = item.value("comment", std::string());
        preset.mParameters = common;
        AddValues(item.value("parameters", json::object()), preset.mParameters, where);
        bank.mPresets.push_back(std::move(preset));
    }
    if (names.count(bank.mFeatured) == 0)
        QUORVEL_THROW("bank: the featured preset \"" + bank.mFeatured + "\" is not in the bank");
    return bank;
}

FactoryBank LoadFactoryBank(const std::filesystem::path& source)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
        QUORVEL_THROW("cannot open the factory bank source " + source.string());
    std::ostringstream text;
    text << in.rdbuf();
    return ParseFactoryBank(text.str());
}

std::string FeaturedItemPath(const FactoryBank& bank, const std::string& presetName)
{
    return bank.mInstrumentName + "/Factory/" + bank.mBankName + "/" + presetName;
}

bool WriteFactoryBank(FactoryBank& bank, const std::filesystem::path& root)
{
    const std::filesystem::path instrumentFolder = root / bank.mInstrumentName;
    const std::filesystem::path folder = instrumentFolder / "Factory" / bank.mBankName;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        std::cerr << "cannot create " << folder << ": " << error.message() << "\n";
        return false;
    }
    std::set<std::string> written;
    for (PresetData& preset : bank.mPresets)
    {
        if (!JuceQuorvelLib::WritePresetFile(folder / preset.mId.mName, preset))
        {
            std::cerr << "cannot write the preset " << (folder / preset.mId.mName) << "\n";
            return false;
        }
        written.insert(preset.mId.mName);
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && written.count(entry.path().filename().string()) == 0)
            std::filesystem::remove(entry.path(), error);

    const std::string item = FeaturedItemPath(bank, bank.mFeatured);
    std::string escaped;
    xml_tools::EscapeText(item.data(), item.data() + item.size(), 0, escaped);
    const std::string featured = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n  <item path=\"" + escaped +
                                 "\"/>\n</rootnode>\n";
    if (!xml_tools::WriteFileAtomically((instrumentFolder / "presets.featured.xml").string(), featured))
    {
        std::cerr << "cannot write " << (instrumentFolder / "presets.featured.xml") << "\n";
        return false;
    }
    return true;
}

} // namespace Quorvel::tools
