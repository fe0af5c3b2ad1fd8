#include "jucequorvellib/src/LookAndFeel/BaseLookAndFeel.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucequorvellib/src/LookAndFeel/AFont.h"
#include "jucequorvellib/src/Utils/AColour.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::JuceQuorvelLib {

namespace {

juce::Colour Named(const char* name)
{
    return juce::Colour(AColour::Instance()->GetColour(name));
}

juce::Font FontWithHeight(juce::Font font, float height)
{
    font.setHeight(std::clamp(height, 0.1f, 10000.0f));
    return font;
}

bool IsDisabled(const juce::Component& component)
{
    return !component.isEnabled();
}

juce::Font FontOrFallback(const char* file, float fallbackHeight)
{
    try {
        return AFont::Instance()->GetFont(file);
    } catch (const CException& e) {
        CLog::Instance()->Log("description", CLog::kError, e.what());
        return juce::Font(fallbackHeight);
    }
}

} // namespace

const std::vector<int>& BaseLookAndFeel::SharedColourIds()
{
    static const std::vector<int> ids{
        juce::PopupMenu::backgroundColourId,
        juce::PopupMenu::headerTextColourId,
        juce::PopupMenu::textColourId,
        juce::PopupMenu::highlightedBackgroundColourId,
        juce::PopupMenu::highlightedTextColourId,
        juce::ScrollBar::backgroundColourId,
        juce::ScrollBar::thumbColourId,
        juce::TextButton::buttonColourId,
        juce::TextButton::textColourOffId,
        juce::TextButton::textColourOnId,
        juce::ComboBox::outlineColourId,
        juce::ComboBox::backgroundColourId,
        juce::ComboBox::textColourId,
        juce::ComboBox::buttonColourId,
        juce::ComboBox::arrowColourId,
        juce::Label::textColourId,
        juce::TextEditor::backgroundColourId,
        juce::TextEditor::outlineColourId,
        juce::TextEditor::focusedOutlineColourId,
        juce::TextEditor::shadowColourId,
        juce::TextEditor::highlightColourId,
        juce::TextEditor::highlightedTextColourId,
        juce::TextEditor::textColourId,
        juce::CaretComponent::caretColourId,
        juce::TooltipWindow::backgroundColourId,
        juce::TooltipWindow::textColourId,
        juce::TooltipWindow::outlineColourId,
        juce::Slider::textBoxOutlineColourId,
    };
    return ids;
}

BaseLookAndFeel::BaseLookAndFeel(const std::string& name) : mName(name)
{
    setUsingNativeAlertWindows(true);
    BaseLookAndFeel::InitColours();
    mConstants = {{"combo-roundedcorner", 5.0f},        {"combo-two-triangles", 0.0f},
                  {"combo-txt-padding", 2.0f},          {"scrollbar-roundedcorner", 0.0f},
                  {"scrollbar-thumbindent", 2.0f},      {"popupmenu-item-height", 32.0f},
                  {"popupmenu-rounded-corner-size", 0.0f}};
    mStrings = {{"popupmenu-submenu-icon", ""}, {"popupmenu-tick-icon", ""}};

    const juce::Font glyphs = GetGlyphFont().withHeight(60.0f);
    const juce::Parallelogram<float> box({0.0f, 0.0f}, {60.0f, 0.0f}, {0.0f, 60.0f});
    for (juce::DrawableText& image : mCloseButtonImages) {
        image.setFont(glyphs, true);
        image.setBoundingBox(box);
        image.setFontHeight(60.0f);
        image.setText(juce::String::charToString(static_cast<juce::juce_wchar>(0xE905)));
        image.setColour(juce::Colours::white);
    }
    mCloseButtonImages[1].setColour(mCloseButtonImages[0].getColour().darker(0.3f));
    mCloseButtonImages[2].setColour(mCloseButtonImages[0].getColour().darker(0.6f));
}

