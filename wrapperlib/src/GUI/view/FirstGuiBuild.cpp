#include "wrapperlib/src/GUI/view/FirstGuiBuild.h"

#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/LookAndFeel/ALookAndFeel.h"
#include "wrapperlib/src/GUI/view/DovivViewComp.h"

#include <climits>
#include <cstdlib>
#include <exception>

namespace Quorvel::WrapperLib {

namespace {

constexpr const char* kTitlePanelName = "TitlePanel";

// An integer attribute; false when absent, not a whole number or not positive.
bool ReadPositive(const xml_tools::XmlNode* node, const char* name, int& out)
{
    const xml_tools::XmlAttribute* attribute = node->first_attribute(name);
    if (attribute == nullptr)
        return false;
    char* end = nullptr;
    const long value = std::strtol(attribute->value(), &end, 10);
    if (end == attribute->value() || *end != '\0' || value <= 0 || value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

class TitlePanel : public juce::Component
{
public:
    TitlePanel(std::string productName, std::string version)
        : mProductName(std::move(productName))
        , mVersion(std::move(version))
    {
        setName(kTitlePanelName);
        setOpaque(true);
        setInterceptsMouseClicks(false, false);
    }

    void paint(juce::Graphics& g) override
    {
        auto& lookAndFeel = *JuceQuorvelLib::ALookAndFeel::Instance();
        const juce::Colour background = lookAndFeel.findColour(juce::ResizableWindow::backgroundColourId);
        const auto bounds = getLocalBounds().toFloat();
        g.setGradientFill(juce::ColourGradient(background.brighter(0.25f), bounds.getTopLeft(),
                                               background.darker(0.6f), bounds.getBottomLeft(), false));
        g.fillAll();
        const juce::Colour text = lookAndFeel.findColour(juce::Label::textColourId);
        g.setColour(text);
        g.setFont(juce::Font(juce::jmax(24.0f, getHeight() * 0.09f), juce::Font::bold));
        auto area = getLocalBounds().reduced(20);
        g.drawText(mProductName, area.removeFromTop(area.getHeight() / 2), juce::Justification::centredBottom, false);
        g.setColour(text.withAlpha(0.7f));
        g.setFont(juce::Font(juce::jmax(14.0f, getHeight() * 0.03f)));
        g.drawText("Version " + mVersion, area.removeFromTop(60), juce::Justification::centred, false);
    }

private:
    std::string mProductName;
    std::string mVersion;
};

} // namespace

bool FirstGuiBuild::ReadSize(const std::string& path, GuiDescriptionSize& size, std::string& error)
{
    try
    {
        std::unique_ptr<xml_tools::XmlDoc> document;
        std::string buffer;
        if (path.empty() || !xml_tools::ParseXmlFile(path, document, buffer, false))
        {
            error = "GUI description not found: " + path;
            return false;
        }
        const xml_tools::XmlNode* root = document->first_node();
        if (root == nullptr)
        {
            error = "Node (rootnode) required not defined";
            return false;
        }
        if (root->first_node("components") == nullptr)
        {
            error = "Node (components) required not defined";
            return false;
        }
        const xml_tools::XmlNode* resolutions = root->first_node("resolutions");
        const xml_tools::XmlNode* reference = nullptr;
        for (auto* child = resolutions != nullptr ? resolutions->first_node() : nullptr; child != nullptr;
             child = child->next_sibling())
            reference = child;
        GuiDescriptionSize read;
        if (reference == nullptr || !ReadPositive(reference, "w", read.mWidth) ||
            !ReadPositive(reference, "h", read.mHeight))
        {
            error = "The resolutions node gives no size of the root component";
            return false;
        }
        size = read;
        return true;
    }
    catch (const std::exception& e)
    {
        error = e.what();
        return false;
    }
}

bool FirstGuiBuild::Build(const std::string& path, DovivViewComp& root, const std::string& productName,
                          const std::string& version, std::string& error)
{
    GuiDescriptionSize size;
    if (!ReadSize(path, size, error))
        return false;
    root.SetContent(std::make_unique<TitlePanel>(productName, version));
    root.SetRequestedHeight(size.mHeight);
    root.setSize(size.mWidth, size.mHeight);
    return true;
}

} // namespace Quorvel::WrapperLib
