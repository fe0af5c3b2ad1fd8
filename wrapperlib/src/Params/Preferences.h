#pragma once

#include "basictools/xml/xml_tools.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::WrapperLib {

// The values that carry over from one use of the plug-in to the next: parameters saved in the
// preference file and the editor's own settings, in one XML file per instrument slot.
class Preferences
{
public:
    using ParamValues = std::vector<std::pair<std::string, float>>;
    using ParamData = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

    Preferences() = default;
    virtual ~Preferences() = default;

    // The file is "tmp/plugin.pref.xml" in the parent of `folder`.
    void SetFilePath(const std::string& folder);
    const std::string& GetFilePath() const { return mFilePath; }

    // Replaces everything by the file's content.
    bool Load();
    // Writes everything through a temporary file; writers of one file in the process take turns.
    bool Save();

    void SetParamPref(const std::string& name, float value);
    void SetParamDataPref(const std::string& name, const void* bytes, std::size_t length);
    bool GetGuiPref(const std::string& name, float& value) const;
    bool GetGuiStrPref(const std::string& name, std::string& value) const;

    static void WritePrefNode(xml_tools::XmlDoc& document, const char* elementName, xml_tools::XmlNode* parent,
                              const std::string& firstName, const std::string& firstValue,
                              const std::string& secondName, const std::string& secondValue);

    ParamValues mParamValues;
    ParamData mParamData;
    std::map<std::string, float> mGuiValues;
    std::map<std::string, std::string> mGuiStrings;

private:
    std::string mFilePath;
};

} // namespace Quorvel::WrapperLib
