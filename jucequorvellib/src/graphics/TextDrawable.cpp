#include "jucequorvellib/src/graphics/TextDrawable.h"

#include "basictools/CException.h"
#include "basictools/ui/BasicShared.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/LookAndFeel/AFont.h"
#include "jucequorvellib/src/Utils/AColour.h"
#include "jucequorvellib/src/graphics/GraphicsGrammar.h"
#include "jucequorvellib/src/graphics/ShadowRasteriser.h"
#include "jucequorvellib/src/graphics/StrokeDrawable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr const char* kWhere = "InitFromXML";
constexpr float kDegreesToRadians = 0.017453294f;
constexpr float kGlowAlpha = 0.1f;

float ClampHeight(float height)
{
    return std::clamp(height, 0.1f, 10000.f);
}

const std::string& EmptyText()
{
    static const std::string kEmpty;
    return kEmpty;
}

// The attribute's text with the description's text constants resolved; null when absent.
std::optional<std::string> ResolvedText(const IDrawable::XmlNode* node, const IDrawable::XmlNode* styleNode,
                                        const BasicShared& shared, const std::string& prefix, std::string_view name)
{
    const auto* attribute = XMLUtils::FindPrefixedAttribute(name, prefix, node, styleNode);
    if (attribute == nullptr)
        return std::nullopt;
    return XMLUtils::ResolveStringConstants(std::string_view(attribute->value(), attribute->value_size()),
                                            shared.mStringConstants, shared.mReferenceSyntax);
}

std::optional<bool> OptionalBool(const IDrawable::XmlNode* node, const IDrawable::XmlNode* styleNode,
                                 const BasicShared& shared, const std::string& prefix, std::string_view name)
{
    if (XMLUtils::FindPrefixedAttribute(name, prefix, node, styleNode) == nullptr)
        return std::nullopt;
    return XMLUtils::GetBoolAttributeOrDefault(prefix + std::string(name), node, styleNode, false,
                                               shared.mDoubleConstants);
}

std::string ApplyCase(std::string text, TextDrawable::TextCase textCase)
{
    const auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    switch (textCase)
    {
    case TextDrawable::Upper: std::transform(text.begin(), text.end(), text.begin(), upper); break;
    case TextDrawable::Lower: std::transform(text.begin(), text.end(), text.begin(), lower); break;
    case TextDrawable::Title:
    {
        bool wordStart = true;
        for (char& c : text)
        {
            if (std::isspace(static_cast<unsigned char>(c)))
            {
                wordStart = true;
                continue;
            }
            c = wordStart ? upper(c) : lower(c);
            wordStart = false;
        }
        break;
    }
    default: break;
    }
    return text;
}

// Ends word-wrapped text that overflows the rectangle with "..." after the last glyph (or word)
// that leaves room for the dots.
void AddMultiLineEllipsis(juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::Rectangle<float>& r)
{
    const int count = glyphs.getNumGlyphs();
    if (count == 0)
        return;
    const auto& first = glyphs.getGlyph(0);
    const float limit = first.getTop() + r.getHeight();
    int overflow = -1;
    for (int i = 0; i < count; ++i)
    {
        const auto& glyph = glyphs.getGlyph(i);
        if (glyph.getBottom() > limit)
        {
            overflow = i;
            break;
        }
    }
    if (overflow <= 0)
        return;
    const float dotsWidth = std::ceil(font.getStringWidthFloat("..."));
    const float rightLimit = r.getX() + r.getWidth() - dotsWidth;
    int cut = -1;
    if (glyphs.getGlyph(overflow - 1).getRight() < rightLimit)
        cut = overflow - 1;
    else
        for (int i = overflow - 1; i >= 0; --i)
        {
            const auto& glyph = glyphs.getGlyph(i);
            if (glyph.isWhitespace() && glyph.getRight() < rightLimit)
            {
                cut = i - 1;
                break;
            }
        }
    if (cut < 1)
        return;
    const auto& last = glyphs.getGlyph(cut);
    const float x = last.getRight();
    const float baseline = last.getBaselineY();
    glyphs.removeRangeOfGlyphs(cut + 1, -1);
    glyphs.addCurtailedLineOfText(font, "...", x, baseline, 1e10f, false);
}

} // namespace

