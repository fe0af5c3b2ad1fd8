#include "jucequorvellib/src/DeclarativeUI/QuorvelContext.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/SmartComponentRules.h"
#include "jucequorvellib/src/LookAndFeel/QuorvelImageManager.h"

#include <cmath>

namespace Quorvel::JuceQuorvelLib {

namespace {

SmartComponent* SmartParentOf(const juce::Component& component)
{
    return dynamic_cast<SmartComponent*>(component.getParentComponent());
}

SmartComponent* SmartAncestorOf(const juce::Component* component)
{
    for (juce::Component* p = component->getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(p))
            return smart;
    return nullptr;
}

bool EndsWithSvg(const std::string& path)
{
    return path.size() > 3 && path.compare(path.size() - 4, 4, ".svg") == 0;
}

} // namespace

// Clips the children of a component to its path. JUCE has no hook between a component's own
// painting and its children's, so the component and its children are rendered into the effect's
// image: inside the path the image is drawn as it is, outside it the component paints itself again
// without its children.
class SmartComponent::ChildrenClipEffect : public juce::ImageEffectFilter
{
public:
    explicit ChildrenClipEffect(SmartComponent& owner) : mOwner(owner) {}

    void applyEffect(juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha) override
    {
        const std::optional<juce::Path> clip = mOwner.GetChildrenClipPath();
        if (!clip)
        {
            g.setOpacity(alpha);
            g.drawImageAt(image, 0, 0);
            return;
        }
        juce::Path scaled = *clip;
        scaled.applyTransform(juce::AffineTransform::scale(scaleFactor));
        {
            juce::Graphics::ScopedSaveState state(g);
            g.reduceClipRegion(scaled);
            g.setOpacity(alpha);
            g.drawImageAt(image, 0, 0);
        }
        juce::Path outside;
        outside.addRectangle(image.getBounds().toFloat());
        outside.addPath(scaled);
        outside.setUsingNonZeroWinding(false);
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(outside);
        if (g.isClipEmpty())
            return;
        // The owner's own look, drawn at the image's scale; its children stay out.
        juce::Image own(juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        {
            juce::Graphics ownGraphics(own);
            ownGraphics.addTransform(juce::AffineTransform::scale(scaleFactor));
            mOwner.mPaintingOwnLookOnly = true;
            mOwner.paint(ownGraphics);
            mOwner.paintOverChildren(ownGraphics);
            mOwner.mPaintingOwnLookOnly = false;
        }
        g.setOpacity(alpha);
        g.drawImageAt(own, 0, 0);
    }

private:
    SmartComponent& mOwner;
};

// ---- Painting bounds and repaints ------------------------------------------------------------

juce::Rectangle<int> SmartComponent::GetPaintingBounds() const
{
    const auto b = getBounds();
    const auto a = DeclarativeUI::SmartRules::PaintingBoundsFromRatios(
        {b.getX(), b.getY(), b.getWidth(), b.getHeight()}, mPaintingBoundsRatios);
    const juce::Rectangle<int> r(a[0], a[1], a[2], a[3]);
    if (mFXStack == nullptr || mFXStack->GetEffects().empty())
        return r;
    const auto& effects = mFXStack->GetEffects();
    juce::Rectangle<int> u = effects.front()->GetArea();
    for (std::size_t i = 1; i < effects.size(); ++i)
    {
        const juce::Rectangle<int> area = effects[i]->GetArea();
        if (area.getWidth() > 0 && area.getHeight() > 0)
            u = u.isEmpty() ? area : u.getUnion(area);
    }
    if (u.isEmpty())
        return r;
    return r.getWidth() > 0 && r.getHeight() > 0 ? u.getUnion(r) : u;
}

void SmartComponent::RepaintPaintingBounds()
{
    const juce::Rectangle<int> painting = GetPaintingBounds();
    juce::Component* parent = getParentComponent();
    // JUCE clips a component's repaint to its bounds: what is painted outside them (shadows) is
    // repainted through the parent.
    if (parent == nullptr || painting == getBounds() || isTransformed())
        repaint();
    else
        parent->repaint(painting);
}

void SmartComponent::RepaintDrawable(IDrawable& drawable)
{
    ADrawable& current = GetCurrentDrawable();
    bool ours = &drawable == static_cast<IDrawable*>(&current) || &drawable == &current.GetBackground() ||
                &drawable == &current.GetBorder() || &drawable == &current.GetTextPart() ||
                &drawable == &current.GetForeground();
    for (const auto& extra : mExtraDrawables)
        ours = ours || extra.get() == &drawable;
    if (!ours)
        return;
    const juce::Rectangle<int> area = drawable.GetDrawingRectangle().getSmallestIntegerContainer();
    const juce::Rectangle<int> local = GetPaintingBounds() - getPosition();
    const juce::Rectangle<int> dirty = area.getIntersection(local);
    if (dirty.isEmpty())
        return;
    juce::Component* parent = getParentComponent();
    if (parent == nullptr || getLocalBounds().contains(dirty) || isTransformed())
        repaint(dirty);
    else
        parent->repaint(dirty + getPosition());
}

// ---- Platform paint ---------------------------------------------------------------------------

bool SmartComponent::IsRenderedThroughOpenGL() const
{
    return mSnapshotMode || mRenderedByAncestor;
}

std::optional<juce::Path> SmartComponent::GetChildrenClipPath() const
{
    if (!mClipChildren)
        return std::nullopt;
    return mClipInsideBorders ? GetCurrentInnerShapePath() : GetCurrentShapePath();
}

void SmartComponent::SetClipChildren(bool clip, bool insideBorders)
{
    mClipChildren = clip;
    if (clip)
        mClipInsideBorders = insideBorders;
    SetChildrenClipEffectEnabled(clip);
}

void SmartComponent::SetChildrenClipEffectEnabled(bool enabled)
{
    if (enabled == (mChildrenClipEffect != nullptr))
        return;
    if (enabled)
    {
        mChildrenClipEffect = std::make_unique<ChildrenClipEffect>(*this);
        setComponentEffect(mChildrenClipEffect.get());
    }
    else
    {
        setComponentEffect(nullptr);
        mChildrenClipEffect.reset();
    }
}

void SmartComponent::ApplyExcludedRegion(juce::Graphics& g) const
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    g.excludeClipRegion(juce::Rectangle<int>(static_cast<int>(std::trunc(w * mExcludedRegion.getX())),
                                             static_cast<int>(std::trunc(h * mExcludedRegion.getY())),
                                             static_cast<int>(std::trunc(w * mExcludedRegion.getWidth())),
                                             static_cast<int>(std::trunc(h * mExcludedRegion.getHeight()))));
}

bool SmartComponent::PaintsOwnOutsideEffects() const
{
    return SmartParentOf(*this) == nullptr;
}

void SmartComponent::PaintChildrenEffects(juce::Graphics& g, int layer)
{
    if (mPaintingOwnLookOnly)
        return;
    for (int i = 0; i < getNumChildComponents(); ++i)
    {
        auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i));
        if (child == nullptr || !child->isVisible() || child->mFXStack == nullptr || child->mSnapshotMode)
            continue;
        juce::Graphics::ScopedSaveState state(g);
        if (child->isTransformed())
            g.addTransform(child->getTransform());
        g.setOrigin(child->getPosition());
        child->mFXStack->DrawLayer(g, layer, child->GetPaintingBounds() - child->getPosition());
    }
}

