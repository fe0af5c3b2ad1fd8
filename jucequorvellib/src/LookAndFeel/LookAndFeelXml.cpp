// The `lookandfeel` element of the GUI description: colours, drawing constants, glyph texts, the
// system's own toggle drawing and includes of other files.

#include "jucequorvellib/src/LookAndFeel/BaseLookAndFeel.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/DeclarativeUI/core/IncludeLookup.h"
#include "jucequorvellib/src/LookAndFeel/CustomisableColours.h"
#include "jucequorvellib/src/Utils/AColour.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr const char* kSource = "jucequorvellib/src/ALookAndFeel";

std::string_view NameOf(const rapidxml::xml_base<char>* base)
{
    return {base->name(), base->name_size()};
}

const rapidxml::xml_attribute<char>* Required(const BaseLookAndFeel::XmlNode* node, std::string_view name)
{
    const auto* attribute = node->first_attribute(name.data(), name.size());
    RequireAttribute(attribute, kSource, __LINE__, name);
    return attribute;
}

std::string ValueOf(const rapidxml::xml_attribute<char>* attribute)
{
    return {attribute->value(), attribute->value_size()};
}

std::string Canonical(const std::string& path)
{
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

} // namespace

void BaseLookAndFeel::ApplyInclude(const XmlNode* child, const BasicShared& shared, const ColourCallback& colours)
{
    const std::string name =
        XMLUtils::ResolveStringConstants(ValueOf(Required(child, "filename")), shared.mStringConstants,
                                         shared.mReferenceSyntax);
    // The description names the file: it may only name one inside the resources folders, and a
    // refused path is not even looked up.
    Resources* resources = Resources::Instance();
    std::string path;
    if (DeclarativeUI::LocateInclude(name, resources->GetResourcesFolder(), resources->GetSearchPaths(), false, path)
        == DeclarativeUI::IncludeLookup::kRefused)
        throw CException("[XML] LookAndFeel include refused: " + name
                             + " (includes are relative paths inside the resources folders)",
                         kSource, __LINE__);
    CLog::Instance()->Log("gui", CLog::kInfo, "Read xmlfilecomponent ", path);
    if (path.empty())
        return;

    const std::string key = Canonical(path);
    if (std::find(mIncludeStack.begin(), mIncludeStack.end(), key) != mIncludeStack.end()) {
        std::string chain;
        for (const std::string& file : mIncludeStack)
            chain += file + " -> ";
        throw CException("[XML] LookAndFeel include cycle: " + chain + key, kSource, __LINE__);
    }

    std::unique_ptr<xml_tools::XmlDoc> document;
    std::string buffer;
    const XmlNode* root = xml_tools::ParseXmlFileRoot(path, document, buffer, false);
    xml_tools::RequireNode(root, kSource, __LINE__, "rootnode in file " + path);
    const XmlNode* nested = root->first_node("lookandfeel");
    if (nested == nullptr)
        return;
    mIncludeStack.push_back(key);
    try {
        InitFromXML(nested, shared, colours);
    } catch (...) {
        mIncludeStack.pop_back();
        throw;
    }
    mIncludeStack.pop_back();
}

void BaseLookAndFeel::InitFromXML(const XmlNode* node, const BasicShared& shared, const ColourCallback& colours)
{
    if (node == nullptr)
        return;
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = NameOf(child);
        if (tag == "xmlfile") {
            ApplyInclude(child, shared, colours);
        } else if (tag == "user_togglebutton") {
            mStandardToggleButton = false;
        } else if (tag == "colour") {
            const std::string name = ValueOf(Required(child, "name"));
            const Argb colour = AColour::GetColourFromAttribute(Required(child, "value"), shared);
            colours(name, juce::Colour(colour));
        } else if (tag == "constants") {
            const std::string name = ValueOf(Required(child, "name"));
            const std::string value = ValueOf(Required(child, "value"));
            const auto found = mConstants.find(name);
            if (found == mConstants.end())
                throw CException("Attribute " + name + " not initialized on lookandfeel CTOR", "InitFromXML", __LINE__);
            found->second = static_cast<float>(std::atof(value.c_str()));
        } else if (tag == "string") {
            const std::string name = ValueOf(Required(child, "name"));
            const std::string value = ValueOf(Required(child, "value"));
            const auto found = mStrings.find(name);
            if (found == mStrings.end())
                throw CException("Attribute " + name + " not initialized on lookandfeel <string>", "InitFromXML",
                                 __LINE__);
            found->second = value;
        } else {
            throw CException("[XML] Invalid Node in LookAndFeel: " + std::string(tag), kSource, __LINE__);
        }
    }
}

bool BaseLookAndFeel::InitFromXML(const XmlNode* node, const BasicShared& shared)
{
    InitFromXML(node, shared, [this](const std::string& name, juce::Colour colour) {
        const auto* ids = FindCustomisableColour(name);
        if (ids == nullptr)
            throw CException("Colour " + name + " is not a part of the colors available for look'n'feel customization.",
                             "operator()", __LINE__);
        for (const int id : *ids)
            setColour(id, colour);
    });
    return true;
}

} // namespace Quorvel::JuceQuorvelLib