int CountGlyphLines(const juce::GlyphArrangement& glyphs)
{
    std::set<long long> tops;
    for (const juce::PositionedGlyph& glyph : glyphs)
        tops.insert(static_cast<long long>(glyph.getTop()));
    return static_cast<int>(tops.size());
}

const AttributesMap& TextDrawable::Map()
{
    static const AttributesMap map = [] {
        using T = TextDrawable;
        AttributesMap built("text-drawable");
        built.DefReadWriteMembers("text", &T::GetText, &T::SetText, std::string())
            .DefReadWriteMembers("text-ellipsize", &T::GetEllipsize, &T::SetEllipsize, false);
        built.DefReadWriteMembers<T>(
            "text-font",
            [](const T& t) {
                return AttributeValue(AFont::Instance()->FindAlias(t.GetFont().getTypefaceName().toStdString()));
            },
            [](T& t, const AttributeValue& v) { t.SetFont(AFont::Instance()->GetFont(v.ToStringRef())); },
            juce::Font::getDefaultSansSerifFontName().toStdString());
        built.DefReadWriteMembers("text-fontsize", &T::GetFontSize, &T::SetFontSize, kDefaultFontSize)
            .DefReadWriteMembers("text-color", &T::GetColour, &T::SetColour, juce::Colour(0x00FFFFFFu));
        built.DefReadWriteMembers<T>(
            "text-justify", [](const T& t) { return AttributeValue(t.GetJustification()); },
            [](T& t, const AttributeValue& v) {
                t.SetJustification(v.Kind() == AttributeKind::String
                                       ? GetJustificationFromAttribute(v.ToStringView(), t.GetTitle())
                                       : v.ToInt());
            },
            kDefaultJustification);
        built["text-justify"].parser = AttributesMap::WrapParser(
            [](const std::string& text) { return GetJustificationFromAttribute(text, {}); });
        built.DefReadWriteMembers("text-rotate", &T::GetRotation, &T::SetRotation, 0.f)
            .DefReadWriteMembers("text-rotate-style", &T::GetRotationStyle, &T::SetRotationStyle, 0u);
        const auto modeFlag = [&built](const char* name, LayoutMode mode) {
            built.DefReadWriteMembers<T>(
                name, [mode](const T& t) { return AttributeValue(t.GetLayoutMode() == mode); },
                [mode](T& t, const AttributeValue& v) { t.SetLayoutMode(v.ToBool() ? mode : SingleLine); }, false);
        };
        modeFlag("text-multiline", MultiLine);
        modeFlag("text-fitted", Fitted);
        built.DefReadWriteMembers("text-fitted-max-lines", &T::GetFittedMaxLines, &T::SetFittedMaxLines,
                                  kDefaultFittedMaxLines)
            .DefReadWriteMembers("text-fitted-max-amount", &T::GetFittedMaxAmount, &T::SetFittedMaxAmount, 0.f)
            .DefReadWriteMembers("text-auto-reduce-fontsize", &T::GetAutoReduceFontSize, &T::SetAutoReduceFontSize,
                                 false);
        const auto caseFlag = [&built](const char* name, TextCase textCase) {
            built.DefReadWriteMembers<T>(
                name, [textCase](const T& t) { return AttributeValue(t.GetTextCase() == textCase); },
                [textCase](T& t, const AttributeValue& v) { t.SetTextCase(v.ToBool() ? textCase : None); }, false);
        };
        caseFlag("text-uppercase", Upper);
        caseFlag("text-lowercase", Lower);
        caseFlag("text-titlecase", Title);
        built.DefReadWriteMembers("text-char-spacing", &T::GetCharSpacing, &T::SetCharSpacing, 0.f)
            .DefReadWriteMembers("text-glow", &T::GetGlow, &T::SetGlow, false)
            .DefReadWriteMembers("text-underline", &T::GetUnderline, &T::SetUnderline, false)
            .DefReadWriteMembers("text-flip-horizontally", &T::GetFlipHorizontally, &T::SetFlipHorizontally, false);
        return built;
    }();
    return map;
}

