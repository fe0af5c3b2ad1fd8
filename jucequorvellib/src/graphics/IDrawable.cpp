#include "jucequorvellib/src/graphics/IDrawable.h"

#include "basictools/ui/BasicShared.h"
#include "basictools/ui/XMLUtils.h"

namespace Quorvel::JuceQuorvelLib {

float IDrawable::RenderScaleFrom(const IDrawable* from)
{
    for (const IDrawable* d = from; d != nullptr; d = d->mParent)
        if (d->mRenderContext != nullptr)
            return d->mRenderContext->renderScale;
    return 1.f;
}

const juce::Rectangle<float>* IDrawable::InheritedArea() const
{
    for (const IDrawable* d = this; d != nullptr; d = d->mParent)
        if (d->mArea)
            return &*d->mArea;
    return nullptr;
}

juce::Rectangle<float> IDrawable::GetDrawingRectangle() const
{
    if (mPending)
        return *mPending;
    juce::Rectangle<float> relative(0.f, 0.f, 1.f, 1.f);
    for (const IDrawable* d = this; d != nullptr; d = d->mParent)
        if (d->mRelative)
        {
            relative = *d->mRelative;
            break;
        }
    const juce::Rectangle<float>* area = InheritedArea();
    const float w = area ? area->getWidth() : 0.f;
    const float h = area ? area->getHeight() : 0.f;
    return {relative.getX() * w, relative.getY() * h, relative.getWidth() * w, relative.getHeight() * h};
}

void IDrawable::SetAbsoluteBounds(const juce::Rectangle<float>& rectangle)
{
    const juce::Rectangle<float>* area = InheritedArea();
    if (area != nullptr && area->getWidth() > 0.f && area->getHeight() > 0.f)
    {
        const float w = area->getWidth();
        const float h = area->getHeight();
        mRelative = juce::Rectangle<float>(rectangle.getX() / w, rectangle.getY() / h, rectangle.getWidth() / w,
                                           rectangle.getHeight() / h);
        mPending.reset();
    }
    else
    {
        mPending = rectangle;
        mRelative.reset();
    }
}

void IDrawable::SetBounds(const juce::Rectangle<float>& area)
{
    mArea = area;
    if (mPending)
    {
        const juce::Rectangle<float> p = *mPending;
        SetAbsoluteBounds({p.getX(), p.getY(), p.getWidth() > 0.f ? p.getWidth() : area.getWidth(),
                           p.getHeight() > 0.f ? p.getHeight() : area.getHeight()});
    }
}

void IDrawable::InitBoundsFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                                  const std::string& prefix)
{
    const auto read = [&](const char* name) -> std::optional<float> {
        const auto* attribute = XMLUtils::FindPrefixedAttribute(name, prefix, node, styleNode);
        if (attribute == nullptr)
            return std::nullopt;
        return XMLUtils::GetFloatAttribute(prefix + name, node, styleNode, 0.f, shared.mDoubleConstants);
    };
    const auto x = read("x");
    const auto y = read("y");
    const auto w = read("w");
    const auto h = read("h");
    if (!x && !y && !w && !h)
        return;
    const juce::Rectangle<float>* area = InheritedArea();
    const float areaW = area ? area->getWidth() : 0.f;
    const float areaH = area ? area->getHeight() : 0.f;
    const float left = x.value_or(0.f);
    const float top = y.value_or(0.f);
    SetAbsoluteBounds({left, top, w.value_or(areaW - left), h.value_or(areaH - top)});
}

void IDrawable::RequestRepaint()
{
    for (IDrawable* d = this; d != nullptr; d = d->mParent)
        if (d->mRepaintHandler != nullptr)
        {
            d->mRepaintHandler->RepaintDrawable(*this);
            return;
        }
}

} // namespace Quorvel::JuceQuorvelLib
