#pragma once

#include "basictools/ui/BasicShared.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// The system's look for the JUCE widgets of the editor: default colours, two tables that a GUI
// description may change (drawing constants and glyph texts), the fonts widgets ask for, the
// close-button images, the drawing overrides and the glow operations.
class BaseLookAndFeel : public juce::LookAndFeel_V3
{
public:
    using XmlNode = rapidxml::xml_node<char>;
    using ColourCallback = std::function<void(const std::string& name, juce::Colour colour)>;

    // The colour of popup-menu separators, an id of the system's own.
    static constexpr int popupMenuSeparatorColourId = 0x2000500;

    explicit BaseLookAndFeel(const std::string& name);
    // A private copy for one widget: the source's 28 shared colours, and when the source is a
    // BaseLookAndFeel its tables, toggle drawing and popup-menu font.
    BaseLookAndFeel(const std::string& name, juce::LookAndFeel& source);
    ~BaseLookAndFeel() override;

    // Applies a `lookandfeel` element (null: nothing). Colours go to `colours`.
    virtual void InitFromXML(const XmlNode* node, const BasicShared& shared, const ColourCallback& colours);
    // Applies it with this look and feel's own colour rule; true when it returns normally.
    virtual bool InitFromXML(const XmlNode* node, const BasicShared& shared);

    virtual juce::Font GetIconFont();
    virtual juce::Font GetTextFont();
    virtual juce::Font GetGlyphFont();
    virtual void SetPopupMenuFont(const juce::Font& font);

    virtual void StrokePathWithGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness,
                                    float glowSize);
    virtual void StrokePathWithGradientGlow(juce::Graphics& g, const juce::Path& path,
                                            const juce::ColourGradient& gradient, float thickness, float glowSize);
    virtual void StrokePathWithGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour,
                                    const juce::PathStrokeType& stroke, float glowSize);
    virtual void FillPathWithGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float glowSize);
    virtual void DrawGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float glowSize);
    virtual void DrawGradientGlow(juce::Graphics& g, const juce::Path& path, juce::ColourGradient& gradient,
                                  float glowSize);
    virtual void InitColours();

    void UpdatePopupMenuFont(float scale);

    // ---- Tables and state ---------------------------------------------------------------------
    bool UsesStandardToggleButton() const { return mStandardToggleButton; }
    const std::map<std::string, float>& GetConstants() const { return mConstants; }
    const std::map<std::string, std::string>& GetStrings() const { return mStrings; }
    const std::string& GetName() const { return mName; }
    const juce::DrawableText& GetCloseButtonImage(int which) const { return mCloseButtonImages[which]; }
    // The 28 colour ids that a private copy takes from its source.
    static const std::vector<int>& SharedColourIds();

    // ---- JUCE drawing -------------------------------------------------------------------------
    void drawScrollbarButton(juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                             bool isScrollbarVertical, bool isHighlighted, bool isDown) override;
    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                       int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getMinimumScrollbarThumbSize(juce::ScrollBar&) override;
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize(juce::ScrollBar&) override;
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isHighlighted,
                              bool isDown) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                     bool isEnabled, bool isHighlighted, bool isDown) override;
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowFont() override;
    void drawTreeviewPlusMinusBox(juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                  bool isOpen, bool isMouseOver) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawBubble(juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                    const juce::Rectangle<float>& body) override;
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground(juce::Graphics&, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent&) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, const juce::Slider::SliderStyle, juce::Slider&) override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawCornerResizer(juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableWindowBorder(juce::Graphics&, int w, int h, const juce::BorderSize<int>& border,
                                   juce::ResizableWindow&) override;
    void drawDocumentWindowTitleBar(juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;

protected:
    bool mStandardToggleButton = true;
    std::map<std::string, float> mConstants;
    std::map<std::string, std::string> mStrings;
    juce::Font mPopupMenuFont;
    std::string mName;
    juce::DrawableText mCloseButtonImages[3];

private:
    // The `xmlfile` includes being applied, innermost last: a file that includes itself, directly
    // or through others, is refused instead of recursing until the stack overflows.
    std::vector<std::string> mIncludeStack;

    void ApplyInclude(const XmlNode* child, const BasicShared& shared, const ColourCallback& colours);
    float Constant(const char* key) const { return mConstants.at(key); }
};

} // namespace Quorvel::JuceQuorvelLib
