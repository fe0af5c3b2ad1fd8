#include "jucequorvellib/src/DeclarativeUI/SmartComponentAttributes.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/DeclarativeUI/QuorvelContext.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/SmartComponentRules.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/LookAndFeel/BaseLookAndFeel.h"
#include "jucequorvellib/src/LookAndFeel/QuorvelImageManager.h"
#include "jucequorvellib/src/Utils/AColour.h"
#include "jucequorvellib/src/graphics/DrawableImage.h"
#include "jucequorvellib/src/graphics/DrawableLine.h"

#include <cmath>
#include <map>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

constexpr const char* kSource = "SmartComponentAttributes";
using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;

[[noreturn]] void Throw(const std::string& message)
{
    throw CException(message, kSource, 0);
}

// The values of "align-self", in the kit's order of flex-item alignments.
const std::map<std::string, int, std::less<>>& AlignmentTable()
{
    static const std::map<std::string, int, std::less<>> table{
        {"auto-align", 0}, {"flex-start", 1}, {"flex-end", 2}, {"center", 3}, {"stretch", 4}};
    return table;
}

// Reads the element's attributes (then its style's) in the description's value kinds.
class Reader
{
public:
    Reader(const XmlNode* node, const XmlNode* style, BuildContext& context)
        : mNode(node), mStyle(style), mContext(context), mNodeName(XMLUtils::NameOf(node))
    {
    }

    const XmlAttribute* Find(std::string_view name) const { return XMLUtils::FindAttribute(name, mNode, mStyle); }
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    static std::string_view Raw(const XmlAttribute* a) { return {a->value(), a->value_size()}; }

    std::string Text(const XmlAttribute* a) const
    {
        return XMLUtils::ResolveStringConstants(Raw(a), mContext.mStringConstants, mContext.mReferenceSyntax);
    }
    double Expr(const XmlAttribute* a) const { return ArithmeticExpression(Raw(a)).Evaluate(mContext.mDoubleConstants); }
    int Int(std::string_view name, int fallback) const
    {
        return XMLUtils::GetIntAttribute(name, mNode, mStyle, fallback, mContext.mDoubleConstants);
    }
    float Float(std::string_view name, float fallback) const
    {
        return XMLUtils::GetFloatAttribute(name, mNode, mStyle, fallback, mContext.mDoubleConstants);
    }
    bool StrictBool(const XmlAttribute* a) const { return xml_tools::ParseBool(Raw(a), mNodeName, XMLUtils::NameOf(a)); }
    std::optional<bool> StrictBool(std::string_view name) const
    {
        const auto* a = Find(name);
        return a == nullptr ? std::nullopt : std::optional<bool>(StrictBool(a));
    }
    bool ResolvedBool(std::string_view name, bool fallback) const
    {
        const auto* a = Find(name);
        return a == nullptr ? fallback
                            : ResolveBoolAttribute(Raw(a), mNodeName, name, mContext.mDoubleConstants);
    }
    bool ConstantBool(const XmlAttribute* a) const
    {
        return xml_tools::GetBoolAttributeWithConstants(a, mNodeName, mContext.mDoubleConstants,
                                                        mContext.mStringConstants, mContext.mReferenceSyntax);
    }
    std::optional<juce::Colour> Colour(std::string_view name) const
    {
        const auto* a = Find(name);
        if (a == nullptr)
            return std::nullopt;
        return juce::Colour(AColour::GetColourFromAttribute(a, mContext));
    }

private:
    const XmlNode* mNode;
    const XmlNode* mStyle;
    BuildContext& mContext;
    std::string_view mNodeName;
};

void SetPreviousSiblingConstants(SmartComponent& component, BuildContext& context, const std::string& name)
{
    juce::Component* parent = component.getParentComponent();
    if (parent == nullptr)
        return;
    auto& constants = context.mDoubleConstants;
    constants["PW"] = parent->getWidth();
    constants["PH"] = parent->getHeight();
    auto* smartParent = dynamic_cast<SmartComponent*>(parent);
    if (smartParent == nullptr || smartParent->GetNamedChildren().empty())
        return;
    SmartComponent* previous = smartParent->FindChild(smartParent->GetLastAddedChildName(), false);
    if (previous == nullptr)
        Throw("Error when getting previous component of component " + name);
    SetPreviousBoundsConstants(context, previous->getBounds());
}

