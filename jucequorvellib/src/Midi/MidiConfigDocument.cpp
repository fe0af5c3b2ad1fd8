#include "jucequorvellib/src/Midi/MidiConfigDocument.h"

#include "basictools/CLog.h"
#include "basictools/xml/XmlDocument.h"
#include "basictools/xml/xml_tools.h"

namespace Quorvel::JuceQuorvelLib::MidiConfigDocument {

namespace {

constexpr const char* kFile = SourceFileName(__FILE__);

std::string ExceptionSuffix(const std::exception& error)
{
    const std::string text = error.what();
    return text.empty() ? std::string() : " : " + text;
}

} // namespace

const XmlNode* OpenRoot(const std::string& path, std::unique_ptr<XmlDoc>& document, std::string& buffer,
                        const char* operation)
{
    const XmlNode* root = xml_tools::ParseXmlFileRoot(path, document, buffer, false);
    if (root == nullptr)
        CLog::Instance()->LogWithLocation("midi", CLog::kError, kFile, __LINE__, operation,
                                          " Error on opening XML file : filename_plug_prefmidi = ", path);
    return root;
}

void LogParseError(const std::string& path, const std::exception& error, const char* operation)
{
    CLog::Instance()->LogWithLocation("description", CLog::kError, kFile, __LINE__, operation,
                                      "[XML] Error on parse midi config file ", path, ExceptionSuffix(error));
}

bool Write(const std::string& path, const std::function<void(XmlDoc&, XmlNode* root)>& fill, const char* operation)
{
    try {
        auto holder = std::make_unique<XmlDocument>();
        XmlNode* root = xml_tools::CreateDocument(holder);
        if (root == nullptr) {
            CLog::Instance()->LogWithLocation("midi", CLog::kError, kFile, __LINE__, operation,
                                              " Error on opening XML document.");
            return false;
        }
        fill(holder->Document(), root);
        if (!xml_tools::SaveXmlFile(path, holder)) {
            CLog::Instance()->LogWithLocation("midi", CLog::kError, kFile, __LINE__, operation,
                                              " Failed to save midi config pref on file ", path);
            return false;
        }
    } catch (const std::exception& error) {
        CLog::Instance()->LogWithLocation("description", CLog::kError, kFile, __LINE__, operation,
                                          "[XML] Error on write midi config file ", path, ExceptionSuffix(error));
        return false;
    }
    return true;
}

} // namespace Quorvel::JuceQuorvelLib::MidiConfigDocument
