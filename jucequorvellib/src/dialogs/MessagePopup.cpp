#include "jucequorvellib/src/dialogs/MessagePopup.h"

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/widgets/TextBox.h"

namespace Quorvel::JuceQuorvelLib {

MessagePopup::MessagePopup(const std::string& title)
    : ATopLevelComponent(title, kDarkeningParent | kCenterOnOpening)
{
    mAutoResize = true;
    SetResizeMode(2);
}

MessagePopup::~MessagePopup() = default;

std::unique_ptr<SmartComponent> MessagePopup::Create(const XmlNode* node, const std::string& title,
                                                    BuildContext& context)
{
    auto popup = std::make_unique<MessagePopup>(title);
    popup->ReadPositionAttributes(node, title, context);
    return popup;
}

void MessagePopup::SetWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, BuildContext& context)
{
    ATopLevelComponent::SetWidgetAttributes(node, styleNode, context);
    if (node == nullptr)
        return;
    if (const auto* attribute = XMLUtils::FindAttribute("auto-resize", node, styleNode))
        mAutoResize = ResolveBoolAttribute(std::string_view(attribute->value(), attribute->value_size()),
                                           std::string_view(node->name(), node->name_size()), "auto-resize",
                                           context.mDoubleConstants);
}

void MessagePopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    LoadChildren();
}

void MessagePopup::LoadChildren()
{
    IMessagePopup::LoadChildren();
    mDetails = dynamic_cast<TextBox*>(FindChild(getName().toStdString() + "_Message_Details", true));
}

void MessagePopup::Reset(int kind)
{
    IMessagePopup::Reset(kind);
    if (mDetails != nullptr)
    {
        mDetails->setVisible(false);
        mDetails->SetText("");
    }
}

void MessagePopup::UpdateLayout()
{
    if (mFitting)
        return;
    ATopLevelComponent::UpdateLayout();
    mFixedHeight = getHeight() - (mMessagePart != nullptr ? mMessagePart->getHeight() : 0);
}

void MessagePopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    (void)event;
    OnButtonClicked(component);
}

} // namespace Quorvel::JuceQuorvelLib
