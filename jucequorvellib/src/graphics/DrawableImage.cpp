#include "jucequorvellib/src/graphics/DrawableImage.h"

#include "basictools/CException.h"
#include "basictools/ui/BasicShared.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/LookAndFeel/QuorvelImageManager.h"
#include "jucequorvellib/src/graphics/DrawableLine.h"

namespace Quorvel::JuceQuorvelLib {

void DrawableImage::InitFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                                const std::string& prefix, bool readBounds)
{
    ADrawable::InitFromXML(node, styleNode, shared, prefix, readBounds);
    const auto* attribute = XMLUtils::FindAttribute("bg-image", node, styleNode);
    if (attribute == nullptr)
        return;
    const std::string name =
        XMLUtils::ResolveStringConstants(std::string_view(attribute->value(), attribute->value_size()),
                                         shared.mStringConstants, shared.mReferenceSyntax);
    if (name.empty())
    {
        mImageName.clear();
        return;
    }
    // A name that does not load keeps the previous one; the manager reports the failure.
    std::string key;
    if (QuorvelImageManager::Instance()->LoadImage(name, key, false, true))
        mImageName = key;
}

void DrawableImage::Draw(juce::Graphics& g)
{
    GetBackground().FillShape(g, GetShapePath());
    if (!mImageName.empty())
    {
        // GetImage reloads an image missing from the cache once.
        const juce::Image image = QuorvelImageManager::Instance()->GetImage(mImageName);
        if (image.isValid())
        {
            const juce::Rectangle<float> area = GetDrawingRectangle();
            juce::Graphics::ScopedSaveState state(g);
            if (GetRoundedCorners() != 0 && GetCornerSize() > 0.f)
                g.reduceClipRegion(ComponentShape::ToPath(GetShape()));
            g.drawImage(image, area, juce::RectanglePlacement::stretchToFit, false);
        }
    }
    DrawBorder(g);
    DrawText(g);
    GetForeground().FillShape(g, GetShapePath());
}

std::unique_ptr<IDrawable> CopyDrawable(const IDrawable* drawable)
{
    if (drawable == nullptr)
        return nullptr;
    if (const auto* image = dynamic_cast<const DrawableImage*>(drawable))
        return std::make_unique<DrawableImage>(*image);
    if (const auto* component = dynamic_cast<const ADrawable*>(drawable))
        return std::make_unique<ADrawable>(*component);
    if (const auto* line = dynamic_cast<const DrawableLine*>(drawable))
        return std::make_unique<DrawableLine>(*line);
    throw CException("Can't copy drawable " + drawable->GetTitle() + ": Unknown drawable type.", "CopyDrawable",
                     __LINE__);
}

} // namespace Quorvel::JuceQuorvelLib
