#include "jucequorvellib/src/widgets/ATopLevelComponent.h"

#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/Utils/AColour.h"

namespace Quorvel::JuceQuorvelLib {

// Covers the parent behind the popup: darkens it when asked and takes the clicks that miss the
// popup, so that they never reach the editor below.
class ATopLevelComponent::DarkeningPanel : public SmartComponent
{
public:
    explicit DarkeningPanel(const std::string& name) : SmartComponent(name) {}
    void paint(juce::Graphics& g) override
    {
        if (mDarken)
            g.fillAll(mColour);
    }
    bool mDarken = false;
    juce::Colour mColour;
};

ATopLevelComponent::ATopLevelComponent(const std::string& name, std::uint32_t flags)
    : SmartComponent(name), ISmartComponentListener(name), mFlags(flags)
{
    setVisible(false);
    setWantsKeyboardFocus(true);
}

ATopLevelComponent::~ATopLevelComponent()
{
    if (mPanel != nullptr)
        mPanel->RemoveListener(this);
}

SmartComponent* ATopLevelComponent::GetDarkeningPanel() const { return mPanel.get(); }

void ATopLevelComponent::SetFlag(Flag flag, bool on)
{
    mFlags = on ? (mFlags | flag) : (mFlags & ~static_cast<std::uint32_t>(flag));
}

void ATopLevelComponent::ReadPositionAttributes(const XmlNode* node, const std::string& title, BuildContext& context)
{
    (void)title;
    if (node == nullptr)
        return;
    const std::string nodeName(node->name(), node->name_size());
    const std::pair<const char*, Flag> flags[] = {{"close-on-click", kCloseOnClick},
                                                  {"close-on-escape", kCloseOnEscape},
                                                  {"darkening-parent", kDarkeningParent},
                                                  {"center-on-opening", kCenterOnOpening},
                                                  {"capture-all-keys", kCaptureAllKeys}};
    for (const auto& [name, flag] : flags)
        if (const auto* attribute = node->first_attribute(name))
            SetFlag(flag, xml_tools::GetBoolAttributeWithConstants(attribute, nodeName, context.mDoubleConstants,
                                                                  context.mStringConstants, context.mReferenceSyntax));
    if (HasFlag(kDarkeningParent))
        if (const auto* colour = node->first_attribute("darkening-color"))
            mDarkeningColour = juce::Colour(AColour::GetColourFromAttribute(colour, context));
}

void ATopLevelComponent::PlacePanel()
{
    juce::Component* parent = getParentComponent();
    if (parent == nullptr)
        return;
    if (mPanel == nullptr)
    {
        mPanel = std::make_unique<DarkeningPanel>(getName().toStdString() + " Darkening");
        mPanel->AddListener(this);
    }
    mPanel->mDarken = HasFlag(kDarkeningParent);
    mPanel->mColour = mDarkeningColour;
    if (mPanel->getParentComponent() != parent)
        parent->addChildComponent(*mPanel);
    mPanel->setBounds(parent->getLocalBounds());
    // Just behind the popup.
    mPanel->toBehind(this);
}

void ATopLevelComponent::OpenComponent()
{
    if (!isVisible())
        mFocusBefore = juce::Component::getCurrentlyFocusedComponent();
    if (juce::Component* parent = getParentComponent())
    {
        PlacePanel();
        mPanel->setVisible(true);
        if (HasFlag(kCenterOnOpening))
            setCentrePosition(parent->getLocalBounds().getCentre());
    }
    setVisible(true);
    toFront(true);
}

void ATopLevelComponent::CloseComponent()
{
    setVisible(false);
    if (mPanel != nullptr)
        mPanel->setVisible(false);
    if (juce::Component* before = mFocusBefore.getComponent(); before != nullptr && before->isShowing())
        before->grabKeyboardFocus();
    mFocusBefore = nullptr;
}

bool ATopLevelComponent::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !key.getModifiers().isAnyModifierKeyDown() &&
        HasFlag(kCloseOnEscape))
    {
        CloseComponent();
        return true;
    }
    return SmartComponent::keyPressed(key) || HasFlag(kCaptureAllKeys);
}

void ATopLevelComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    (void)event;
    if (component != nullptr && component == mPanel.get() && HasFlag(kCloseOnClick))
        CloseComponent();
}

void ATopLevelComponent::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    // A visible popup keeps covering its parent when the parent changed size.
    if (isVisible() && mPanel != nullptr && mPanel->isVisible())
        PlacePanel();
}

} // namespace Quorvel::JuceQuorvelLib