void ReadFlexItem(SmartComponent& component, const Reader& r)
{
    FlexItemSettings& f = component.mFlexItem;
    f.order = r.Int("flex-order", 0);
    f.flex = r.Int("flex", -1);
    f.minWidth = r.Int("min-width", 0);
    f.maxWidth = r.Int("max-width", -1);
    f.minHeight = r.Int("min-height", 0);
    f.maxHeight = r.Int("max-height", -1);
    f.marginLeft = r.Int("flex-margin-left", 0);
    f.marginRight = r.Int("flex-margin-right", 0);
    f.marginTop = r.Int("flex-margin-top", 0);
    f.marginBottom = r.Int("flex-margin-bottom", 0);
    f.forceScaleResize = r.ResolvedBool("force-scale-resize", true);
    f.alignSelf = 0;
    if (const auto* a = r.Find("align-self"))
    {
        const std::string text = r.Text(a);
        const auto found = AlignmentTable().find(text);
        if (found == AlignmentTable().end())
            Throw("align-self: '" + text + "' doesn't exist.");
        f.alignSelf = found->second;
    }
}

// The size the background image gives, or the component's own size without one.
std::pair<double, double> ReadBackgroundImage(SmartComponent& component, const Reader& r, const std::string& name)
{
    const auto* a = r.Find("bg-image");
    if (a == nullptr)
        return {component.getWidth(), component.getHeight()};
    const std::string v = r.Text(a);
    if (!component.SetImageAttribute("bg-image", v, true))
        Throw("Can't find background image " + std::string(Reader::Raw(a)) + " for component " + name);
    component.SetSizeFromImage("bg-image");
    component.SetImageAttribute("bg-image-hover", v, true);
    if (v.size() >= 4 && v.compare(v.size() - 4, 4, ".svg") == 0)
    {
        if (juce::Drawable* drawable = QuorvelImageManager::Instance()->GetDrawable(v))
        {
            const auto bounds = drawable->getDrawableBounds();
            return {bounds.getWidth(), bounds.getHeight()};
        }
        return {-1, -1};
    }
    int w = 0, h = 0;
    if (component.GetImageAttributeSize("bg-image", w, h))
        return {w, h};
    return {-1, -1};
}

void ReadResizeMode(SmartComponent& component, const Reader& r, const std::string& name)
{
    const auto* resizing = r.Find("is-resizing");
    const std::optional<bool> desktopScale = r.StrictBool("using-desktop-scale");
    const bool scale = r.ResolvedBool("using-scale", false);
    if (resizing == nullptr && !desktopScale && !scale)
        return;
    if (scale && desktopScale.value_or(false))
        Throw(name + ": Can't use both 'using-scale' and 'using-desktop-scale'");
    if (scale)
        component.mResizeMode = 2;
    else if (desktopScale.value_or(false))
        component.mResizeMode = 3;
    else
        component.mResizeMode = resizing != nullptr && r.Expr(resizing) > 0 ? 1 : 0;
}

void ReadColours(SmartComponent& component, const Reader& r)
{
    if (const auto c = r.Colour("hover-color"))
        component.mHoverDrawable.GetBackground().SetColour(*c);
    if (const auto c = r.Colour("bg-disable-color"))
        component.mDisabledDrawable.GetBackground().SetColour(*c);
    if (const auto c = r.Colour("text-disable-color"))
        component.mDisabledDrawable.SetTextColour(*c);
    if (const auto c = r.Colour("border-disable-color"))
        component.mDisabledDrawable.GetBorder().SetColour(*c);
    if (const auto c = r.Colour("disable-color"))
        component.mDisabledColour = *c;
    if (const auto c = r.Colour("opengl-overlay-color"))
        component.mOpenGLOverlayColour = *c;
}

