#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

namespace Quorvel::JuceQuorvelLib {

namespace {

using T = SmartComponent;
using V = AttributeValue;

constexpr std::uint32_t kNoColour = 0x00FFFFFFu;

template <class G, class S, class D>
void Def(AttributesMap& map, std::string_view name, const D& defaultValue, G getter, S setter)
{
    map.DefReadWriteMembers<T>(name, getter, setter, defaultValue);
}

// A flex-item field, read and written without repainting.
void DefFlex(AttributesMap& map, std::string_view name, int defaultValue, int FlexItemSettings::*field)
{
    Def(map, name, defaultValue, [field](const T& c) { return V(c.mFlexItem.*field); },
        [field](T& c, const V& v) { c.mFlexItem.*field = v.ToInt(); });
}

AttributesMap BuildMap()
{
    AttributesMap map("smartcomponent", ADrawable::Map());
    map.DefSubMap("hover-", &T::mHoverDrawable, ADrawable::Map());
    map.DefSubMap("disable-", &T::mDisabledDrawable, ADrawable::Map());

    // Identity, position and size.
    Def(map, "title", std::string(), [](const T& c) { return V::Reference(c.GetTitle()); },
        [](T& c, const V& v) {
            const std::string title = v.ToStringRef();
            c.SetTitle(title);
            c.setName(juce::String::fromUTF8(title.c_str()));
        });
    map["title"].flags = AttributesMap::kNotCopied;
    Def(map, "x", 0, [](const T& c) { return V(c.getX()); },
        [](T& c, const V& v) { c.setBounds(v.ToInt(), c.getY(), c.getWidth(), c.getHeight()); });
    Def(map, "y", 0, [](const T& c) { return V(c.getY()); },
        [](T& c, const V& v) { c.setBounds(c.getX(), v.ToInt(), c.getWidth(), c.getHeight()); });
    Def(map, "w", 0, [](const T& c) { return V(c.getWidth()); }, [](T& c, const V& v) { c.SetWidth(v.ToInt()); });
    Def(map, "h", 0, [](const T& c) { return V(c.getHeight()); }, [](T& c, const V& v) { c.SetHeight(v.ToInt()); });

    map.DefImage("bg-image").DefImage("bg-image-hover").DefImage("disable-bg-image");

    map.DefReadWrite("bg-image-margin-x", &T::mBgImageMarginX, 0.f)
        .DefReadWrite("bg-image-margin-y", &T::mBgImageMarginY, 0.f)
        .DefReadWrite("bg-image-corners", &T::mBgImageCorners, false)
        .DefReadWrite("tooltip", &T::mTooltip, std::string())
        .DefReadWrite("react-to-mouse-when-disabled", &T::mReactToMouseWhenDisabled, false)
        .DefReadWrite("tooltip-delay-ms", &T::mTooltipDelayMs, 350)
        .DefReadWrite("check-bounds", &T::mCheckBounds, true)
        .DefReadWrite("alpha-hit-test-threshold", &T::mAlphaHitTestThreshold, 64.f / 255.f)
        .DefReadWrite("padding-for-fit-to-text", &T::mFitToTextPadding, 0);

    // Colours of the state drawables; transparent white is the "no colour" value.
    const juce::Colour none(kNoColour);
    Def(map, "hover-color", none, [](const T& c) { return V(c.mHoverDrawable.GetBackground().GetColour()); },
        [](T& c, const V& v) {
            const juce::Colour colour = v.ToColour();
            if (colour.getARGB() == kNoColour)
            {
                c.mHoverDrawable.GetBackground().ClearColour();
                c.SetRepaintOnMouseActivity(false);
                return;
            }
            c.mHoverDrawable.GetBackground().SetColour(colour);
            c.SetRepaintOnMouseActivity(true);
        });
    Def(map, "bg-disable-color", none, [](const T& c) { return V(c.mDisabledDrawable.GetBackground().GetColour()); },
        [](T& c, const V& v) { c.mDisabledDrawable.GetBackground().SetColour(v.ToColour()); });
    Def(map, "text-disable-color", none, [](const T& c) { return V(c.mDisabledDrawable.GetTextPart().GetColour()); },
        [](T& c, const V& v) { c.mDisabledDrawable.SetTextColour(v.ToColour()); });
    Def(map, "border-disable-color", none, [](const T& c) { return V(c.mDisabledDrawable.GetBorder().GetColour()); },
        [](T& c, const V& v) { c.mDisabledDrawable.GetBorder().SetColour(v.ToColour()); });

    // Switches.
    Def(map, "disable", false, [](const T& c) { return V(c.IsDisabledInHierarchy()); },
        [](T& c, const V& v) { c.setEnabled(!v.ToBool()); });
    Def(map, "url", std::string(), [](const T& c) { return V::Reference(c.mUrl); },
        [](T& c, const V& v) { c.SetUrl(v.ToStringRef()); });
    Def(map, "should-save-bounds", true, [](const T& c) { return V(c.ShouldSaveBounds()); },
        [](T& c, const V& v) { c.SetShouldSaveBounds(v.ToBool()); });
    Def(map, "alpha-hit-test", true, [](const T& c) { return V(c.mAlphaHitTest); },
        [](T& c, const V& v) { c.mAlphaHitTest = v.ToBool(); });
    Def(map, "intercept-mouse", true,
        [](const T& c) {
            bool self = false, children = false;
            c.getInterceptsMouseClicks(self, children);
            return V(self);
        },
        [](T& c, const V& v) {
            const bool on = v.ToBool();
            bool self = false, children = false;
            c.getInterceptsMouseClicks(self, children);
            c.setInterceptsMouseClicks(on, children);
        });
    Def(map, "allow-click-on-children", false,
        [](const T& c) {
            bool self = false, children = false;
            c.getInterceptsMouseClicks(self, children);
            return V(children);
        },
        [](T& c, const V& v) {
            const bool on = v.ToBool();
            bool self = false, children = false;
            c.getInterceptsMouseClicks(self, children);
            c.setInterceptsMouseClicks(self, on);
        });
    Def(map, "hide", false, [](const T& c) { return V(!c.isVisible()); },
        [](T& c, const V& v) { c.CloseOrOpen(v.ToBool() ? 1 : 0); });
    Def(map, "is-resizing", true, [](const T& c) { return V(c.mResizeMode != 0); },
        [](T& c, const V& v) { c.mResizeMode = v.ToBool() ? 1 : 0; });
    Def(map, "using-scale", false, [](const T& c) { return V(c.mResizeMode == 2); },
        [](T& c, const V& v) {
            if (v.ToBool())
                c.mResizeMode = 2;
        });
    Def(map, "using-desktop-scale", false, [](const T& c) { return V(c.mResizeMode == 3); },
        [](T& c, const V& v) {
            if (v.ToBool())
                c.mResizeMode = 3;
        });
    Def(map, "save-buffer-to-image", false, [](const T& c) { return V(c.getCachedComponentImage() != nullptr); },
        [](T& c, const V& v) { c.setBufferedToImage(v.ToBool()); });
    Def(map, "is-opaque", false, [](const T& c) { return V(c.isOpaque()); },
        [](T& c, const V& v) { c.setOpaque(v.ToBool()); });
    Def(map, "fit-height-to-text", false, [](const T& c) { return V(c.mFitHeightToText); },
        [](T& c, const V& v) {
            c.mFitHeightToText = v.ToBool();
            if (c.mFitHeightToText)
                c.mFitWidthToText = false;
        });
    Def(map, "fit-width-to-text", false, [](const T& c) { return V(c.mFitWidthToText); },
        [](T& c, const V& v) {
            c.mFitWidthToText = v.ToBool();
            if (c.mFitWidthToText)
                c.mFitHeightToText = false;
        });
    Def(map, "force-scale-resize", true, [](const T& c) { return V(c.mFlexItem.forceScaleResize); },
        [](T& c, const V& v) { c.mFlexItem.forceScaleResize = v.ToBool(); });
    Def(map, "bring-to-front-on-click", false, [](const T& c) { return V(c.isBroughtToFrontOnMouseClick()); },
        [](T& c, const V& v) { c.setBroughtToFrontOnMouseClick(v.ToBool()); });
    Def(map, "juceRepaintOnMouseActivity", false, [](const T& c) { return V(c.IsRepaintingOnMouseActivity()); },
        [](T& c, const V& v) { c.SetRepaintOnMouseActivity(v.ToBool()); });

    // Flex-item settings.
    DefFlex(map, "flex", -1, &FlexItemSettings::flex);
    DefFlex(map, "flex-order", 0, &FlexItemSettings::order);
    DefFlex(map, "flex-margin-left", 0, &FlexItemSettings::marginLeft);
    DefFlex(map, "flex-margin-right", 0, &FlexItemSettings::marginRight);
    DefFlex(map, "flex-margin-top", 0, &FlexItemSettings::marginTop);
    DefFlex(map, "flex-margin-bottom", 0, &FlexItemSettings::marginBottom);
    DefFlex(map, "min-width", 0, &FlexItemSettings::minWidth);
    DefFlex(map, "max-width", -1, &FlexItemSettings::maxWidth);
    DefFlex(map, "min-height", 0, &FlexItemSettings::minHeight);
    DefFlex(map, "max-height", -1, &FlexItemSettings::maxHeight);
    DefFlex(map, "align-self", 0, &FlexItemSettings::alignSelf);
    return map;
}

} // namespace

const AttributesMap& SmartComponent::SmartComponentMap()
{
    static const AttributesMap map = BuildMap();
    return map;
}

const AttributesMap& SmartComponent::GetAttributesMap() const
{
    return SmartComponentMap();
}

} // namespace Quorvel::JuceQuorvelLib
