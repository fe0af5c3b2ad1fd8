#pragma once

#include "jucequorvellib/src/graphics/ComponentShape.h"
#include "jucequorvellib/src/graphics/ShadowEffect.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib {

class ComponentFXStack;

// What the effects need of the component they follow; the smart component implements it. A plain
// component without it casts its shadows around its local bounds at scale 1.
class ComponentFXOwner
{
public:
    virtual ~ComponentFXOwner() = default;
    // The outline and the outline inside the border of the current look, in local coordinates.
    virtual ComponentShape GetShape() const = 0;
    virtual ComponentShape GetInnerShape() const = 0;
    virtual float GetScale() const = 0;
    virtual bool IsHovered() const = 0;
    // The component's effect stack, empty when it has none.
    virtual std::unique_ptr<ComponentFXStack>& GetFXStack() = 0;
};

// One effect painted with a component at one of three layers: 0 before its content, 1 after it
// (under the children), 2 over the children. Its rendering is kept in an image until the owner
// moves or changes size.
class IComponentFX : public juce::ComponentListener
{
public:
    IComponentFX(juce::Component& owner, int layer);
    ~IComponentFX() override;
    IComponentFX(const IComponentFX&) = delete;
    IComponentFX& operator=(const IComponentFX&) = delete;

    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

    // The area painted, in the owner's parent coordinates.
    virtual juce::Rectangle<int> GetArea() const = 0;
    virtual std::string GetTypeName() const = 0;
    // Draws the effect directly, without the cache.
    virtual void Render(juce::Graphics& g) = 0;
    // Copies the records and the approximation flag into an effect of the same class; logs and
    // answers null for another class.
    virtual IComponentFX* CopyToImpl(IComponentFX& other) const = 0;

    // Paints the effect over `bounds`, the owner's painting bounds in its local coordinates.
    void Draw(juce::Graphics& g, const juce::Rectangle<int>& bounds);

    juce::Component& GetOwner() const { return mOwner; }
    int GetLayer() const { return mLayer; }
    void SetLayer(int layer) { mLayer = layer; }
    bool IsEnabled() const { return mEnabled; }
    // Switching the effect drops its rendering, so it is rendered anew.
    void SetEnabled(bool enabled);
    bool UsesCache() const { return mUseCache; }
    void SetUseCache(bool useCache);
    bool HasCachedImage() const { return mCachedImage.isValid(); }
    void DropCache() { mCachedImage = {}; }

protected:
    // The owner's shapes and scale, or its local bounds at scale 1 when it offers none.
    ComponentShape OwnerShape(bool innerShape) const;
    float OwnerScale() const;
    // Draws one shadow record on one shape.
    static void RenderShadow(juce::Graphics& g, const ShadowEffect& record, const ComponentShape& shape, float scale,
                             bool allowApproximation);

private:
    juce::Component& mOwner;
    int mLayer;
    bool mEnabled = true;
    bool mUseCache = true;
    juce::Image mCachedImage;
};

// A shadow cast around the outline, outside it.
class ComponentDropShadow : public IComponentFX
{
public:
    ComponentDropShadow(juce::Component& owner, int layer, const DropShadowEffect& record = {});
    juce::Rectangle<int> GetArea() const override;
    std::string GetTypeName() const override { return "drop-shadow"; }
    void Render(juce::Graphics& g) override;
    IComponentFX* CopyToImpl(IComponentFX& other) const override;

    DropShadowEffect mRecord;
    bool mAllowApproximation = true;
};

// A shadow inside the inner outline.
class ComponentInnerShadow : public IComponentFX
{
public:
    ComponentInnerShadow(juce::Component& owner, int layer, const InnerShadowEffect& record = {});
    juce::Rectangle<int> GetArea() const override { return GetOwner().getBounds(); }
    std::string GetTypeName() const override { return "inner-shadow"; }
    void Render(juce::Graphics& g) override;
    IComponentFX* CopyToImpl(IComponentFX& other) const override;

    InnerShadowEffect mRecord;
    bool mAllowApproximation = true;
};

// Darkens both edges of the border band: an inner shadow of the outline, then an outer shadow of
// the inner outline.
class ComponentDualInnerShadow : public IComponentFX
{
public:
    ComponentDualInnerShadow(juce::Component& owner, int layer, const InnerShadowEffect& record = {});
    juce::Rectangle<int> GetArea() const override { return GetOwner().getBounds(); }
    std::string GetTypeName() const override { return "dual-inner-shadow"; }
    void Render(juce::Graphics& g) override;
    IComponentFX* CopyToImpl(IComponentFX& other) const override;

    InnerShadowEffect mMainRecord;
    DropShadowEffect mEdgeRecord;
    bool mAllowApproximation = true;
};

} // namespace Quorvel::JuceQuorvelLib
