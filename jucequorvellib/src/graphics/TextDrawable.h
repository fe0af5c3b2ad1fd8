#pragma once

#include "jucequorvellib/src/graphics/ChainedDrawable.h"

#include <optional>
#include <string>
#include <string_view>

namespace Quorvel::JuceQuorvelLib {

// A caption: one string drawn in the drawing rectangle with a font, a colour, a justification,
// an optional rotation, mirror and glow; laid out on one line, word-wrapped, or fitted over a
// bounded number of lines. Every setting is optional and inherited from the parent text.
class TextDrawable : public ChainedDrawable<TextDrawable>
{
public:
    enum Rotation : int
    {
        Center = 0,
        Left = 1
    };
    enum LayoutMode : int
    {
        SingleLine = 0,
        MultiLine = 1,
        Fitted = 2
    };
    enum TextCase : int
    {
        None = 0,
        Upper = 1,
        Lower = 2,
        Title = 3
    };

    static constexpr float kDefaultFontSize = 14.f;
    static constexpr int kDefaultJustification = 36;
    static constexpr int kDefaultFittedMaxLines = 1000;
    // Fitted text never shrinks below this height, however many lines it needs.
    static constexpr float kSmallestFittedHeight = 8.f;

    using ChainedDrawable::ChainedDrawable;

    const AttributesMap& GetAttributesMap() const override { return Map(); }
    static const AttributesMap& Map();
    void Draw(juce::Graphics& g) override;
    void InitFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                     const std::string& prefix, bool readBounds) override;

    const std::string& GetText() const;
    void SetText(std::string_view text);
    // The text after the letter-case transform.
    std::string GetDisplayedText() const;

    // The inherited typeface at the inherited size times the render scale, with spacing and underline.
    juce::Font GetFont() const;
    // The inherited typeface setting alone (JUCE's default font when unset everywhere).
    juce::Font GetTypefaceFont() const;
    // Sets the typeface (its height is not the size: that is the font size setting).
    void SetFont(const juce::Font& font);
    // Scaled: the inherited size times the render scale of the drawable holding it.
    float GetFontSize() const;
    // Takes a scaled value and stores it divided by the render scale.
    void SetFontSize(float size);

    bool GetEllipsize() const { return Inherited(&TextDrawable::mEllipsize, false); }
    void SetEllipsize(bool on) { Store(mEllipsize, on); }
    bool GetUnderline() const { return Inherited(&TextDrawable::mUnderline, false); }
    void SetUnderline(bool on) { Store(mUnderline, on); }
    bool GetFlipHorizontally() const { return Inherited(&TextDrawable::mFlipHorizontally, false); }
    void SetFlipHorizontally(bool on) { Store(mFlipHorizontally, on); }
    float GetCharSpacing() const { return Inherited(&TextDrawable::mCharSpacing, 0.f); }
    void SetCharSpacing(float spacing) { Store(mCharSpacing, spacing); }
    juce::Colour GetColour() const { return Inherited(&TextDrawable::mColour, juce::Colour()); }
    void SetColour(juce::Colour colour) { Store(mColour, colour); }
    bool GetGlow() const { return Inherited(&TextDrawable::mGlow, false); }
    void SetGlow(bool on) { Store(mGlow, on); }
    int GetJustification() const { return Inherited(&TextDrawable::mJustification, kDefaultJustification); }
    void SetJustification(int flags) { Store(mJustification, flags); }
    TextCase GetTextCase() const { return Inherited(&TextDrawable::mTextCase, None); }
    void SetTextCase(TextCase textCase) { Store(mTextCase, textCase); }
    // Radians.
    float GetRotation() const { return Inherited(&TextDrawable::mRotation, 0.f); }
    void SetRotation(float radians) { Store(mRotation, radians); }
    Rotation GetRotationStyle() const { return Inherited(&TextDrawable::mRotationStyle, Center); }
    void SetRotationStyle(Rotation style) { Store(mRotationStyle, style); }
    LayoutMode GetLayoutMode() const { return Inherited(&TextDrawable::mLayoutMode, SingleLine); }
    void SetLayoutMode(LayoutMode mode) { Store(mLayoutMode, mode); }
    int GetFittedMaxLines() const { return Inherited(&TextDrawable::mFittedMaxLines, kDefaultFittedMaxLines); }
    void SetFittedMaxLines(int lines) { Store(mFittedMaxLines, lines); }
    float GetFittedMaxAmount() const { return Inherited(&TextDrawable::mFittedMaxAmount, 0.f); }
    void SetFittedMaxAmount(float amount) { Store(mFittedMaxAmount, amount); }
    bool GetAutoReduceFontSize() const { return Inherited(&TextDrawable::mAutoReduceFontSize, false); }
    void SetAutoReduceFontSize(bool on) { Store(mAutoReduceFontSize, on); }

    // Lays the text out (after the case transform) in the drawing rectangle as it is drawn.
    void LayoutGlyphs(juce::GlyphArrangement& glyphs, const std::string& text, bool allowEllipsis) const;
    // What the laid-out glyphs cover, whitespace included; empty for an empty text.
    juce::Rectangle<float> GetTextBoundingBox(const std::string& text, bool allowEllipsis) const;
    // No text, no height or a transparent colour.
    bool IsInvisible() const;

    // The glow's blur radius for a text rectangle of that height.
    static int GlowRadius(float rectangleHeight);

private:
    float RenderScaleOfRoot() const;
    void LayoutFitted(juce::GlyphArrangement& glyphs, const juce::String& text, const juce::Font& font,
                      const juce::Rectangle<float>& area, juce::Justification justification) const;

    std::optional<std::string> mText;
    std::optional<bool> mEllipsize;
    std::optional<juce::Font> mFont;
    std::optional<float> mFontSize;
    std::optional<bool> mUnderline;
    std::optional<bool> mFlipHorizontally;
    std::optional<float> mCharSpacing;
    std::optional<juce::Colour> mColour;
    std::optional<bool> mGlow;
    std::optional<int> mJustification;
    std::optional<TextCase> mTextCase;
    std::optional<float> mRotation;
    std::optional<Rotation> mRotationStyle;
    std::optional<LayoutMode> mLayoutMode;
    std::optional<int> mFittedMaxLines;
    std::optional<float> mFittedMaxAmount;
    std::optional<bool> mAutoReduceFontSize;
};

// The number of distinct lines a layout occupies (glyph tops truncated to whole pixels).
int CountGlyphLines(const juce::GlyphArrangement& glyphs);

} // namespace Quorvel::JuceQuorvelLib
