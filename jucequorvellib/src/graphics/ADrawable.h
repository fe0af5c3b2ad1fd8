#pragma once

#include "jucequorvellib/src/graphics/FilledDrawable.h"
#include "jucequorvellib/src/graphics/StrokeDrawable.h"
#include "jucequorvellib/src/graphics/TextDrawable.h"

#include <optional>
#include <string>
#include <string_view>

namespace Quorvel::JuceQuorvelLib {

// The complete look of a component: a background fill ("bg-"), a border stroke ("border-"), a
// caption ("text...") and a foreground fill ("fg-"), with its own corner rounding, bordered sides
// and border offset that shape the outline handed to the parts. The four parts inherit in
// parallel with the drawable: each part's parent is the same part of the parent drawable.
class ADrawable : public ChainedDrawable<ADrawable>
{
public:
    // 1 top, 2 bottom, 4 left, 8 right; as rounded corners, a corner is rounded when either of
    // its two sides is in the set.
    using Sides = int;

    explicit ADrawable(const std::string& title = {});
    ADrawable(const ADrawable& other) = default;
    ADrawable& operator=(const ADrawable&) = delete;

    const AttributesMap& GetAttributesMap() const override { return Map(); }
    static const AttributesMap& Map();
    void Draw(juce::Graphics& g) override;
    void InitFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                     const std::string& prefix, bool readBounds) override;
    void SetBounds(const juce::Rectangle<float>& area) override;
    void SetAbsoluteBounds(const juce::Rectangle<float>& rectangle) override;
    void SetParent(IDrawable* parent) override;
    void SetRenderContext(DrawableRenderContext* context) override;
    void SetRepaintHandler(RepaintHandler* handler) override;

    virtual ComponentShape GetShape() const { return GetShapePath(); }
    // The outline shrunk by the border thickness when the border is on.
    virtual ComponentShape GetInnerShape() const;
    virtual void SetText(std::string_view text) { mText.SetText(text); }
    virtual const std::string& GetText() const { return mText.GetText(); }
    virtual void SetTextColour(juce::Colour colour) { mText.SetColour(colour); }
    // Makes the font the caption's when it differs (typeface, style, height, scale, kerning);
    // then, when it changed or `alsoSetSize`, sets the caption size to the font's point size.
    virtual void SetTextFont(const juce::Font& font, bool alsoSetSize);

    // The effective rectangle (or `area`) inset by the border offset, rounded as the corner
    // settings say; a drawn border enlarges the fill's radius by its thickness less the offset.
    ComponentShape GetShapePath(std::optional<juce::Rectangle<float>> area = std::nullopt) const;
    // The line along the middle of the border: closed for all four sides, else open over the
    // bordered sides, traced clockwise from the top.
    ComponentShape BuildBorderPath(std::optional<float> thickness = std::nullopt,
                                   std::optional<juce::Rectangle<float>> area = std::nullopt) const;
    void DrawText(juce::Graphics& g);
    void DrawBorder(juce::Graphics& g);
    // Fills the outline with a flat colour (nothing for a transparent one).
    void FillShapeWithColour(juce::Graphics& g, juce::Colour colour) const;
    // Strokes the border path with a colour and a screen thickness; `area` replaces the drawing
    // rectangle when it has a positive size.
    void StrokeShapeWithColour(juce::Graphics& g, juce::Colour colour, const juce::Rectangle<float>& area,
                               float thickness) const;
    void SetBackgroundColour(juce::Colour colour) { mBackground.SetColour(colour); }

    FilledDrawable& GetBackground() { return mBackground; }
    StrokeDrawable& GetBorder() { return mBorder; }
    TextDrawable& GetTextPart() { return mText; }
    FilledDrawable& GetForeground() { return mForeground; }
    const FilledDrawable& GetBackground() const { return mBackground; }
    const StrokeDrawable& GetBorder() const { return mBorder; }
    const TextDrawable& GetTextPart() const { return mText; }
    const FilledDrawable& GetForeground() const { return mForeground; }

    // Scaled lengths: stored unscaled, read times the render scale, written divided by it.
    float GetCornerSize() const { return ScaledLength(&ADrawable::mCornerSize); }
    void SetCornerSize(float size) { Store(mCornerSize, size / GetRenderScale()); }
    float GetBorderOffset() const { return ScaledLength(&ADrawable::mBorderOffset); }
    void SetBorderOffset(float offset) { Store(mBorderOffset, offset / GetRenderScale()); }
    Sides GetRoundedCorners() const { return Inherited(&ADrawable::mRoundedCorners, 0); }
    void SetRoundedCorners(Sides sides) { Store(mRoundedCorners, sides); }
    bool GetBorderEnabled() const { return Inherited(&ADrawable::mBorderOn, false); }
    void SetBorderEnabled(bool on) { Store(mBorderOn, on); }
    bool GetTextDisplay() const { return Inherited(&ADrawable::mTextDisplay, true); }
    void SetTextDisplay(bool on) { Store(mTextDisplay, on); }
    Sides GetBorderSides() const { return Inherited(&ADrawable::mBorderSides, 15); }
    void SetBorderSides(Sides sides) { Store(mBorderSides, sides); }

    // The side-flag grammar with the drawable's messages (at most `maxLetters` letters).
    static Sides GetSidesFromAttribute(std::string_view text, std::string_view drawableName, int maxLetters);

protected:
    // The border part's scaled thickness with hairlines raised to 0.1; 0 when unset.
    float BorderThickness() const;
    // True when the border is on, has sides and would show something.
    bool BorderIsDrawn() const;

private:
    float ScaledLength(std::optional<float> ADrawable::*member) const;
    void LinkParts();
    void GiveAreaToParts();
    template <class F>
    void ForEachPart(F&& f)
    {
        f(mBackground);
        f(mBorder);
        f(mText);
        f(mForeground);
    }

    FilledDrawable mBackground;
    StrokeDrawable mBorder;
    TextDrawable mText;
    FilledDrawable mForeground;
    std::optional<float> mCornerSize;
    std::optional<Sides> mRoundedCorners;
    std::optional<bool> mBorderOn;
    std::optional<bool> mTextDisplay;
    std::optional<float> mBorderOffset;
    std::optional<Sides> mBorderSides;
};

} // namespace Quorvel::JuceQuorvelLib