void ReadTooltip(SmartComponent& component, const Reader& r, BuildContext& context)
{
    if (const auto* a = r.Find("tooltip"))
        component.mTooltip = r.Text(a);
    component.mTooltipDelayMs = r.Int("tooltip-delay-ms", 350);
    component.mTooltipOffsetX = r.Int("tooltip-offset-x", 1);
    component.mTooltipOffsetXLeft = r.Int("tooltip-offset-x-left", 1);
    component.mTooltipOffsetY = r.Int("tooltip-offset-y", 1);
    component.mTooltipOnLeft = r.ResolvedBool("tooltip-on-left", false);
    if (const auto* a = r.Find("tooltip-container"))
    {
        const std::string text = r.Text(a);
        const auto found = context.mTooltipContainers.find(text);
        if (found == context.mTooltipContainers.end())
            Throw("The tooltip container " + text + " has not been found.");
        component.mTooltipContainer = found->second;
    }
}

void ReadFitToText(SmartComponent& component, const Reader& r, const std::string& name)
{
    const bool height = r.ResolvedBool("fit-height-to-text", false);
    const bool width = r.ResolvedBool("fit-width-to-text", false);
    if (height && width)
        Throw(name + ": fit-height-to-text and fit-width-to-text are incompatible");
    const TextDrawable& text = component.GetTextPart();
    if (height)
    {
        if (text.GetEllipsize())
            Throw(name + ": fit-height-to-text=\"1\" is not compatible with ellipsize=\"1\"");
        component.mFitHeightToText = true;
        component.mFitWidthToText = false;
        if (text.GetLayoutMode() == TextDrawable::MultiLine)
        {
            component.mFitToTextPadding = r.Int("padding-for-fit-to-text", 0);
            component.FitHeightToText(component.GetText(), 0);
        }
    }
    else if (width)
    {
        if (text.GetLayoutMode() == TextDrawable::MultiLine)
            Throw(name + ": fit-width-to-text and text-multiline are incompatible");
        component.mFitWidthToText = true;
        component.mFitHeightToText = false;
        component.mFitToTextPadding = r.Int("padding-for-fit-to-text", 0);
        component.FitWidthToText();
    }
}

void ReadGraphics(SmartComponent& component, const XmlNode* node, BuildContext& context)
{
    const XmlNode* graphics = node->first_node("graphics");
    if (graphics == nullptr)
        return;
    auto& constants = context.mDoubleConstants;
    constants["PW"] = component.getWidth();
    constants["PH"] = component.getHeight();
    for (const char* name : {"FILL", "PXB", "PXE", "PXC", "PYB", "PYE", "PYC"})
        constants.erase(name);
    for (const XmlNode* e = graphics->first_node(); e != nullptr; e = e->next_sibling())
    {
        const XmlNode* style = UIBuilderUtils::GetStyleOf(context, e);
        const XmlAttribute* title = e->first_attribute("title");
        RequireAttribute(title, kSource, __LINE__, "title");
        const std::string drawableName = XMLUtils::ResolveStringConstants(Reader::Raw(title), context.mStringConstants,
                                                                          context.mReferenceSyntax);
        const std::string_view type = XMLUtils::NameOf(e);
        std::unique_ptr<IDrawable> drawable;
        if (type == "drawable")
            drawable = std::make_unique<ADrawable>(drawableName);
        else if (type == "line")
            drawable = std::make_unique<DrawableLine>(drawableName);
        else if (type == "drawable-image")
            drawable = std::make_unique<DrawableImage>(drawableName);
        else
            Throw("Unknown drawable type : " + std::string(type) + " for drawable " + drawableName);
        drawable->SetBounds(juce::Rectangle<float>(0.f, 0.f, static_cast<float>(component.getWidth()),
                                                   static_cast<float>(component.getHeight())));
        drawable->InitFromXML(e, style, context, "", true);
        drawable->SetRepaintHandler(&component);
        drawable->SetRenderContext(component.GetRenderContext());
        component.mExtraDrawables.push_back(std::move(drawable));
    }
}

} // namespace

