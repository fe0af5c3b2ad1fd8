#pragma once

#include "jucequorvellib/src/DeclarativeUI/core/ComponentTemplate.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// One call of a template while its body is expanded: the arguments (views into the call's XML
// and its style), their entry into the constant store and their removal, putting back what an
// argument hid.
class TemplateCall
{
public:
    using XmlNode = rapidxml::xml_node<char>;

    TemplateCall(const XmlNode* call, BuildContext& context);

    void Enter(BuildContext& context, const std::vector<TemplateAttribute>& attributes);
    void Leave(BuildContext& context, const std::vector<TemplateAttribute>& attributes);

private:
    enum class Kind : int
    {
        Double = 1,
        String = 2,
        Colour = 3,
    };
    struct Saved
    {
        std::string name;
        Kind kind = Kind::Double;
        double number = 0.0;
        std::string text;
        std::uint32_t colour = 0;
    };
    struct Key
    {
        std::string name;
        Kind kind;
    };

    // Whether the constant may be written: true when absent; inside a template body the hidden
    // value is saved; outside, an existing one throws.
    bool Claim(BuildContext& context, const std::string& attribute, const std::string& key, Kind kind);

    std::unordered_map<std::string_view, std::string_view> mArguments;
    std::vector<Saved> mSaved;
    std::vector<Key> mDefined;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
