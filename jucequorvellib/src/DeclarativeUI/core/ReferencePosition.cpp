#include "jucequorvellib/src/DeclarativeUI/core/ReferencePosition.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/stlutils/ConstantReferences.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;

std::string BadSyntax(std::string_view text)
{
    return "bad alignment syntax for reference position: \"" + std::string(text) + "\"";
}

// The attribute under its current name, else under its older one (with a
// warning).
const XmlAttribute* FindRenamed(std::string_view name, std::string_view oldName, const XmlNode* element,
                                const XmlNode* style, const std::string& componentName, std::string_view& foundName)
{
    foundName = name;
    if (const XmlAttribute* attribute = XMLUtils::FindAttribute(name, element, style))
        return attribute;
    const XmlAttribute* old = XMLUtils::FindAttribute(oldName, element, style);
    if (old != nullptr) {
        foundName = oldName;
        CLog::Instance()->Log("gui", CLog::kWarning, "Old xml parameter used for component ", componentName,
                              ": replace ", oldName, " by ", name);
    }
    return old;
}

double Evaluate(const XmlAttribute* attribute, const BuildContext& context)
{
    const std::string_view text = XMLUtils::ValueOf(attribute);
    return ArithmeticExpression(text).Evaluate(context.mDoubleConstants);
}

// An offset that the older attributes give relative to the reference: it
// becomes the padding of a centred alignment.
void ReadRelativeOffset(std::string_view name, const XmlNode* element, const XmlNode* style,
                        const std::string& componentName, const BuildContext& context, int& padding, int& alignment)
{
    const XmlAttribute* attribute = XMLUtils::FindAttribute(name, element, style);
    if (attribute == nullptr)
        return;
    padding = static_cast<int>(std::lround(Evaluate(attribute, context)));
    CLog::Instance()->Log("gui", CLog::kWarning, "Old xml parameter used for component ", componentName, ": replace ",
                          name, " by alignment and padding.");
    alignment = 0;
}

float Clamp(float value, int parentExtent, int extent)
{
    if (value < 0.0F)
        return 0.0F;
    return std::min(value, static_cast<float>(parentExtent - extent));
}

float Fraction(float value, int extent)
{
    // A parent without size cannot hold a fraction of itself: the component goes
    // to its origin.
    return extent == 0 ? 0.0F : value / static_cast<float>(extent);
}

} // namespace

ReferencePosition::~ReferencePosition() = default;
ReferencePositionHandler::~ReferencePositionHandler() = default;

void ReferencePosition::ReadAttributes(const XmlNode* element, const XmlNode* style, const std::string& componentName,
                                       BuildContext& context)
{
    std::string_view found;
    ReadRelativeOffset("custom-comp-x-rel", element, style, componentName, context, mPaddingX, mAlignment);
    if (const XmlAttribute* x = FindRenamed("rf-x", "custom-comp-x", element, style, componentName, found))
        mX = static_cast<float>(Evaluate(x, context));
    ReadRelativeOffset("custom-comp-y-rel", element, style, componentName, context, mPaddingY, mAlignment);
    if (const XmlAttribute* y = FindRenamed("rf-y", "custom-comp-y", element, style, componentName, found))
        mY = static_cast<float>(Evaluate(y, context));

    if (const XmlAttribute* alignment =
            FindRenamed("rf-alignment", "custom-comp-placement", element, style, componentName, found)) {
        RequireAttribute(alignment, __FILE__, __LINE__, found);
        const std::string text = context.mReferenceSyntax
                                     ? ReplaceConstantReferences(XMLUtils::ValueOf(alignment), context.mStringConstants)
                                     : ResolveConstant(XMLUtils::ValueOf(alignment), context.mStringConstants);
        mAlignment = text == "0" ? kNoAlignment : ParseAlignment(text);
        if (mAlignment != kNoAlignment && (mX != -1.0F || mY != -1.0F))
            QUORVEL_THROW(componentName + " : rf-alignment is not compatible with rf-{x|y}[-rel]");
        const XmlAttribute* padding =
            FindRenamed("rf-padding-alignment", "padding-around-comp", element, style, componentName, found);
        const int gap = padding == nullptr
                            ? 0
                            : XMLUtils::GetIntAttribute(found, element, style, 0, context.mDoubleConstants, INT_MAX);
        mPaddingX = gap;
        mPaddingY = gap;
    }

    if (const XmlAttribute* change =
            FindRenamed("rf-change-comp-pos", "change-comp-pos", element, style, componentName, found))
        mChangeCompPos =
            ResolveBoolAttribute(XMLUtils::ValueOf(change), XMLUtils::NameOf(element), found, context.mDoubleConstants);
}