BaseLookAndFeel::BaseLookAndFeel(const std::string& name, juce::LookAndFeel& source) : BaseLookAndFeel(name)
{
    for (const int id : SharedColourIds())
        setColour(id, source.findColour(id));
    if (auto* base = dynamic_cast<BaseLookAndFeel*>(&source); base != nullptr && base != this) {
        mStandardToggleButton = base->mStandardToggleButton;
        mConstants = base->mConstants;
        mStrings = base->mStrings;
        mPopupMenuFont = base->mPopupMenuFont;
    }
}

BaseLookAndFeel::~BaseLookAndFeel() = default;

void BaseLookAndFeel::InitColours()
{
    setColour(juce::PopupMenu::backgroundColourId, Named("popupmenu-bg"));
    setColour(juce::PopupMenu::headerTextColourId, Named("popupmenu-header-color"));
    setColour(juce::PopupMenu::textColourId, Named("popupmenu-text"));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, Named("popupmenu-active-bg"));
    setColour(juce::PopupMenu::highlightedTextColourId, Named("popupmenu-active-text"));
    setColour(popupMenuSeparatorColourId, Named("popupmenu-separator-color"));
    setColour(juce::ScrollBar::backgroundColourId, Named("scrollbar-bg"));
    setColour(juce::ScrollBar::thumbColourId, Named("scrollbar-thumb"));
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF111111));
    setColour(juce::TextButton::textColourOffId, juce::Colour(0xFFFFFFFF));
    setColour(juce::TextButton::textColourOnId, juce::Colour(0xFF99B9E7));
    setColour(juce::ComboBox::outlineColourId, juce::Colour(0x00000000));
    setColour(juce::Label::textColourId, juce::Colour(0xFFD3D3D3));
    setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xFF000000));
    setColour(juce::TextEditor::outlineColourId, juce::Colour(0xFF808080));
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xFFD3D3D3));
    setColour(juce::TextEditor::shadowColourId, juce::Colour(0xFF555555));
    setColour(juce::TextEditor::highlightColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::TextEditor::highlightedTextColourId, juce::Colour(0xFF000000));
    setColour(juce::TextEditor::textColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::CaretComponent::caretColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::TooltipWindow::backgroundColourId, juce::Colour(0xFF103D6A));
    setColour(juce::TooltipWindow::textColourId, juce::Colour(0xFFD3D3D3));
    setColour(juce::TooltipWindow::outlineColourId, juce::Colour(0xFF9AE6FF));
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colour(0x00000000));
}

// ---- Fonts -------------------------------------------------------------------------------------

juce::Font BaseLookAndFeel::GetIconFont()
{
    return FontOrFallback("fontawesome-webfont.ttf", 15.0f);
}

juce::Font BaseLookAndFeel::GetGlyphFont()
{
    return FontOrFallback("Quorvel.ttf", 15.0f);
}

juce::Font BaseLookAndFeel::GetTextFont()
{
    const float height = Constant("popupmenu-item-height");
    try {
        return FontWithHeight(AFont::Instance()->GetFont("Inter-Regular.ttf"), height);
    } catch (const CException& e) {
        CLog::Instance()->Log("description", CLog::kError, e.what());
        return FontWithHeight(juce::Font(), height);
    }
}

juce::Font BaseLookAndFeel::getPopupMenuFont()
{
    return mPopupMenuFont;
}

void BaseLookAndFeel::SetPopupMenuFont(const juce::Font& font)
{
    mPopupMenuFont = font;
}

void BaseLookAndFeel::UpdatePopupMenuFont(float scale)
{
    juce::Font font = GetTextFont();
    const float height = std::clamp(scale * font.getHeight(), 0.1f, 10000.0f);
    if (height != font.getHeight())
        font.setHeight(height);
    SetPopupMenuFont(font);
}

// ---- Scroll bars ---------------------------------------------------------------------------------