void SmartComponent::paint(juce::Graphics& g)
{
    SmartComponent* ancestor = SmartAncestorOf(this);
    if (ancestor == nullptr && !mPaintingOwnLookOnly)
        RefreshSnapshot();
    const juce::Rectangle<int> area = GetPaintingBounds() - getPosition();
    const bool excluded = mExcludedRegion.getWidth() > 0 && mExcludedRegion.getHeight() > 0;
    if (ancestor != nullptr)
        mRenderedByAncestor = ancestor->IsRenderedThroughOpenGL();
    {
        std::optional<juce::Graphics::ScopedSaveState> state;
        if (excluded)
        {
            state.emplace(g);
            ApplyExcludedRegion(g);
        }
        if (mSnapshotMode)
        {
            if (mSnapshotImage.isValid())
                g.drawImage(mSnapshotImage, 0, 0, getWidth(), getHeight(), 0, 0, mSnapshotImage.getWidth(),
                            mSnapshotImage.getHeight());
            return;
        }
        if (mRenderedByAncestor)
            return;
        mSnapshotImage = {};
        if (mFXStack != nullptr && PaintsOwnOutsideEffects())
            mFXStack->DrawLayer(g, 0, area);
        PrepareForPaint();
        PaintContent(g);
        if (mFXStack != nullptr)
            mFXStack->DrawLayer(g, 1, area);
    }
    PaintChildrenEffects(g, 0);
}

