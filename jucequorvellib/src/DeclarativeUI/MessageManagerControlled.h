#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/TooltipManagers.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class SShared;

// The editor's message area: the tooltips of the whole editor show there (texts and parameter
// values) instead of in bubbles. Declared once in the shared components and placed into the tree
// after the components are built.
class MessageManagerControlled : public SmartComponent, public ITooltipDisplay
{
public:
    // Its bounds ("x", "y", "w", "h", expressions over the constants), text colour ("text-color")
    // and font height ("font-size") from the element.
    static std::unique_ptr<MessageManagerControlled> Create(const rapidxml::xml_node<char>* node,
                                                            const std::string& title, SShared& context);

    explicit MessageManagerControlled(const std::string& title) : SmartComponent(title) {}

    void ShowTooltip(const std::string& text, SmartComponent& over) override;
    void HideTooltip() override;
    const std::string& GetMessage() const { return mMessage; }

    // The editor runs inside a host container's slot.
    void SetHosted(bool hosted) { mHosted = hosted; }
    bool IsHosted() const { return mHosted; }

    void PaintContent(juce::Graphics& g) override;

private:
    std::string mMessage;
    bool mHosted = false;
    juce::Colour mTextColour{0xffffffff};
    float mFontHeight = 14.0F;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