const std::string& TextDrawable::GetText() const
{
    const std::string* text = Find(&TextDrawable::mText).second;
    return text ? *text : EmptyText();
}

void TextDrawable::SetText(std::string_view text)
{
    Store(mText, std::string(text));
}

std::string TextDrawable::GetDisplayedText() const
{
    return ApplyCase(GetText(), GetTextCase());
}

float TextDrawable::RenderScaleOfRoot() const
{
    const TextDrawable* root = this;
    while (root->GetParent() != nullptr)
        root = root->GetParent();
    return RenderScaleFrom(root);
}

float TextDrawable::GetFontSize() const
{
    const auto [holder, size] = Find(&TextDrawable::mFontSize);
    return size ? *size * RenderScaleFrom(holder) : kDefaultFontSize * RenderScaleOfRoot();
}

void TextDrawable::SetFontSize(float size)
{
    Store(mFontSize, size / GetRenderScale());
}

void TextDrawable::SetFont(const juce::Font& font)
{
    Store(mFont, font);
}

juce::Font TextDrawable::GetTypefaceFont() const
{
    const juce::Font* typeface = Find(&TextDrawable::mFont).second;
    return typeface ? *typeface : juce::Font(kDefaultFontSize);
}

juce::Font TextDrawable::GetFont() const
{
    juce::Font font = GetTypefaceFont().withHeight(GetFontSize());
    const float spacing = GetCharSpacing();
    if (spacing != 0.f)
        font.setExtraKerningFactor(spacing);
    if (GetUnderline())
        font.setUnderline(true);
    return font;
}

bool TextDrawable::IsInvisible() const
{
    return GetText().empty() || !(GetFontSize() > 0.f) || GetColour().getAlpha() == 0;
}

int TextDrawable::GlowRadius(float rectangleHeight)
{
    return static_cast<int>(rectangleHeight) / 2;
}

void TextDrawable::LayoutFitted(juce::GlyphArrangement& glyphs, const juce::String& text, const juce::Font& font,
                                const juce::Rectangle<float>& area, juce::Justification justification) const
{
    const int maxLines = GetFittedMaxLines();
    const float minimumScale = GetFittedMaxAmount();
    const auto layoutAt = [&](float height) {
        glyphs.clear();
        glyphs.addFittedText(font.withHeight(height), text, area.getX(), area.getY(), area.getWidth(),
                             area.getHeight(), justification, maxLines, minimumScale);
        return CountGlyphLines(glyphs) <= maxLines;
    };

    const float start = font.getHeight();
    // A height that is not a number could never shrink below 8.
    if (layoutAt(start) || !(start > kSmallestFittedHeight))
        return;
    // The stepwise shrinking tries start - 0.1, start - 0.2, ... (in float steps, as the text
    // has always been fitted) down to the first height at or below 8. A description may give a
    // huge height, so the first that fits is found by bisection over those same heights: a few
    // dozen layouts instead of one per step. The font caps heights at 10000, which bounds the list.
    std::vector<float> heights;
    for (float height = ClampHeight(start - 0.1f);; height = ClampHeight(height - 0.1f))
    {
        heights.push_back(height);
        if (height <= kSmallestFittedHeight)
            break;
    }
    std::size_t lo = 0;
    std::size_t hi = heights.size() - 1;
    while (lo < hi)
    {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (layoutAt(heights[mid]))
            hi = mid;
        else
            lo = mid + 1;
    }
    layoutAt(heights[lo]);
}

