#include "jucequorvellib/src/DeclarativeUI/MessageManagerControlled.h"

#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/Utils/AColour.h"

#include <climits>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

std::unique_ptr<MessageManagerControlled> MessageManagerControlled::Create(const rapidxml::xml_node<char>* node,
                                                                           const std::string& title, SShared& context)
{
    auto manager = std::make_unique<MessageManagerControlled>(title);
    const auto* style = UIBuilderUtils::GetStyleOf(context, node);
    const auto number = [&](std::string_view name) {
        return XMLUtils::GetIntAttribute(name, node, style, 0, context.mDoubleConstants, INT_MAX);
    };
    manager->setBounds(number("x"), number("y"), number("w"), number("h"));
    if (const auto* colour = XMLUtils::FindAttribute("text-color", node, style))
        manager->mTextColour = juce::Colour(AColour::GetColourFromAttribute(colour, context));
    manager->mFontHeight =
        XMLUtils::GetFloatAttribute("font-size", node, style, manager->mFontHeight, context.mDoubleConstants);
    return manager;
}

void MessageManagerControlled::ShowTooltip(const std::string& text, SmartComponent& over)
{
    (void)over;
    if (text == mMessage)
        return;
    mMessage = text;
    repaint();
}

void MessageManagerControlled::HideTooltip()
{
    ShowTooltip({}, *this);
}

void MessageManagerControlled::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    if (mMessage.empty())
        return;
    g.setColour(mTextColour);
    g.setFont(mFontHeight);
    g.drawFittedText(juce::String(mMessage), getLocalBounds().reduced(4, 0), juce::Justification::centredLeft, 2);
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
