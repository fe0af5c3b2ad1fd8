#pragma once

#include "jucequorvellib/src/graphics/ADrawable.h"

#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib {

// A component drawable that also draws a named image of the image manager, stretched to its
// rectangle and clipped to its rounded outline: a "drawable-image" element of "graphics".
class DrawableImage : public ADrawable
{
public:
    using ADrawable::ADrawable;

    // Background, image, border, caption, foreground.
    void Draw(juce::Graphics& g) override;
    // The component drawable's attributes, then "bg-image" (no prefix, constants resolved).
    void InitFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                     const std::string& prefix, bool readBounds) override;

    const std::string& GetImageName() const { return mImageName; }
    // The image manager's key of the image to draw; the next paint draws the new one.
    void SetImageName(const std::string& name) { mImageName = name; }

private:
    std::string mImageName;
};

// A new drawable of the same class with every setting and the same links; null for null. Only
// component drawables, image drawables and lines can be copied: anything else throws CException
// "Can't copy drawable <title>: Unknown drawable type.".
std::unique_ptr<IDrawable> CopyDrawable(const IDrawable* drawable);

} // namespace Quorvel::JuceQuorvelLib
