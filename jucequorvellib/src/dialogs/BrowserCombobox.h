#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib {

class TextBox;

// The preset browser's combo box as the popups use it: a smart component with a text field into
// which the user types a name (the list to pick from belongs to the browser's lists). Without a
// text field the combo box offers no typed name. Message thread only.
class BrowserCombobox : public SmartComponent
{
public:
    explicit BrowserCombobox(const std::string& name) : SmartComponent(name) {}

    TextBox* GetTextField() const { return mTextField; }
    // The combo box owns its field, a named child shown inside it.
    TextBox& AttachTextField(std::unique_ptr<TextBox> field);

private:
    TextBox* mTextField = nullptr;
};

} // namespace Quorvel::JuceQuorvelLib