void SetPreviousBoundsConstants(BuildContext& context, const juce::Rectangle<int>& b)
{
    auto& constants = context.mDoubleConstants;
    constants["PXB"] = b.getX();
    constants["PXE"] = b.getX() + b.getWidth();
    constants["PXC"] = b.getX() + b.getWidth() / 2;
    constants["PYB"] = b.getY();
    constants["PYE"] = b.getY() + b.getHeight();
    constants["PYC"] = b.getY() + b.getHeight() / 2;
}

void LoadCommonAttributes(const XmlNode* node, SmartComponent& component, BuildContext& context)
{
    const std::string name = component.getName().toStdString();
    auto& constants = context.mDoubleConstants;

    // Style, parent constants, flex item, background image.
    const XmlNode* style = UIBuilderUtils::GetStyleNode(context, XMLUtils::FindAttribute("predefined-style", node, nullptr));
    const Reader r(node, style, context);
    SetPreviousSiblingConstants(component, context, name);
    if (auto* parent = dynamic_cast<SmartComponent*>(component.getParentComponent()); parent != nullptr &&
                                                                                      parent->IsFlexContainer())
        ReadFlexItem(component, r);
    const std::pair<double, double> natural = ReadBackgroundImage(component, r, name);

    // Position and size, flags, resize mode, buffering.
    const SmartRules::Placement p = SmartRules::ComputePlacement(node, style, context, name, natural);
    if (const auto v = r.StrictBool("check-bounds"))
        component.mCheckBounds = *v;
    if (const auto v = r.StrictBool("should-save-bounds"))
        component.SetShouldSaveBounds(*v);
    ReadResizeMode(component, r, name);
    if (const auto v = r.StrictBool("save-buffer-to-image"))
        component.setBufferedToImage(*v);
    if (const auto v = r.StrictBool("is-opaque"))
        component.setOpaque(*v);

    // Bounds check and placement.
    juce::Component* parent = component.getParentComponent();
    if (context.mCheckBounds && component.mCheckBounds && parent != nullptr)
        SmartRules::CheckPlacementInParent(p, name, parent->getName().toStdString(), parent->getWidth(),
                                           parent->getHeight());
    component.mXmlBounds = juce::Rectangle<int>(static_cast<int>(std::trunc(p.x)), static_cast<int>(std::trunc(p.y)),
                                                static_cast<int>(std::trunc(p.w)), static_cast<int>(std::trunc(p.h)));
    component.setBounds(component.mXmlBounds);
    constants["THIS_W"] = component.getWidth();
    constants["THIS_H"] = component.getHeight();

    // State drawables.
    ADrawable& main = component.GetMainDrawable();
    main.SetBounds(juce::Rectangle<float>(0.f, 0.f, static_cast<float>(component.getWidth()),
                                          static_cast<float>(component.getHeight())));
    main.InitFromXML(node, style, context, "", false);
    if (XMLUtils::HasAttributeWithPrefix("hover-", node, style))
    {
        component.mHoverDrawable.InitFromXML(node, style, context, "hover-", false);
        component.SetRepaintOnMouseActivity(true);
    }
    if (XMLUtils::HasAttributeWithPrefix("disable-", node, style))
        component.mDisabledDrawable.InitFromXML(node, style, context, "disable-", false);

    // Excluded region and painting bounds.
    const double W = p.w, H = p.h;
    if (const auto* a = r.Find("excluded-region"))
    {
        const auto e = SmartRules::ExcludedRegionRatios(r.Text(a), W, H, context, name);
        component.mExcludedRegion = juce::Rectangle<float>(e[0], e[1], e[2], e[3]);
    }
    if (const auto ratios = SmartRules::PaintingBoundsRatios(
            UIBuilderUtils::GetAttributeList(context, "extend-painting-bounds-by", node, style, ","), W, H, context,
            name))
        component.mPaintingBoundsRatios = *ratios;

    // Hit test and mouse.
    if (const auto v = r.StrictBool("alpha-hit-test"))
        component.mAlphaHitTest = *v;
    if (const auto* a = r.Find("alpha-hit-test-threshold"))
        component.mAlphaHitTestThreshold = std::stof(std::string(Reader::Raw(a)));
    if (r.Has("intercept-mouse") && !r.ResolvedBool("intercept-mouse", true))
        component.setInterceptsMouseClicks(false, r.ResolvedBool("allow-click-on-children", false));

    // Hover image, corners, margins.
    const XmlAttribute* hoverImage = r.Find("hover-bg-image");
    if (hoverImage == nullptr)
        hoverImage = r.Find("bg-image-hover");
    if (hoverImage != nullptr && !component.SetImageAttribute("bg-image-hover", r.Text(hoverImage), true))
        Throw("Can't find background image hover " + std::string(Reader::Raw(hoverImage)) + " for component " + name);
    component.mBgImageCorners = r.ResolvedBool("bg-image-corners", false);
    if (const float mx = r.Float("bg-image-margin-x", 0.f); mx < static_cast<float>(component.getWidth()))
        component.mBgImageMarginX = mx;
    if (const float my = r.Float("bg-image-margin-y", 0.f); my < static_cast<float>(component.getHeight()))
        component.mBgImageMarginY = my;

    ReadColours(component, r);

    // Enablement, URL, rotation, tooltip.
    if (const auto* a = r.Find("disable"))
        component.setEnabled(!r.ConstantBool(a));
    if (r.Has("react-to-mouse-when-disabled"))
        component.mReactToMouseWhenDisabled = r.ResolvedBool("react-to-mouse-when-disabled", false);
    if (const auto* a = r.Find("url"))
        component.SetUrl(r.Text(a));
    component.SetRotation(r.Float("rotate", 0.f));
    ReadTooltip(component, r, context);

    // Hiding, clipping, front, hosting.
    if (const auto* a = r.Find("hide"); a != nullptr && r.Expr(a) > 0)
        component.CloseComponent();
    if (r.StrictBool("clip-children").value_or(false))
    {
        if (r.Has("excluded-region"))
            Throw(name + ": excluded-region and clip-children are incompatible");
        component.SetClipChildren(true, r.StrictBool("clip-inside-borders").value_or(false));
    }
    else
        component.SetClipChildren(false, component.mClipInsideBorders);
    component.setBroughtToFrontOnMouseClick(r.StrictBool("bring-to-front-on-click").value_or(false));
    if (context.mHosted)
    {
        if (r.StrictBool("hide-if-hosted").value_or(false))
            component.CloseComponent();
        if (r.StrictBool("disable-if-hosted").value_or(false))
            component.setEnabled(false);
    }

    // Noise.
    if (r.ResolvedBool("bg-noise", false))
    {
        component.mNoise = true;
        const XmlAttribute* texture = r.Find("bg-noise-texture");
        RequireAttribute(texture, kSource, __LINE__, "bg-noise-texture");
        component.SetImageAttribute("bg-noise-texture", r.Text(texture), true);
        component.mNoiseAlpha = r.Float("bg-noise-alpha", 1.f);
    }

    ReadFitToText(component, r, name);

    if (const auto* a = r.Find("popup-position"))
    {
        const std::string text = r.Text(a);
        if (!text.empty())
            component.mPopupPosition = SmartRules::ParsePopupPosition(text, name);
    }

    // Own look and feel, effects.
    const XmlNode* lookAndFeel = node->first_node("lookandfeel");
    if (lookAndFeel == nullptr && style != nullptr)
        lookAndFeel = style->first_node("lookandfeel");
    if (lookAndFeel != nullptr)
    {
        auto own = std::make_unique<BaseLookAndFeel>(name, component.getLookAndFeel());
        own->InitFromXML(lookAndFeel, context);
        component.SetOwnLookAndFeel(std::move(own));
    }
    if (auto stack = ComponentFXStack::CreateFromXml(component, node, style, context))
        component.mFXStack = std::move(stack);

    component.SetWidgetAttributes(node, style, context);
    SmartComponent::LatchHostCursor(context.mHostKind == 2);
    constants.erase("THIS_W");
    constants.erase("THIS_H");
    ReadGraphics(component, node, context);
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
