#include "wrapperlib/src/Params/Preferences.h"

#include "basictools/CLog.h"
#include "basictools/PathUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "basictools/xml/XmlDocument.h"

#include <Poco/Base64Decoder.h>
#include <Poco/Base64Encoder.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace Quorvel::WrapperLib {

namespace {

constexpr const char* kCategory = "gui";

std::string FormatValue(float value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    return text;
}

std::string EncodeBase64(const std::vector<std::uint8_t>& bytes)
{
    std::ostringstream out;
    Poco::Base64Encoder encoder(out);
    encoder.rdbuf()->setLineLength(0); // one attribute value, no line breaks
    encoder.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    encoder.close();
    return out.str();
}

bool DecodeBase64(const char* text, std::size_t length, std::vector<std::uint8_t>& bytes)
{
    std::istringstream in(std::string(text, length));
    Poco::Base64Decoder decoder(in);
    try {
        char buffer[512];
        while (decoder) {
            decoder.read(buffer, sizeof(buffer));
            bytes.insert(bytes.end(), buffer, buffer + decoder.gcount());
        }
    } catch (const std::exception&) {
        return false;
    }
    return !decoder.bad();
}

// Several plug-in instances may share one preference file; their saves take turns so that the
// file always holds one whole save.
std::mutex& FileMutex(const std::string& path)
{
    static std::mutex tableMutex;
    static std::unordered_map<std::string, std::unique_ptr<std::mutex>> mutexes;
    std::lock_guard<std::mutex> lock(tableMutex);
    auto& entry = mutexes[path];
    if (!entry)
        entry = std::make_unique<std::mutex>();
    return *entry;
}

} // namespace

void Preferences::SetFilePath(const std::string& folder)
{
    mFilePath = GetParentFolder(folder) + "/tmp/plugin.pref.xml";
}

bool Preferences::Load()
{
    mGuiStrings.clear();
    mParamValues.clear();
    mGuiValues.clear();
    mParamData.clear();

    const std::string path = mFilePath;
    if (!std::ifstream(path, std::ios::binary).is_open()) {
        QUORVEL_LOG(kCategory, CLog::kNotice, " xml pref file not found : ", path);
        return false;
    }
    try {
        std::unique_ptr<xml_tools::XmlDoc> document;
        std::string buffer;
        const xml_tools::XmlNode* root = xml_tools::ParseXmlFileRoot(path, document, buffer, false);
        if (root == nullptr) {
            QUORVEL_LOG(kCategory, CLog::kError, " Error on opening preferences XML file : ", path);
            return false;
        }
        for (const xml_tools::XmlNode* node = root->first_node(); node != nullptr; node = node->next_sibling()) {
            if (node->type() != rapidxml::node_element)
                continue;
            const auto* name = node->first_attribute("name");
            RequireAttribute(name, SourceFileName(__FILE__), __LINE__, "name");
            if (const auto* data = node->first_attribute("data")) {
                std::vector<std::uint8_t> bytes;
                if (!DecodeBase64(data->value(), data->value_size(), bytes)) {
                    // A damaged value is dropped: applying half-decoded bytes to a data
                    // parameter would hand the engine a corrupt record.
                    QUORVEL_LOG("Preferences ", CLog::kError,
                                " Error while reading preference (bad data for data pref ", name->value(), ")");
                    continue;
                }
                mParamData.emplace_back(name->value(), std::move(bytes));
                continue;
            }
            const auto* value = node->first_attribute("value");
            RequireAttribute(value, SourceFileName(__FILE__), __LINE__, "value");
            const std::string element(node->name(), node->name_size());
            if (element == "guiStr") {
                mGuiStrings[name->value()] = value->value();
                continue;
            }
            const float number = static_cast<float>(std::strtod(value->value(), nullptr));
            if (element == "param")
                mParamValues.emplace_back(name->value(), number);
            else if (element == "gui")
                mGuiValues[name->value()] = number;
        }
        return true;
    } catch (const std::exception& e) {
        QUORVEL_LOG(kCategory, CLog::kError, "[XML] Error on parse preferences file ", path, " : ", e.what());
    } catch (...) {
        QUORVEL_LOG(kCategory, CLog::kError, "[XML] Error on parse preferences file ", path);
    }
    return false;
}

bool Preferences::Save()
{
    const std::string path = mFilePath;
    try {
        auto holder = std::make_unique<XmlDocument>();
        xml_tools::XmlNode* root = xml_tools::CreateDocument(holder);
        if (root == nullptr) {
            QUORVEL_LOG(kCategory, CLog::kError, " Error on opening XML document.");
            return false;
        }
        auto& document = holder->Document();
        for (const auto& [name, value] : mParamValues)
            WritePrefNode(document, "param", root, "name", name, "value", FormatValue(value));
        for (const auto& [name, value] : mGuiValues)
            WritePrefNode(document, "gui", root, "name", name, "value", FormatValue(value));
        for (const auto& [name, value] : mGuiStrings)
            WritePrefNode(document, "guiStr", root, "name", name, "value", value);
        for (const auto& [name, bytes] : mParamData)
            WritePrefNode(document, "param", root, "name", name, "data", EncodeBase64(bytes));

        std::lock_guard<std::mutex> lock(FileMutex(path));
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder, error);
        if (!xml_tools::SaveXmlFile(path, holder)) {
            QUORVEL_LOG(kCategory, CLog::kError, " Failed to save preferences on file ", path);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        QUORVEL_LOG(kCategory, CLog::kError, "[XML] Error on write preferences file ", path, " : ", e.what());
    } catch (...) {
        QUORVEL_LOG(kCategory, CLog::kError, "[XML] Error on write preferences file ", path);
    }
    return false;
}

void Preferences::SetParamPref(const std::string& name, float value)
{
    for (auto& entry : mParamValues)
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    mParamValues.emplace_back(name, value);
}

void Preferences::SetParamDataPref(const std::string& name, const void* bytes, std::size_t length)
{
    const auto* begin = static_cast<const std::uint8_t*>(bytes);
    std::vector<std::uint8_t> copy;
    if (begin != nullptr)
        copy.assign(begin, begin + length);
    else
        copy.assign(length, 0);
    for (auto& entry : mParamData)
        if (entry.first == name) {
            entry.second = std::move(copy);
            return;
        }
    mParamData.emplace_back(name, std::move(copy));
}

bool Preferences::GetGuiPref(const std::string& name, float& value) const
{
    const auto it = mGuiValues.find(name);
    if (it == mGuiValues.end())
        return false;
    value = it->second;
    return true;
}

bool Preferences::GetGuiStrPref(const std::string& name, std::string& value) const
{
    const auto it = mGuiStrings.find(name);
    if (it == mGuiStrings.end())
        return false;
    value = it->second;
    return true;
}

void Preferences::WritePrefNode(xml_tools::XmlDoc& document, const char* elementName, xml_tools::XmlNode* parent,
                                const std::string& firstName, const std::string& firstValue,
                                const std::string& secondName, const std::string& secondValue)
{
    xml_tools::XmlNode* node = xml_tools::AppendChild(document, elementName, parent);
    xml_tools::AppendAttribute(document, node, firstName, firstValue);
    xml_tools::AppendAttribute(document, node, secondName, secondValue);
}

} // namespace Quorvel::WrapperLib
