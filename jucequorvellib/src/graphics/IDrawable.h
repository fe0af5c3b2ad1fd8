#pragma once

#include "jucequorvellib/src/graphics/AttributesMap.h"

#include <rapidxml/rapidxml.hpp>

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <string>

namespace Quorvel {
class BasicShared;
}

namespace Quorvel::JuceQuorvelLib {

// What a drawable needs of its owner's render context: the scale its lengths are drawn at.
struct DrawableRenderContext
{
    float renderScale = 1.f;
    // Set by the render context of a component tree (which carries more than the scale).
    bool isComponentTreeContext = false;
};

// A visual part of a widget (background, border, caption, foreground): optional properties read
// from the GUI description, inherited from a parent drawable when unset, laid out in the area the
// owner gives, painted into a juce::Graphics.
class IDrawable : public AttributesHolder
{
public:
    using XmlNode = rapidxml::xml_node<char>;

    class RepaintHandler
    {
    public:
        virtual ~RepaintHandler() = default;
        virtual void RepaintDrawable(IDrawable& drawable) = 0;
    };

    explicit IDrawable(std::string title = {}) : mTitle(std::move(title)) {}
    IDrawable(const IDrawable&) = default;
    IDrawable& operator=(const IDrawable&) = default;
    ~IDrawable() override = default;

    virtual void Draw(juce::Graphics& g) = 0;
    virtual void InitFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                             const std::string& prefix, bool readBounds) = 0;
    // Reads prefix + "x", "y", "w", "h"; a missing width or height spans the rest of the area.
    virtual void InitBoundsFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                                   const std::string& prefix);
    // The area the drawable is laid out in, in its owner's local coordinates.
    virtual void SetBounds(const juce::Rectangle<float>& area);
    // The drawable's own rectangle in the owner's units; kept pending until a usable area exists.
    virtual void SetAbsoluteBounds(const juce::Rectangle<float>& rectangle);
    virtual void SetParent(IDrawable* parent) { mParent = parent; }
    IDrawable* GetParent() const { return mParent; }
    virtual void SetRenderContext(DrawableRenderContext* context) { mRenderContext = context; }
    virtual void SetRepaintHandler(RepaintHandler* handler) { mRepaintHandler = handler; }

    const std::string& GetTitle() const { return mTitle; }
    void SetTitle(const std::string& title) { mTitle = title; }

    // The render scale of the first drawable from `from` up the chain with a render context; 1 without.
    static float RenderScaleFrom(const IDrawable* from);
    float GetRenderScale() const { return RenderScaleFrom(this); }

    // The pending rectangle when set, else the inherited relative rectangle (default the whole
    // area) times the inherited area's size. The area's origin is not added.
    juce::Rectangle<float> GetDrawingRectangle() const;

protected:
    // Tells the first repaint handler up the chain that this drawable changed.
    void RequestRepaint();
    // The area of the first drawable up the chain that has one; null when none has.
    const juce::Rectangle<float>* InheritedArea() const;

private:
    IDrawable* mParent = nullptr;
    RepaintHandler* mRepaintHandler = nullptr;
    DrawableRenderContext* mRenderContext = nullptr;
    std::string mTitle;
    std::optional<juce::Rectangle<float>> mArea;
    std::optional<juce::Rectangle<float>> mRelative;
    std::optional<juce::Rectangle<float>> mPending;
};

} // namespace Quorvel::JuceQuorvelLib