void TextDrawable::LayoutGlyphs(juce::GlyphArrangement& glyphs, const std::string& text, bool allowEllipsis) const
{
    const juce::Font font = GetFont();
    const juce::Rectangle<float> r = GetDrawingRectangle();
    const juce::Justification justification(GetJustification());
    const bool useEllipsis = GetEllipsize() && allowEllipsis;
    const juce::String displayed = juce::String::fromUTF8(ApplyCase(text, GetTextCase()).c_str());

    switch (GetLayoutMode())
    {
    case MultiLine:
    {
        glyphs.addJustifiedText(font, displayed, r.getX(), 0.f, r.getWidth(), justification, 0.f);
        if (useEllipsis)
            AddMultiLineEllipsis(glyphs, font, r);
        const juce::Rectangle<float> box = glyphs.getBoundingBox(0, -1, true);
        float dy = r.getY() - box.getY();
        if (justification.testFlags(juce::Justification::bottom))
            dy += r.getHeight() - box.getHeight();
        else if (justification.testFlags(juce::Justification::verticallyCentred))
            dy += (r.getHeight() - box.getHeight()) * 0.5f;
        if (dy != 0.f)
            glyphs.moveRangeOfGlyphs(0, -1, 0.f, dy);
        break;
    }
    case Fitted: LayoutFitted(glyphs, displayed, font, r, justification); break;
    default:
    {
        juce::Font line = font;
        if (GetAutoReduceFontSize())
        {
            const float width = line.getStringWidthFloat(displayed);
            if (width > r.getWidth())
                line.setHeight(ClampHeight(line.getHeight() * r.getWidth() / width));
        }
        glyphs.addCurtailedLineOfText(line, displayed, 0.f, 0.f, r.getWidth(), useEllipsis);
        glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                             justification);
        break;
    }
    }
}

juce::Rectangle<float> TextDrawable::GetTextBoundingBox(const std::string& text, bool allowEllipsis) const
{
    if (text.empty())
        return {};
    juce::GlyphArrangement glyphs;
    LayoutGlyphs(glyphs, text, allowEllipsis);
    return glyphs.getBoundingBox(0, -1, true);
}

void TextDrawable::Draw(juce::Graphics& g)
{
    if (IsInvisible())
        return;
    juce::Graphics::ScopedSaveState state(g);
    const juce::Colour colour = GetColour();
    const juce::Rectangle<float> r = GetDrawingRectangle();

    const float angle = GetRotation();
    if (angle != 0.f)
    {
        const juce::Point<float> pivot = GetRotationStyle() == Left ? r.getTopLeft() : r.getCentre();
        g.addTransform(juce::AffineTransform::rotation(angle, pivot.x, pivot.y));
    }
    if (GetFlipHorizontally())
        // Mirrors about the rectangle's width, not its left edge.
        g.addTransform(juce::AffineTransform(-1.f, 0.f, r.getWidth(), 0.f, 1.f, 0.f));

    juce::GlyphArrangement glyphs;
    LayoutGlyphs(glyphs, GetText(), true);

    if (GetGlow())
    {
        juce::Path outlines;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            glyphs.getGlyph(i).createPath(outlines);
        const ShadowDescriptor glow{colour.withMultipliedAlpha(kGlowAlpha), GlowRadius(r.getHeight()), {}};
        DrawShadowForPath(glow, g, outlines, false);
    }
    g.setColour(colour);
    glyphs.draw(g);
}

