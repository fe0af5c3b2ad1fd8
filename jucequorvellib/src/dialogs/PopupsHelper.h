#pragma once

#include <string>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class SShared;
}

class MessagePopup;
class ProgressBarPopup;
class TextInputPopup;

// A mix-in for the widgets that use the editor's shared popups: it finds them by their fixed
// titles once the whole GUI is built and opens the message popup with a title and a message.
// The pointers are not owned; they live as long as the editor's component tree.
class PopupsHelper
{
public:
    static constexpr const char* kMessagePopupTitle = "MessagePopup";
    static constexpr const char* kTextInputPopupTitle = "TextInputPopup";
    static constexpr const char* kProgressPopupTitle = "ProgressBarPopup";

    virtual ~PopupsHelper();
    // Each pointer is set when a component of its class is registered under its title, else null.
    virtual void InitPopups(DeclarativeUI::SShared& context);

    // Nothing without a message popup. Without wait: one "Ok" button that closes it. With wait:
    // no button; only the owner closes it.
    void OpenMessagePopup(const std::string& title, const std::string& message, bool wait = false);

    MessagePopup* GetMessagePopup() const { return mMessagePopup; }
    TextInputPopup* GetTextInputPopup() const { return mTextInputPopup; }
    ProgressBarPopup* GetProgressPopup() const { return mProgressPopup; }

protected:
    MessagePopup* mMessagePopup = nullptr;
    TextInputPopup* mTextInputPopup = nullptr;
    ProgressBarPopup* mProgressPopup = nullptr;
};

} // namespace Quorvel::JuceQuorvelLib
