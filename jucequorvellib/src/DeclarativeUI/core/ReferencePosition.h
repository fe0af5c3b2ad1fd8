#pragma once

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class BuildContext;

// Bits 0-2 of an alignment code: vertical placement; bits 3-5: horizontal; 0
// centres an axis.
inline constexpr int kNoAlignment = 128;

// What a placement needs of the component tree, in the positioned component's
// parent's coordinates: the reference's bounds, the component's size, its
// parent's size and the render scale that multiplies the gaps. The owner (a
// popup, a dialog, a custom combo box) fills it from its components; the
// arithmetic here never sees the GUI kit.
struct PlacementGeometry
{
    float refX = 0.0F;
    float refY = 0.0F;
    int refWidth = 0;
    int refHeight = 0;
    int width = 0;
    int height = 0;
    int parentWidth = 0;
    int parentHeight = 0;
    float scale = 1.0F;
};

// A placement next to, or inside, another component (the reference): the side,
// the gap and an optional explicit point, read from a component's XML element;
// turned into a position checked against the parent and handed to the owner as
// fractions of the parent's size.
class ReferencePosition
{
public:
    using XmlNode = rapidxml::xml_node<char>;

    virtual ~ReferencePosition();

    // Fills the fields from the element (its style supplies what the element
    // lacks). Older attribute names are accepted with a warning naming
    // `componentName`.
    void ReadAttributes(const XmlNode* element, const XmlNode* style, const std::string& componentName,
                        BuildContext& context);

    // The value of one two-character token ("TO", "BX", "LO", "RI"...).
    static int ParseAlignmentToken(char first, char second);
    // The code of an alignment text other than "0" ("TOLO" -> 9, "C" -> 0, "BOC"
    // -> 3).
    static int ParseAlignment(std::string_view text);

    // The aligned position in pixels, clamped into the parent, written to mX and
    // mY.
    void ComputeAlignedPosition(const PlacementGeometry& geometry);
    // Computes (aligned, default or explicit), checks that the component fits
    // into its parent and converts mX and mY to fractions of the parent's size.
    // Throws CException on a misfit.
    void InitRefPosition(const PlacementGeometry& geometry);

    bool mChangeCompPos = true;
    std::string mReferenceName;
    int mAlignment = kNoAlignment;
    int mPaddingX = 0;
    int mPaddingY = 0;
    float mX = -1.0F;
    float mY = -1.0F;
    std::vector<std::string> mReferenceNames;
    bool mExplicitPosition = false;
};

// The mix-in of the widgets placed by a reference.
class ReferencePositionHandler
{
public:
    virtual ~ReferencePositionHandler();

    ReferencePosition mReferencePosition;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