void TextDrawable::InitFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                               const std::string& prefix, bool readBounds)
{
    mText = ResolvedText(node, styleNode, shared, prefix, "text");
    mEllipsize = OptionalBool(node, styleNode, shared, prefix, "text-ellipsize");

    if (const auto name = ResolvedText(node, styleNode, shared, prefix, "text-font"); name && !name->empty())
        mFont = AFont::Instance()->GetFont(*name);

    mFontSize = GetPrefixedFloatWithMax("text-fontsize", prefix, node, styleNode, shared);

    if (const auto* attribute = XMLUtils::FindPrefixedAttribute("text-color", prefix, node, styleNode))
        mColour = juce::Colour(static_cast<juce::uint32>(AColour::GetColourFromAttribute(attribute, shared)));
    else
        mColour.reset();

    if (const auto justify = ResolvedText(node, styleNode, shared, prefix, "text-justify");
        justify && !justify->empty())
        mJustification = GetJustificationFromAttribute(*justify, {});

    if (const auto degrees = GetPrefixedFloatWithMax("text-rotate", prefix, node, styleNode, shared))
        mRotation = *degrees * kDegreesToRadians;
    else
        mRotation.reset();

    if (const auto style = ResolvedText(node, styleNode, shared, prefix, "text-rotate-style"); style && !style->empty())
    {
        if (*style == "left")
            mRotationStyle = Left;
        else if (*style == "center")
            mRotationStyle = Center;
        else
            throw CException("[TextDrawable] Invalid rotation type attribute: " + *style, kWhere, __LINE__);
    }

    const auto multiline = OptionalBool(node, styleNode, shared, prefix, "text-multiline");
    const auto fitted = OptionalBool(node, styleNode, shared, prefix, "text-fitted");
    if (multiline.value_or(false) && fitted.value_or(false))
        throw CException("[TextDrawable] Attributes text-multiline and text-fitted are exclusive.", kWhere, __LINE__);
    if (fitted || multiline)
        mLayoutMode = fitted.value_or(false) ? Fitted : (multiline.value_or(false) ? MultiLine : SingleLine);

    if (const auto* lines = XMLUtils::FindPrefixedAttribute("text-fitted-max-lines", prefix, node, styleNode))
    {
        const double value =
            XMLUtils::EvaluateWithConstants(shared, std::string_view(lines->value(), lines->value_size()));
        // Outside the int range the count means "no limit" or "none" anyway.
        mFittedMaxLines = static_cast<int>(std::clamp(std::isnan(value) ? 0.0 : value, -2147483648.0, 2147483647.0));
    }
    else
        mFittedMaxLines.reset();

    mFittedMaxAmount = GetPrefixedFloatWithMax("text-fitted-max-amount", prefix, node, styleNode, shared);
    mAutoReduceFontSize = OptionalBool(node, styleNode, shared, prefix, "text-auto-reduce-fontsize");

    const auto upper = OptionalBool(node, styleNode, shared, prefix, "text-uppercase");
    const auto lower = OptionalBool(node, styleNode, shared, prefix, "text-lowercase");
    const auto title = OptionalBool(node, styleNode, shared, prefix, "text-titlecase");
    if (upper || lower || title)
    {
        const int trueCount = int(upper.value_or(false)) + int(lower.value_or(false)) + int(title.value_or(false));
        if (trueCount > 1)
            throw CException(
                "[TextDrawable] Attributes text-uppercase and text-lowercase and text-titlecase are exclusive.", kWhere,
                __LINE__);
        mTextCase = upper.value_or(false) ? Upper : lower.value_or(false) ? Lower : title.value_or(false) ? Title : None;
    }

    mCharSpacing = GetPrefixedFloatWithMax("text-char-spacing", prefix, node, styleNode, shared);
    mGlow = OptionalBool(node, styleNode, shared, prefix, "text-glow");
    mUnderline = OptionalBool(node, styleNode, shared, prefix, "text-underline");
    mFlipHorizontally = OptionalBool(node, styleNode, shared, prefix, "text-flip-horizontally");

    if (readBounds)
        InitBoundsFromXML(node, styleNode, shared, prefix + "text-");
}

} // namespace Quorvel::JuceQuorvelLib