void BaseLookAndFeel::drawScrollbarButton(juce::Graphics& g, juce::ScrollBar& bar, int width, int height,
                                          int buttonDirection, bool, bool, bool isDown)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    juce::Path path;
    switch (buttonDirection) {
    case 0: path.addTriangle(0.5f * w, 0.2f * h, 0.1f * w, 0.7f * h, 0.9f * w, 0.7f * h); break;
    case 1: path.addTriangle(0.8f * w, 0.5f * h, 0.3f * w, 0.1f * h, 0.3f * w, 0.9f * h); break;
    case 2: path.addTriangle(0.5f * w, 0.8f * h, 0.1f * w, 0.3f * h, 0.9f * w, 0.3f * h); break;
    case 3: path.addTriangle(0.2f * w, 0.5f * h, 0.7f * w, 0.1f * h, 0.7f * w, 0.9f * h); break;
    default: break;
    }
    juce::Colour colour = bar.findColour(juce::ScrollBar::thumbColourId);
    if (isDown)
        colour = colour.contrasting(0.2f);
    g.setColour(colour);
    g.fillPath(path);
    g.setColour(juce::Colour(0x80000000));
    g.strokePath(path, juce::PathStrokeType(0.5f));
}

void BaseLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                    bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    if (thumbSize <= 0)
        return;
    const float t = static_cast<float>(isScrollbarVertical ? width : height);
    const float indent = Constant("scrollbar-thumbindent") * t;
    const float corner = Constant("scrollbar-roundedcorner");
    const juce::Colour track = bar.findColour(juce::ScrollBar::backgroundColourId);
    if (track.getAlpha() != 0) {
        g.setColour(track);
        g.fillRoundedRectangle(float(x), float(y), float(width), float(height), 0.1f * t * corner);
    }
    juce::Rectangle<float> thumb;
    if (isScrollbarVertical)
        thumb = {x + 0.1f * indent, thumbStartPosition + 0.1f * indent, width - 0.2f * indent,
                 thumbSize - 0.2f * indent};
    else
        thumb = {thumbStartPosition + 0.1f * indent, y + 0.1f * indent, thumbSize - 0.2f * indent,
                 height - 0.2f * indent};
    g.setColour(bar.findColour(juce::ScrollBar::thumbColourId));
    g.fillRoundedRectangle(thumb, (t - 0.2f * indent) * 0.1f * corner);
}

int BaseLookAndFeel::getMinimumScrollbarThumbSize(juce::ScrollBar& bar)
{
    return std::min(bar.getHeight(), 2 * bar.getWidth());
}

int BaseLookAndFeel::getDefaultScrollbarWidth()
{
    return 5;
}

int BaseLookAndFeel::getScrollbarButtonSize(juce::ScrollBar& bar)
{
    return 2 + (bar.isVertical() ? bar.getWidth() : bar.getHeight());
}

// ---- Buttons -------------------------------------------------------------------------------------

void BaseLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool isHighlighted, bool)
{
    const float w = static_cast<float>(button.getWidth());
    const float h = static_cast<float>(button.getHeight());
    if (isHighlighted) {
        g.setColour(juce::Colour(0xFF111116));
        g.fillRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 2.0f, 2.0f);
        g.setColour(juce::Colour(0xFF00BCFA));
        g.drawRoundedRectangle(0.0f, 0.0f, w, h, 1.0f, 1.0f);
    } else {
        g.setColour(juce::Colour(0xFF1B1B20));
        g.fillRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 2.0f, 2.0f);
    }
}

void BaseLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    if (!button.isEnabled())
        g.setColour(juce::Colour(0xFF808080));
    else
        g.setColour(button.findColour(isDown ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.setFont(getTextButtonFont(button, button.getHeight()));
    g.drawFittedText(button.getButtonText(), 4, 4, button.getWidth() - 8, button.getHeight() - 8,
                     juce::Justification::centred, 1);
}

void BaseLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown)
{
    if (mStandardToggleButton) {
        LookAndFeel_V2::drawToggleButton(g, button, isHighlighted, isDown);
        return;
    }
    const float size = static_cast<float>(std::min(button.getHeight(), 20));
    drawTickBox(g, button, 0.0f, 0.0f, size, size, button.getToggleState(), button.isEnabled(), isHighlighted, isDown);
    g.setColour(juce::Colours::white);
    if (!button.isEnabled())
        g.setOpacity(0.5f);
    const int s = static_cast<int>(size);
    g.drawFittedText(button.getButtonText(), s + 8, 0, button.getWidth() - s - 10, button.getHeight(),
                     juce::Justification::centredLeft, 1);
}

void BaseLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                  bool ticked, bool isEnabled, bool isHighlighted, bool isDown)
{
    if (mStandardToggleButton) {
        LookAndFeel_V2::drawTickBox(g, component, x, y, w, h, ticked, isEnabled, isHighlighted, isDown);
        return;
    }
    g.setColour(juce::Colour(0xFF2A2A2A));
    g.fillRoundedRectangle(x, y, w, h, 5.0f);
    if (!ticked)
        return;
    juce::Path tick = getTickShape(1.0f);
    g.setColour(Named("tindra-blue"));
    const juce::Rectangle<float> bounds = tick.getBounds();
    if (bounds.isEmpty()) {
        g.fillPath(tick);
        return;
    }
    const float scale = bounds.getHeight() / bounds.getWidth() > 11.0f / 13.0f ? 11.0f / bounds.getHeight()
                                                                               : 13.0f / bounds.getWidth();
    const juce::Point<float> centre = bounds.getCentre();
    g.fillPath(tick, juce::AffineTransform::translation(-centre.x, -centre.y)
                         .scaled(scale)
                         .translated(x + w / 2.0f - 0.5f, y + h / 2.0f + 0.5f));
}

void BaseLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>& textArea,
                                   juce::TextLayout& layout)
{
    LookAndFeel_V2::drawAlertBox(g, window, textArea, layout);
}

int BaseLookAndFeel::getAlertBoxWindowFlags()
{
    return juce::ComponentPeer::windowIsSemiTransparent | juce::ComponentPeer::windowHasDropShadow;
}

int BaseLookAndFeel::getAlertWindowButtonHeight()
{
    return 20;
}

juce::Font BaseLookAndFeel::getAlertWindowFont()
{
    return juce::Font(12.0f);
}

// ---- Tree views, text editors, bubbles -----------------------------------------------------------

void BaseLookAndFeel::drawTreeviewPlusMinusBox(juce::Graphics& g, const juce::Rectangle<float>& area,
                                               juce::Colour backgroundColour, bool isOpen, bool)
{
    const int x = static_cast<int>(area.getX());
    const int y = static_cast<int>(area.getY());
    const int w = static_cast<int>(area.getWidth());
    const int h = static_cast<int>(area.getHeight());
    g.setColour(backgroundColour);
    g.drawRoundedRectangle(area.getX(), float(y + (h - w) / 2), float(w), float(h), 5.0f, 1.0f);
    g.fillRect(x + w / 2 - 4, y + h / 2 - 1, 8, 2);
    if (!isOpen)
        g.fillRect(x + w / 2 - 1, y + h / 2 - 4, 2, 8);
}

void BaseLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (!editor.isEnabled())
        return;
    const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool focusInside = focused != nullptr && (focused == &editor || editor.isParentOf(focused));
    juce::Colour shadow = editor.findColour(juce::TextEditor::shadowColourId);
    if (focusInside && !editor.isReadOnly()) {
        g.setColour(editor.findColour(juce::TextEditor::focusedOutlineColourId));
        g.drawRect(0, 0, width, height, 1);
        g.setOpacity(1.0f);
        shadow = shadow.withAlpha(static_cast<juce::uint8>(std::min(255, juce::roundToInt(shadow.getAlpha() * 0.75f))));
    } else {
        g.setColour(editor.findColour(juce::TextEditor::outlineColourId));
        g.drawRect(0, 0, width, height, 1);
        g.setOpacity(1.0f);
    }
    drawBevel(g, 0, 0, width, height + 2, 3, shadow, shadow, true, false);
}

void BaseLookAndFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                                 const juce::Rectangle<float>& body)
{
    juce::Path bubble;
    const float arrowWidth = std::min({0.3f * body.getWidth(), 15.0f, 0.3f * body.getHeight()});
    bubble.addBubble(body.reduced(2.0f), body, tip, 5.0f, arrowWidth);
    g.setColour(juce::Colours::white);
    g.fillPath(bubble);
    g.setColour(juce::Colour(0xFFD3D3D3).darker(0.4f));
    g.strokePath(bubble, juce::PathStrokeType(1.33f));
}

// ---- Popup menus -----------------------------------------------------------------------------------

void BaseLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
    (void)width;
    (void)height;
}

void BaseLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                        bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                        const juce::String& text, const juce::String& shortcutKeyText,
                                        const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator) {
        const int f = static_cast<int>(0.1f * area.getWidth());
        const int gap = static_cast<int>(0.1f * area.getHeight());
        g.setColour(findColour(popupMenuSeparatorColourId));
        g.fillRect(area.getX() + f, area.getY() + area.getHeight() / 2, std::max(0, area.getWidth() - 2 * f),
                   gap >= 2 ? gap : 1);
        return;
    }
    const juce::Colour itemColour = textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId);
    const juce::Rectangle<int> r(area.getX() + 1, area.getY() + 1, std::max(0, area.getWidth() - 2),
                                 std::max(0, area.getHeight() - 2));
    juce::Colour colour = itemColour;
    if (isHighlighted) {
        const int o = static_cast<int>(0.015f * area.getWidth());
        const juce::Rectangle<float> fill(float(r.getX() + o), float(r.getY()), float(std::max(0, r.getWidth() - 2 * o)),
                                          float(r.getHeight()));
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        const float corner = Constant("popupmenu-rounded-corner-size");
        if (corner > 0.0f)
            g.fillRoundedRectangle(fill, corner * r.getHeight());
        else
            g.fillRect(fill);
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    g.setColour(colour);
    if (!isActive)
        g.setOpacity(0.3f);

    const juce::Font itemFont = FontWithHeight(getPopupMenuFont(), area.getHeight() / 1.4f);
    g.setFont(itemFont);

    const int u = r.getHeight() / 4;
    const int v = std::min(r.getWidth(), r.getHeight() * 5 / 4);
    const juce::Rectangle<int> iconArea(r.getX() + u, r.getY() + u, std::max(0, v - 2 * u),
                                        std::max(0, r.getHeight() - 2 * u));
    juce::Rectangle<int> textArea(r.getX() + v, r.getY(), r.getWidth() - v, r.getHeight());

    if (icon != nullptr) {
        std::unique_ptr<juce::Drawable> copy = icon->createCopy();
        if (auto* textIcon = dynamic_cast<juce::DrawableText*>(copy.get())) {
            const float side = static_cast<float>(std::max(0, iconArea.getWidth()));
            const float top = iconArea.getY() + (iconArea.getHeight() - iconArea.getWidth()) / 2.0f;
            textIcon->setColour(colour);
            textIcon->setBoundingBox(juce::Parallelogram<float>(juce::Rectangle<float>(iconArea.getX(), top, side, side)));
            textIcon->setFontHeight(side);
            textIcon->drawWithin(g, {float(iconArea.getX()), top, side, side}, juce::RectanglePlacement::centred, 1.0f);
        } else {
            copy->replaceColour(juce::Colours::black, colour);
            copy->drawWithin(g, iconArea.toFloat(),
                             juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        }
    } else if (isTicked) {
        const std::string& tickIcon = mStrings.at("popupmenu-tick-icon");
        if (!tickIcon.empty()) {
            g.setFont(FontWithHeight(GetGlyphFont(), itemFont.getHeight()));
            g.drawFittedText(juce::String::fromUTF8(tickIcon.c_str()), iconArea, juce::Justification::centredLeft, 1);
            g.setFont(itemFont);
        } else {
            const juce::Path tick = getTickShape(1.0f);
            g.fillPath(tick, tick.getTransformToScaleToFit(iconArea.toFloat(), true));
        }
    }

    if (hasSubMenu) {
        const std::string& arrowIcon = mStrings.at("popupmenu-submenu-icon");
        if (!arrowIcon.empty()) {
            g.setFont(FontWithHeight(GetGlyphFont(), itemFont.getHeight()));
            g.drawFittedText(juce::String::fromUTF8(arrowIcon.c_str()), textArea.getX(), r.getY(),
                             std::max(0, juce::roundToInt(0.97f * textArea.getWidth())), r.getHeight(),
                             juce::Justification::centredRight, 1);
            g.setFont(itemFont);
        } else {
            const float ascent = getPopupMenuFont().getAscent();
            const int a = std::min(textArea.getWidth(), static_cast<int>(0.6f * ascent));
            const float x = static_cast<float>(r.getX() + r.getWidth() - a);
            const float cy = static_cast<float>(r.getY() + r.getHeight() / 2);
            juce::Path arrow;
            arrow.addTriangle(x, cy - 0.3f * ascent, x, cy + 0.3f * ascent, x + 0.36f * ascent, cy);
            g.fillPath(arrow);
            textArea.removeFromRight(a);
        }
    }
    textArea.removeFromRight(std::min(3, textArea.getWidth()));
    g.drawFittedText(text, textArea, juce::Justification::centredLeft, 1);
    if (shortcutKeyText.isNotEmpty()) {
        juce::Font shortcut = FontWithHeight(itemFont, itemFont.getHeight() * 0.75f);
        shortcut.setHorizontalScale(0.95f);
        g.setFont(shortcut);
        g.drawText(shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}

void BaseLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll(juce::Colour(0xFF1C1C1C));
}

// ---- Combo boxes and bars -------------------------------------------------------------------------

void BaseLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int buttonY, int, int buttonH,
                                   juce::ComboBox& box)
{
    const float p = Constant("combo-txt-padding");
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(p, p, width - 2.0f * p, height - 2.0f * p, Constant("combo-roundedcorner"));
    if (!box.isEnabled())
        return;
    const float b = static_cast<float>(buttonH);
    const float y = static_cast<float>(buttonY);
    juce::Path arrow;
    if (Constant("combo-two-triangles") != 0.0f)
        arrow.addTriangle(0.5f * b, y + (0.45f - 0.2f) * b, 0.7f * b, y + 0.45f * b, 0.3f * b, y + 0.45f * b);
    arrow.addTriangle(0.5f * b, y + 0.75f * b, 0.7f * b, y + 0.55f * b, 0.3f * b, y + 0.55f * b);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.fillPath(arrow);
}

juce::Font BaseLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    return juce::Font(std::max(0.1f, std::min(17.0f, 0.85f * box.getHeight())));
}

void BaseLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    label.setBounds(15, 1, box.getWidth() - 15, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

void BaseLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle style,
                                       juce::Slider& slider)
{
    if (style == juce::Slider::LinearBar) {
        g.setColour(slider.findColour(juce::Slider::thumbColourId));
        g.fillRect(x, y, static_cast<int>(sliderPos) - x, height);
        return;
    }
    LookAndFeel_V2::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

// ---- Windows ------------------------------------------------------------------------------------------

void BaseLookAndFeel::drawTooltip(juce::Graphics&, const juce::String&, int, int)
{
    QUORVEL_LOG("gui", CLog::kError, "A reactiver si c'est necessaire");
}

void BaseLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool, bool)
{
    int k = 4;
    for (int line = 0; line < 6; ++line) {
        g.setColour(juce::Colour(line % 2 == 0 ? 0xFF555555 : 0xFFD3D3D3));
        g.drawLine(float(w - k), float(h - 2), float(w - 2), float(h - k), 1.0f);
        k += line % 2 == 0 ? 1 : 3;
    }
}

void BaseLookAndFeel::drawResizableWindowBorder(juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                                juce::ResizableWindow&)
{
}

void BaseLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                 int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool)
{
    g.fillAll(juce::Colour(0xFF111015));
    (void)w;
    juce::Font iconFont = getAlertWindowFont();
    iconFont.setHeight(20.0f);
    g.setFont(iconFont);
    const int closeWidth = window.getCloseButton() != nullptr ? window.getCloseButton()->getWidth() : 0;
    int textX = titleSpaceX + closeWidth;
    int textW = titleSpaceW - closeWidth;
    if (icon != nullptr && icon->getHeight() > 0) {
        const int k = static_cast<int>(iconFont.getHeight());
        const int m = icon->getWidth() * k / icon->getHeight() + 4;
        g.setOpacity(window.isActiveWindow() ? 1.0f : 0.6f);
        g.drawImageWithin(*icon, titleSpaceX, (h - k) / 2, m, k, juce::RectanglePlacement::centred, false);
        textX += m + titleSpaceX;
        textW -= m + titleSpaceX;
    }
    juce::Font title = GetTextFont().boldened();
    title.setHeight(15.0f);
    g.setFont(title);
    g.setColour(juce::Colours::white);
    g.drawText(window.getName(), textX, (h - 20) / 2, textW, 20, juce::Justification::centredLeft, true);
}

