#pragma once

#include "jucequorvellib/src/dialogs/IMessagePopup.h"
#include "jucequorvellib/src/widgets/ATopLevelComponent.h"

#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib {

class TextBox;

// The generic message popup ("message-popup"): title, icon, message, up to three buttons, and an
// optional details box (title + "_Message_Details") for a longer text. Only its buttons close
// it: a click on the darkened area around it never does.
class MessagePopup : public ATopLevelComponent, public IMessagePopup
{
public:
    static constexpr const char* kTypeName = "MessagePopup";

    explicit MessagePopup(const std::string& title);
    ~MessagePopup() override;

    // The creator of the tag: flags from the element, "auto-resize" from it or its style.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& title, BuildContext& context);

    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    // "auto-resize" as a boolean; absent keeps the current value.
    void SetWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, BuildContext& context) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;

    SmartComponent* GetComponent() override { return this; }
    SmartComponent* GetTopLevelComponent() override { return this; }
    void Reset(int kind) override;
    void LoadChildren() override;
    std::string GetTypeName() const override { return kTypeName; }

    TextBox* GetDetailsBox() const { return mDetails; }

private:
    TextBox* mDetails = nullptr;
};

} // namespace Quorvel::JuceQuorvelLib
