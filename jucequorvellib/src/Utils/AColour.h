#pragma once

#include "basictools/CSingleton.h"
#include "basictools/ui/BasicShared.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvel::JuceQuorvelLib {

// A colour as the GUI kit stores it: alpha in the top byte, then red, green, blue.
using Argb = std::uint32_t;

// The editor's named interface colours (combo box, popup menu, scroll bar, window title...),
// and the colour syntax of the GUI description. Free of JUCE: widgets turn an Argb into a
// juce::Colour where they draw.
class AColour : public CSingleton<AColour>
{
public:
    using XmlNode = rapidxml::xml_node<char>;
    using XmlAttribute = rapidxml::xml_attribute<char>;

    AColour();
    ~AColour() override;

    // The table's colour; a missing name logs "Colour <name> not found." and gives opaque red.
    Argb GetColour(std::string_view name) const;
    // Replaces an existing entry; a name the table lacks throws "Colour <name> not defined.".
    void SetColour(std::string_view name, Argb colour);
    const std::map<std::string, Argb, std::less<>>& GetTable() const { return mColours; }

    // Deletes the instance (the shared look and feel does it when it goes); the next use
    // builds a fresh table, so customisations do not survive.
    static void DeleteInstance() { Destroy(); }
    static bool HasInstance() { return Exists(); }

    // ---- The colour syntax of the GUI description --------------------------------------------
    // Colour constants of the description, kit names, #RRGGBB / #AARRGGBB, NAME/alpha_percent
    // and mix(colorA,colorB,amountOfB). Every failure throws CException.
    static Argb ParseColour(const BasicShared& shared, std::string_view text);
    static Argb GetColourFromAttribute(const XmlAttribute* attribute, const BasicShared& shared);
    static Argb GetRequiredColourAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                           const BasicShared& shared, std::string_view context = {});
    static std::optional<Argb> GetOptionalColourAttribute(std::string_view name, const XmlNode* node,
                                                          const XmlNode* style, const BasicShared& shared);
    // The literal forms only: kit names, "white", hexadecimal.
    static std::optional<Argb> TryParseColour(std::string_view text);
    static Argb ParseColourOrThrow(std::string_view text);
    // A colour constant of the description, written bare, {NAME} or ${NAME}.
    static std::optional<Argb> FindNamedColour(const BasicShared& shared, std::string_view name);
    // The kit's blend (juce::Colour::interpolatedWith): premultiplied components, 8-bit amount.
    static Argb Interpolate(Argb from, Argb to, float proportionOfTo);

private:
    std::map<std::string, Argb, std::less<>> mColours;
};

} // namespace Quorvel::JuceQuorvelLib
