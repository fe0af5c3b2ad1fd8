#include "jucequorvellib/src/DeclarativeUI/core/GuiSizesAndSkins.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/core/DescriptionFiles.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {
namespace fs = std::filesystem;
using XmlNode = rapidxml::xml_node<char>;
using XMLUtils::NameOf;
using XMLUtils::ValueOf;
constexpr std::string_view kMismatch = "The resolutions node doesn't match the size parameter: ";
} // namespace

std::vector<SkinRecord> ReadSkins(const std::string& folder, int mainVersion)
{
    std::vector<SkinRecord> skins;
    std::set<std::string> subSkins;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml")
            continue;
        int version = 1;
        const auto document = DescriptionFiles::ReadXMLFile(entry.path().string(), version);
        if (version != mainVersion)
            continue;
        SkinRecord record;
        record.name = entry.path().stem().string();
        record.displayName = record.name;
        if (const XmlNode* skin = FindSection(document->Root(), "skin")) {
            if (const auto* display = skin->first_attribute("display-name"))
                record.displayName = std::string(ValueOf(display));
            for (const XmlNode* sub = skin->first_node("subskin"); sub != nullptr; sub = sub->next_sibling("subskin")) {
                const auto* file = sub->first_attribute("filename");
                if (file == nullptr)
                    QUORVEL_THROW("Missing attribut filename which is mandatory for subskin");
                record.subSkin = std::string(ValueOf(file));
                subSkins.insert(record.subSkin);
            }
        }
        skins.push_back(std::move(record));
    }
    std::erase_if(skins, [&](const SkinRecord& skin) { return subSkins.count(skin.name) != 0; });
    std::sort(skins.begin(), skins.end(), [](const SkinRecord& a, const SkinRecord& b) { return a.name < b.name; });
    return skins;
}

std::string ChooseSkin(const std::vector<SkinRecord>& skins, const std::string& storedValue, int slotIndex)
{
    for (const SkinRecord& skin : skins)
        if (skin.name == storedValue || skin.subSkin == storedValue)
            return skin.name;
    if (slotIndex == 0) {
        const std::string fallback = skins.empty() ? std::string() : skins.front().name;
        CLog::Instance()->Log("gui", CLog::kError, "[UIBuilder] Default value for __SKIN__ macro is not a valid skin (",
                              storedValue, "): using the skin \"", fallback, "\"");
        return fallback;
    }
    return skins.size() == 1 ? skins.front().name : std::string();
}

std::vector<ResolutionRecord> ReadResolutions(const XmlNode* element, const DoubleConstants& constants,
                                              const std::function<void(XmlNode*)>& includeFile)
{
    std::vector<ResolutionRecord> records;
    if (element == nullptr)
        return records;
    for (XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        if (NameOf(child) == "xmlfile") {
            if (includeFile)
                includeFile(child);
            break;
        }
        const auto* name = child->first_attribute("name");
        RequireAttribute(name, __FILE__, __LINE__, "name");
        ResolutionRecord record;
        record.name = std::string(ValueOf(name));
        const auto* path = child->first_attribute("path");
        record.path = path != nullptr ? std::string(ValueOf(path)) : record.name;
        const auto* width = child->first_attribute("w");
        const auto* height = child->first_attribute("h");
        RequireAttribute(width, __FILE__, __LINE__, "w", record.name);
        RequireAttribute(height, __FILE__, __LINE__, "h", record.name);
        record.width = static_cast<std::int32_t>(ArithmeticExpression(ValueOf(width)).Evaluate(constants));
        record.height = static_cast<std::int32_t>(ArithmeticExpression(ValueOf(height)).Evaluate(constants));
        records.push_back(std::move(record));
    }
    return records;
}

void CheckSizeParameterItems(const std::vector<ResolutionRecord>& resolutions, const std::vector<std::string>& items)
{
    if (items.size() != resolutions.size())
        QUORVEL_THROW(std::string(kMismatch) + "The number of resolutions is not the same.");
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] != resolutions[i].name)
            QUORVEL_THROW(std::string(kMismatch) + "Got \"" + items[i] + "\" in param, \"" + resolutions[i].name
                          + "\" in resolution node.");
}

std::optional<int> ParsePercent(std::string_view name)
{
    if (name.size() < 2)
        return std::nullopt;
    const std::string_view digits = name.substr(0, name.size() - 1);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

const ResolutionRecord* FindResolution(const std::vector<ResolutionRecord>& resolutions, std::string_view name)
{
    const auto found = std::find_if(resolutions.begin(), resolutions.end(),
                                    [&](const ResolutionRecord& record) { return record.name == name; });
    return found == resolutions.end() ? nullptr : &*found;
}

std::optional<float> GuiScale(const std::vector<ResolutionRecord>& resolutions, std::string_view name)
{
    const ResolutionRecord* record = FindResolution(resolutions, name);
    if (record == nullptr)
        return std::nullopt;
    const std::optional<int> percent = ParsePercent(record->name);
    const std::optional<int> reference = ParsePercent(resolutions.back().name);
    if (!percent || !reference || *reference == 0)
        return std::nullopt;
    return static_cast<float>(*percent) / static_cast<float>(*reference);
}

float SizeParameterValue(int index, int steps)
{
    return steps <= 1 ? 0.0F : static_cast<float>(index) / static_cast<float>(steps - 1);
}

std::string ChooseImageSet(const std::vector<ResolutionRecord>& resolutions, std::string_view current,
                           double displayScale)
{
    const ResolutionRecord* record = FindResolution(resolutions, current);
    if (record == nullptr)
        return {};
    const std::optional<int> percent = ParsePercent(record->name);
    if (!percent || displayScale <= 0.0)
        return resolutions.back().path;
    for (const ResolutionRecord& candidate : resolutions) {
        const std::optional<int> set = ParsePercent(candidate.path);
        if (set && static_cast<double>(*percent) <= static_cast<double>(*set) / displayScale)
            return candidate.path;
    }
    return resolutions.back().path;
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