void SmartComponent::paintOverChildren(juce::Graphics& g)
{
    if (mSnapshotMode)
        return;
    const bool excluded = mExcludedRegion.getWidth() > 0 && mExcludedRegion.getHeight() > 0;
    {
        std::optional<juce::Graphics::ScopedSaveState> state;
        if (excluded)
        {
            state.emplace(g);
            ApplyExcludedRegion(g);
        }
        if (!mRenderedByAncestor)
            PaintDebugOverlay(g);
    }
    if (mRenderedByAncestor)
        return;
    if (mFXStack != nullptr && PaintsOwnOutsideEffects())
        mFXStack->DrawLayer(g, 2, GetPaintingBounds() - getPosition());
    PaintChildrenEffects(g, 2);
}

void SmartComponent::PaintBackgroundImage(juce::Graphics& g, ADrawable& d)
{
    const float scale = GetScale();
    const float mx = mBgImageMarginX * scale, my = mBgImageMarginY * scale;
    const juce::Rectangle<float> destination(2.f * mx, 2.f * my, std::max(static_cast<float>(getWidth()) - 4.f * mx, 0.f),
                                             std::max(static_cast<float>(getHeight()) - 4.f * my, 0.f));
    const std::string path = GetImagePath(GetCurrentImageKey());
    if (EndsWithSvg(path))
    {
        juce::Drawable* drawable = QuorvelImageManager::Instance()->GetDrawable(path);
        if (drawable == nullptr)
            return;
        const juce::Colour c = d.GetTextPart().GetColour();
        g.setColour(c);
        drawable->replaceColour(juce::Colour(0xff000000), c);
        drawable->drawWithin(g, destination, juce::RectanglePlacement::centred, 1.f);
        drawable->replaceColour(c, juce::Colour(0xff000000));
        return;
    }
    const juce::Image image = GetImageAttribute(GetCurrentImageKey());
    if (!image.isValid())
        return;
    juce::Graphics::ScopedSaveState state(g);
    if (mBgImageCorners && d.GetRoundedCorners() != 0 && d.GetCornerSize() > 0.f)
        g.reduceClipRegion(ComponentShape::ToPath(d.GetShapePath()));
    g.drawImage(image, destination);
}

void SmartComponent::PaintContent(juce::Graphics& g)
{
    if (mComponentImage.isValid())
    {
        g.drawImage(mComponentImage, 0, 0, getWidth(), getHeight(), 0, 0, mComponentImage.getWidth(),
                    mComponentImage.getHeight());
        return;
    }
    ADrawable& d = GetCurrentDrawable();
    const ComponentShape shape = d.GetShapePath();
    d.GetBackground().FillShape(g, shape);
    PaintBackgroundImage(g, d);
    if (mNoise)
    {
        const juce::Image noise = GetImageAttribute("bg-noise-texture");
        if (noise.isValid())
        {
            juce::Graphics::ScopedSaveState state(g);
            if (mBgImageCorners && d.GetRoundedCorners() != 0 && d.GetCornerSize() > 0.f)
                g.reduceClipRegion(ComponentShape::ToPath(shape));
            g.setTiledImageFill(noise, 0, 0, mNoiseAlpha);
            g.fillRect(getLocalBounds());
        }
    }
    d.DrawBorder(g);
    d.DrawText(g);
    for (auto& extra : mExtraDrawables)
        extra->Draw(g);
    d.GetForeground().FillShape(g, shape);
}

void SmartComponent::PaintDisabledOverlay(juce::Graphics& g)
{
    if (IsDisabledInHierarchy() && mDisabledColour != juce::Colour(0x00ffffffu))
        FillShapeWithColour(g, mDisabledColour);
}

void SmartComponent::PaintDebugOverlay(juce::Graphics& g)
{
    if (!mDebugHighlight)
        return;
    FillShapeWithColour(g, juce::Colour(0xffff0000).withAlpha(static_cast<juce::uint8>(0x33)));
    StrokeShapeWithColour(g, juce::Colour(0xffff0000), {}, 3.f);
}

// ---- Snapshots --------------------------------------------------------------------------------

void SmartComponent::RefreshSnapshot()
{
    if (mSnapshotMode && mSnapshotStale)
    {
        mSnapshotMode = false;
        mSnapshotImage = RenderToImage();
        mSnapshotMode = true;
        mSnapshotStale = false;
        return;
    }
    for (int i = 0; i < getNumChildComponents(); ++i)
        if (juce::Component* child = getChildComponent(i); child->isVisible())
            JuceQuorvelLib::RefreshSnapshot(*child);
}

} // namespace Quorvel::JuceQuorvelLib
