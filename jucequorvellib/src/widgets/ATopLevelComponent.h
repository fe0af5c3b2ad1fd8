#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib {

// The base of the editor's popups: a smart component shown above its parent, optionally over a
// panel that darkens the parent, closed by its owner, by Escape or by a click on that panel as its
// flags say. Opening remembers the component that had the keyboard focus and closing gives it
// back. This is the part the popups use; the generic views add windows, status bars and the rest.
// Message thread only.
class ATopLevelComponent : public SmartComponent, public ISmartComponentListener
{
public:
    enum Flag : std::uint32_t
    {
        kCloseOnClick = 1,
        kCloseOnEscape = 2,
        kDarkeningParent = 8,
        kCenterOnOpening = 16,
        kCaptureAllKeys = 32,
    };

    ATopLevelComponent(const std::string& name, std::uint32_t flags);
    ~ATopLevelComponent() override;

    // The flags of the same names when the element gives them, "darkening-color" when the parent
    // is darkened.
    void ReadPositionAttributes(const XmlNode* node, const std::string& title, BuildContext& context);

    // Shows the popup above its parent (centred when asked) over its darkening panel and takes
    // the keyboard focus.
    void OpenComponent() override;
    // Hides the popup and its panel and gives the focus back.
    void CloseComponent() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void UpdateLayout() override;

    std::uint32_t GetFlags() const { return mFlags; }
    bool HasFlag(Flag flag) const { return (mFlags & flag) != 0; }
    void SetFlag(Flag flag, bool on);
    juce::Colour GetDarkeningColour() const { return mDarkeningColour; }
    // Created with the first opening; null before.
    SmartComponent* GetDarkeningPanel() const;

private:
    class DarkeningPanel;

    void PlacePanel();

    std::uint32_t mFlags;
    juce::Colour mDarkeningColour{0x80000000u};
    std::unique_ptr<DarkeningPanel> mPanel;
    juce::Component::SafePointer<juce::Component> mFocusBefore;
};

} // namespace Quorvel::JuceQuorvelLib
