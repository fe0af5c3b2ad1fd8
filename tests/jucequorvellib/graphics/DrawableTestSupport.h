#pragma once

#include "jucequorvellib/src/graphics/IDrawable.h"
#include "support/NoComponentsShared.h"

#include <rapidxml/rapidxml.hpp>

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace Quorvel::JuceQuorvelLib::test {

// One element of a GUI description, parsed from an authored string.
class XmlElement
{
public:
    explicit XmlElement(std::string text) : mText(std::move(text))
    {
        mDocument.parse<0>(mText.data());
        mNode = mDocument.first_node();
    }
    XmlElement(const XmlElement&) = delete;
    XmlElement& operator=(const XmlElement&) = delete;
    const rapidxml::xml_node<char>* Node() const { return mNode; }

private:
    std::string mText;
    rapidxml::xml_document<char> mDocument;
    rapidxml::xml_node<char>* mNode = nullptr;
};

// Paints into a transparent image with JUCE's software renderer.
inline juce::Image Render(int width, int height, const std::function<void(juce::Graphics&)>& paint)
{
    juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    paint(g);
    return image;
}

// Equal up to the rounding of anti-aliased edges.
inline bool Near(juce::Colour a, juce::Colour b, int tolerance = 4)
{
    return std::abs(a.getAlpha() - b.getAlpha()) <= tolerance && std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// Counts the repaint requests that reach it.
class CountingRepaintHandler : public IDrawable::RepaintHandler
{
public:
    void RepaintDrawable(IDrawable&) override { ++count; }
    int count = 0;
};

inline Quorvel::test::NoComponentsShared& Shared()
{
    static Quorvel::test::NoComponentsShared shared;
    return shared;
}

} // namespace Quorvel::JuceQuorvelLib::test
