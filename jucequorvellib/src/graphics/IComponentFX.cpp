#include "jucequorvellib/src/graphics/IComponentFX.h"

#include "basictools/CLog.h"
#include "jucequorvellib/src/graphics/ShadowRasteriser.h"

#include <cmath>

namespace Quorvel::JuceQuorvelLib {

IComponentFX::IComponentFX(juce::Component& owner, int layer) : mOwner(owner), mLayer(layer)
{
    mOwner.addComponentListener(this);
}

IComponentFX::~IComponentFX()
{
    mOwner.removeComponentListener(this);
}

void IComponentFX::componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized)
{
    // The rendering is in the owner's coordinates and size: moving shifts what the clip reveals.
    if ((wasMoved || wasResized) && mUseCache)
        DropCache();
}

void IComponentFX::SetEnabled(bool enabled)
{
    if (enabled != mEnabled)
        DropCache();
    mEnabled = enabled;
}

void IComponentFX::SetUseCache(bool useCache)
{
    mUseCache = useCache;
    DropCache();
}

void IComponentFX::Draw(juce::Graphics& g, const juce::Rectangle<int>& bounds)
{
    if (!mEnabled)
        return;
    if (!mUseCache)
    {
        Render(g);
        return;
    }
    if (!mCachedImage.isValid())
    {
        if (bounds.isEmpty())
            return;
        mCachedImage = juce::Image(juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true,
                                   juce::SoftwareImageType());
        juce::Graphics imageGraphics(mCachedImage);
        imageGraphics.setOrigin(-bounds.getX(), -bounds.getY());
        Render(imageGraphics);
    }
    if (!g.getClipBounds().isEmpty())
        g.drawImageAt(mCachedImage, bounds.getX(), bounds.getY());
}

ComponentShape IComponentFX::OwnerShape(bool innerShape) const
{
    if (const auto* owner = dynamic_cast<const ComponentFXOwner*>(&mOwner))
        return innerShape ? owner->GetInnerShape() : owner->GetShape();
    return ComponentShape::MakeRectangle(mOwner.getLocalBounds().toFloat());
}

float IComponentFX::OwnerScale() const
{
    const auto* owner = dynamic_cast<const ComponentFXOwner*>(&mOwner);
    return owner != nullptr ? owner->GetScale() : 1.f;
}

void IComponentFX::RenderShadow(juce::Graphics& g, const ShadowEffect& record, const ComponentShape& shape,
                                float scale, bool allowApproximation)
{
    const double scaledRadius = static_cast<double>(record.radius) * scale;
    // Bounded before the conversion: a radius from a description may be anything.
    const int radius = scaledRadius >= 1.0e6 ? 1'000'000 : static_cast<int>(scaledRadius);
    if (!record.enabled || record.colour.getAlpha() == 0 || radius <= 0)
        return;
    const ShadowDescriptor descriptor{record.colour, radius,
                                      {static_cast<int>(record.offset.x * scale),
                                       static_cast<int>(record.offset.y * scale)}};
    if (allowApproximation && shape.kind != ComponentShape::Path)
    {
        if (shape.rectangle.getWidth() <= 0.f || shape.rectangle.getHeight() <= 0.f)
            return;
        if (shape.kind == ComponentShape::Rectangle)
            DrawShadowForRectangle(descriptor, g, shape.rectangle, record.inner);
        else
            DrawShadowForEllipse(descriptor, g, shape.rectangle, record.inner);
        return;
    }
    const juce::Path path = ComponentShape::ToPath(shape);
    if (HasDrawableSegment(path))
        DrawShadowForPath(descriptor, g, path, record.inner);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The target as an effect of the source's own class, given the source's settings by `copy`;
// null, and an error line, for an effect of another class.
template <class T, class Copy>
IComponentFX* CopyIntoSameClass(IComponentFX& other, const char* className, Copy copy)
{
    auto* target = dynamic_cast<T*>(&other);
    if (target == nullptr)
    {
        CLog::Instance()->LogWithLocation("gui", CLog::kError, SourceFileName(__FILE__), __LINE__, "CopyToImpl",
                                          "Trying to copy an ", className,
                                          " into a component FX that is not a ", className, ".");
        return nullptr;
    }
    copy(*target);
    return target;
}

} // namespace

ComponentDropShadow::ComponentDropShadow(juce::Component& owner, int layer, const DropShadowEffect& record)
    : IComponentFX(owner, layer), mRecord(record)
{
}

juce::Rectangle<int> ComponentDropShadow::GetArea() const
{
    const float scale = OwnerScale();
    const int grow = juce::roundToInt(mRecord.radius * scale);
    return GetOwner()
        .getBounds()
        .translated(static_cast<int>(mRecord.offset.x * scale), static_cast<int>(mRecord.offset.y * scale))
        .expanded(grow);
}

void ComponentDropShadow::Render(juce::Graphics& g)
{
    RenderShadow(g, mRecord, OwnerShape(false), OwnerScale(), mAllowApproximation);
}

IComponentFX* ComponentDropShadow::CopyToImpl(IComponentFX& other) const
{
    return CopyIntoSameClass<ComponentDropShadow>(other, "ComponentDropShadow", [this](ComponentDropShadow& target) {
        target.mRecord = mRecord;
        target.mAllowApproximation = mAllowApproximation;
    });
}

ComponentInnerShadow::ComponentInnerShadow(juce::Component& owner, int layer, const InnerShadowEffect& record)
    : IComponentFX(owner, layer), mRecord(record)
{
}

void ComponentInnerShadow::Render(juce::Graphics& g)
{
    RenderShadow(g, mRecord, OwnerShape(true), OwnerScale(), mAllowApproximation);
}

IComponentFX* ComponentInnerShadow::CopyToImpl(IComponentFX& other) const
{
    return CopyIntoSameClass<ComponentInnerShadow>(other, "ComponentInnerShadow", [this](ComponentInnerShadow& target) {
        target.mRecord = mRecord;
        target.mAllowApproximation = mAllowApproximation;
    });
}

ComponentDualInnerShadow::ComponentDualInnerShadow(juce::Component& owner, int layer,
                                                   const InnerShadowEffect& record)
    : IComponentFX(owner, layer), mMainRecord(record), mEdgeRecord(record)
{
    mEdgeRecord.inner = false;
}

void ComponentDualInnerShadow::Render(juce::Graphics& g)
{
    const float scale = OwnerScale();
    RenderShadow(g, mMainRecord, OwnerShape(false), scale, mAllowApproximation);
    RenderShadow(g, mEdgeRecord, OwnerShape(true), scale, mAllowApproximation);
}

IComponentFX* ComponentDualInnerShadow::CopyToImpl(IComponentFX& other) const
{
    return CopyIntoSameClass<ComponentDualInnerShadow>(other, "ComponentDualInnerShadow",
                                                       [this](ComponentDualInnerShadow& target) {
                                                           target.mMainRecord = mMainRecord;
                                                           target.mEdgeRecord = mEdgeRecord;
                                                           target.mAllowApproximation = mAllowApproximation;
                                                       });
}

} // namespace Quorvel::JuceQuorvelLib