int ReferencePosition::ParseAlignmentToken(char first, char second)
{
    const bool outside = second == 'O';
    switch (first) {
    case 'T': return outside ? 1 : 2;
    case 'B': return outside ? 3 : 4;
    case 'L': return outside ? 8 : 16;
    case 'R': return outside ? 32 : 24;
    default: QUORVEL_THROW(BadSyntax(std::string{first, second}));
    }
}

int ReferencePosition::ParseAlignment(std::string_view text)
{
    if (text.empty())
        QUORVEL_THROW(BadSyntax(text));
    std::size_t position = 0;
    int value = 0;
    if (text[0] == 'C') {
        position = 1;
    } else {
        if (text.size() < 2)
            QUORVEL_THROW(BadSyntax(text));
        value = ParseAlignmentToken(text[0], text[1]);
        position = 2;
    }
    if (position >= text.size() || text[position] == 'C')
        return value;
    if (position + 1 >= text.size())
        QUORVEL_THROW(BadSyntax(text));
    return value | ParseAlignmentToken(text[position], text[position + 1]);
}

void ReferencePosition::ComputeAlignedPosition(const PlacementGeometry& g)
{
    const float px = g.scale * static_cast<float>(mPaddingX);
    const float py = g.scale * static_cast<float>(mPaddingY);
    const auto w = static_cast<float>(g.width);
    const auto h = static_cast<float>(g.height);
    const auto rw = static_cast<float>(g.refWidth);
    const auto rh = static_cast<float>(g.refHeight);

    float y = 0.0F;
    switch (mAlignment & 7) {
    case 1: y = g.refY - h + py; break;
    case 2: y = g.refY + rh - h + py; break;
    case 3: y = g.refY + rh - py; break;
    case 4: y = g.refY - py; break;
    default: y = g.refY + (rh - h) / 2.0F; break;
    }
    float x = 0.0F;
    switch ((mAlignment >> 3) & 7) {
    case 1: x = g.refX - w + px; break;
    case 2: x = g.refX + rw - w + px; break;
    case 3: x = g.refX - px; break;
    case 4: x = g.refX + rw - px; break;
    default: x = g.refX + (rw - w) / 2.0F; break;
    }
    mX = Clamp(x, g.parentWidth, g.width);
    mY = Clamp(y, g.parentHeight, g.height);
}

void ReferencePosition::InitRefPosition(const PlacementGeometry& g)
{
    if (mAlignment != kNoAlignment) {
        ComputeAlignedPosition(g);
    } else if (mX == -1.0F && mY == -1.0F) {
        mX = g.refX;
        mY = g.refY - static_cast<float>(g.height);
    } else {
        mExplicitPosition = true;
    }

    constexpr const char* kWhere = "InitRefPosition";
    if (mX < 0.0F)
        throw CException("Component not well positionned - x:" + std::to_string(mX), kWhere, __LINE__);
    if (static_cast<float>(g.width) + mX > static_cast<float>(g.parentWidth))
        throw CException("Component too large - x:" + std::to_string(mX) + " w:" + std::to_string(g.width)
                             + " pw:" + std::to_string(g.parentWidth) + " for component " + mReferenceName,
                         kWhere, __LINE__);
    if (mY < 0.0F)
        throw CException("Component not well positionned - y:" + std::to_string(mY), kWhere, __LINE__);
    if (static_cast<float>(g.height) + mY > static_cast<float>(g.parentHeight))
        throw CException("Component too high - y:" + std::to_string(mY) + " h:" + std::to_string(g.height)
                             + " ph:" + std::to_string(g.parentHeight) + " for component " + mReferenceName,
                         kWhere, __LINE__);
    mX = Fraction(mX, g.parentWidth);
    mY = Fraction(mY, g.parentHeight);
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
