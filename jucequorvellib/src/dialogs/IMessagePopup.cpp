#include "jucequorvellib/src/dialogs/IMessagePopup.h"

#include "basictools/CException.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/widgets/IButton.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::JuceQuorvelLib {

namespace {

bool AlwaysClose() { return true; }

} // namespace

IMessagePopup::~IMessagePopup() = default;

void IMessagePopup::Checkbox::Reset()
{
    active = false;
    if (container != nullptr)
        container->setVisible(false);
    if (text != nullptr)
        text->SetText("");
    callback = AlwaysClose;
    triggers.clear();
}

const char* IMessagePopup::TitleOfKind(int kind)
{
    switch (kind)
    {
        case kSave: return "Save";
        case kDelete: return "Delete";
        case kError: return "Error";
        case kWarning: return "Warning";
        default: return "Info";
    }
}

const char* IMessagePopup::IconOfKind(int kind)
{
    // Glyphs of the GUI's icon font.
    switch (kind)
    {
        case kSave: return "\xee\xa8\x9c";   // U+EA1C
        case kDelete: return "\xee\xa8\x8a"; // U+EA0A
        default: return "\xee\xa4\x8e";      // U+E90E
    }
}

void IMessagePopup::Reset(int kind)
{
    if (mTitlePart != nullptr)
    {
        mTitlePart->SetText(TitleOfKind(kind));
        if (mTitleIconPart != nullptr)
            mTitleIconPart->SetText(IconOfKind(kind));
    }
    if (mMessagePart != nullptr)
    {
        mMessagePart->setVisible(false);
        mMessagePart->SetText("");
        FitToMessage("");
    }
    SetButton(0, "Ok", AlwaysClose, true, true);
    SetButton(1, "", AlwaysClose, true, true);
    SetButton(2, "", AlwaysClose, true, true);
    mCheckbox.Reset();
    // Only the first button of the usual declaration stays.
    if (mButtons[0].button != nullptr)
    {
        for (int i : {1, 2})
            if (mButtons[i].button != nullptr)
                mButtons[i].button->CloseComponent();
    }
    else if (mButtons[1].button != nullptr && mButtons[2].button != nullptr)
        mButtons[2].button->CloseComponent();
}

void IMessagePopup::LoadChildren()
{
    SmartComponent* popup = GetComponent();
    const std::string title = popup->getName().toStdString();
    const std::string type = GetTypeName();
    if (title.find(type) == std::string::npos)
        QUORVEL_THROW("Popup title must have the format \"<some optional string> " + type + "\"");
    mTitlePart = popup->FindChild(title + " Title", true);
    mTitleIconPart = popup->FindChild(title + " Title Icon", true);
    mMessagePart = popup->FindChild(title + " Message", true);
    if (mTitlePart == nullptr || mMessagePart == nullptr)
        QUORVEL_THROW("Missing mandatory component in IMessagePopup");
    mSeparatorPart = popup->FindChild(title + " Separator", true);
    mFixedHeight = popup->getHeight() - mMessagePart->getHeight();

    mCheckbox.container = popup->FindChild(title + " Checkbox Container", true);
    if (mCheckbox.container != nullptr)
    {
        mCheckbox.button = dynamic_cast<IButton*>(popup->FindChild(title + " Checkbox", true));
        mCheckbox.text = popup->FindChild(title + " Checkbox Text", true);
    }
    auto* listener = dynamic_cast<ISmartComponentListener*>(popup);
    for (int i = 0; i < kButtonPlaces; ++i)
    {
        mButtons[i].button = dynamic_cast<IButton*>(popup->FindChild(title + " Buttons " + std::to_string(i + 1), true));
        if (mButtons[i].button != nullptr && listener != nullptr)
            mButtons[i].button->AddListener(listener);
    }
    Reset(kInfo);
}

void IMessagePopup::SetMessage(const std::string& text)
{
    if (mMessagePart == nullptr)
        return;
    mMessagePart->setVisible(!text.empty());
    mMessagePart->SetText(text);
    FitToMessage(text);
}

void IMessagePopup::SetButton(int index, const std::string& text, ButtonCallback callback, bool visible,
                              bool closeOnClick)
{
    if (index < 0 || index >= kButtonPlaces)
        return;
    ButtonPlace& place = mButtons[index];
    if (place.button == nullptr)
        return;
    place.button->SetText(text);
    place.button->OpenComponent();
    place.button->setVisible(visible);
    place.callback = std::move(callback);
    place.closeOnClick = closeOnClick;
}

void IMessagePopup::FitToMessage(const std::string& text)
{
    if (!mAutoResize || mMessagePart == nullptr)
        return;
    SmartComponent* popup = GetComponent();
    mFitting = true;

    const TextDrawable& drawable = mMessagePart->GetTextPart();
    const juce::Font font = drawable.GetFont();
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, juce::String::fromUTF8(text.c_str()), 0.0f, 0.0f,
                            static_cast<float>(mMessagePart->getWidth()),
                            juce::Justification(drawable.GetJustification()), 0.0f);
    const float textHeight = glyphs.getNumGlyphs() > 0 ? glyphs.getBoundingBox(0, -1, true).getHeight() : 0.0f;
    const int messageHeight = static_cast<int>(static_cast<float>(mFixedHeight) * 0.15f + textHeight);

    mMessagePart->SetHeight(messageHeight);
    // The same font again (its size is not re-derived: a repeated fit must not drift the size).
    mMessagePart->SetTextFont(font, false);

    int distanceToBottom[kButtonPlaces] = {};
    for (int i = 0; i < kButtonPlaces; ++i)
        if (IButton* button = mButtons[i].button)
            distanceToBottom[i] = popup->getHeight() - button->getY();

    popup->SetHeight(messageHeight + mFixedHeight);

    if (dynamic_cast<SmartComponent*>(popup->getParentComponent()) != nullptr)
        popup->UpdateRelativeBoundsInParent();
    popup->UpdateDrawablesBounds();
    for (SmartComponent* part : {mTitlePart, mSeparatorPart, mMessagePart})
        if (part != nullptr)
            part->UpdateRelativeBoundsInParent();

    for (int i = 0; i < kButtonPlaces; ++i)
        if (IButton* button = mButtons[i].button)
        {
            button->setTopLeftPosition(button->getX(), popup->getHeight() - distanceToBottom[i]);
            button->UpdateRelativeBoundsInParent();
        }

    mFitting = false;
    popup->RepaintPaintingBounds();
}

void IMessagePopup::OnButtonClicked(SmartComponent* component)
{
    int index = -1;
    for (int i = 0; i < kButtonPlaces; ++i)
        if (component != nullptr && mButtons[i].button == component)
            index = i;
    bool close = false;
    if (index >= 0 && mButtons[index].callback)
    {
        // The callback may replace the place's callback: it runs from a copy.
        const ButtonCallback callback = mButtons[index].callback;
        close = callback() && mButtons[index].closeOnClick;
    }
    if (mCheckbox.active && mCheckbox.button != nullptr && mCheckbox.button->GetToggleState() &&
        std::find(mCheckbox.triggers.begin(), mCheckbox.triggers.end(), index) != mCheckbox.triggers.end() &&
        mCheckbox.callback)
        mCheckbox.callback();
    if (close)
        GetComponent()->CloseComponent();
}

} // namespace Quorvel::JuceQuorvelLib