juce::Button* BaseLookAndFeel::createDocumentWindowButton(int buttonType)
{
    if (buttonType != juce::DocumentWindow::closeButton)
        return LookAndFeel_V3::createDocumentWindowButton(buttonType);
    auto* button = new juce::DrawableButton("Close", juce::DrawableButton::ImageFitted);
    button->setImages(&mCloseButtonImages[0], &mCloseButtonImages[1], &mCloseButtonImages[2]);
    return button;
}

// ---- Glow -------------------------------------------------------------------------------------------

void BaseLookAndFeel::DrawGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float glowSize)
{
    static constexpr std::pair<float, float> kPasses[] = {{1.0f, 0.02f}, {0.8f, 0.04f}, {0.65f, 0.06f}, {0.4f, 0.1f}};
    for (const auto& [width, factor] : kPasses) {
        const int alpha = std::min(255, static_cast<int>(std::nearbyint(colour.getAlpha() * factor)));
        g.setColour(colour.withAlpha(static_cast<juce::uint8>(alpha)));
        g.strokePath(path, juce::PathStrokeType(width * glowSize, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
}

void BaseLookAndFeel::DrawGradientGlow(juce::Graphics& g, const juce::Path& path, juce::ColourGradient& gradient,
                                       float glowSize)
{
    static constexpr std::pair<float, float> kPasses[] = {{0.2f, 0.4f}, {0.5f, 0.65f}, {0.6f, 0.8f}, {0.8f, 1.0f}};
    for (const auto& [factor, width] : kPasses) {
        for (int i = 0; i < gradient.getNumColours(); ++i) {
            const juce::Colour c = gradient.getColour(i);
            const int alpha = std::min(255, static_cast<int>(std::nearbyint(c.getAlpha() * factor)));
            gradient.setColour(i, c.withAlpha(static_cast<juce::uint8>(alpha)));
        }
        g.setGradientFill(gradient);
        g.strokePath(path, juce::PathStrokeType(width * glowSize, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
}

void BaseLookAndFeel::StrokePathWithGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour,
                                         float thickness, float glowSize)
{
    DrawGlow(g, path, colour, glowSize);
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void BaseLookAndFeel::StrokePathWithGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour,
                                         const juce::PathStrokeType& stroke, float glowSize)
{
    DrawGlow(g, path, colour, glowSize);
    g.setColour(colour);
    g.strokePath(path, stroke);
}

void BaseLookAndFeel::StrokePathWithGradientGlow(juce::Graphics& g, const juce::Path& path,
                                                 const juce::ColourGradient& gradient, float thickness, float glowSize)
{
    juce::ColourGradient copy = gradient;
    DrawGradientGlow(g, path, copy, glowSize);
    g.setGradientFill(gradient);
    g.strokePath(path, juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void BaseLookAndFeel::FillPathWithGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float glowSize)
{
    DrawGlow(g, path, colour, glowSize);
    g.setColour(colour);
    g.fillPath(path);
}

} // namespace Quorvel::JuceQuorvelLib
