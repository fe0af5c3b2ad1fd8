#include "jucequorvellib/src/dialogs/BrowserCombobox.h"

#include "jucequorvellib/src/widgets/TextBox.h"

namespace Quorvel::JuceQuorvelLib {

TextBox& BrowserCombobox::AttachTextField(std::unique_ptr<TextBox> field)
{
    TextBox& added = *field;
    added.setBounds(getLocalBounds());
    addAndMakeVisible(added);
    AddNamedChild(std::move(field));
    mTextField = &added;
    return added;
}

} // namespace Quorvel::JuceQuorvelLib
