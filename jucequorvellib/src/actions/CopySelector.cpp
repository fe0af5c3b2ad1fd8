#include "jucequorvellib/src/actions/CopySelector.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/Preset/IUndoSystem.h"
#include "jucequorvellib/src/actions/GeneratorUndo.h"
#include "jucequorvellib/src/actions/core/ParamCopyBuffer.h"
#include "jucequorvellib/src/actions/core/PlainNumbers.h"
#include "jucequorvellib/src/actions/core/UnisonBudget.h"
#include "jucequorvellib/src/widgets/CopyIcon.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {
constexpr const char* kSource = "jucequorvellib/src/actions/CopySelector";
}

CopySelector::CopySelector(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                           std::vector<std::uint32_t> ids, std::size_t components, bool showOnCopy)
    : ISmartComponentListener(title),
      IViewControlled(generator, ids),
      mParamIds(std::move(ids)),
      mNbComponents(components),
      mMarks(components, false),
      mShowOnCopy(showOnCopy),
      mGenerator(generator)
{
    RegisterSlot<void()>("PasteDone", e_void_void, [this] { OnPasteDone(); });
    RegisterSignal("TrigCopy", e_void_void, &mTrigCopy);
    RegisterSignal("TrigPaste", e_void_void, &mTrigPaste);
}

CopySelector::~CopySelector()
{
    for (CopyIcon* icon : mIcons)
        icon->RemoveListener(this);
}

std::unique_ptr<CopySelector> CopySelector::Create(const void* node, const std::string& title,
                                                   DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const auto parameters = DeclarativeUI::ResolveParamAttribute(element, title, context, "param");
    const auto integer = [&](const char* name, int fallback) {
        const auto* attribute = element->first_attribute(name);
        return attribute == nullptr ? fallback : ActionLogic::ReadIntegerPrefix(XMLUtils::ValueOf(attribute));
    };
    const int components = std::max(0, integer("nb-components", 6));
    auto selector = std::make_unique<CopySelector>(title, context.mGenerator, parameters.ids,
                                                   static_cast<std::size_t>(components), integer("show-on-copy", 0) == 1);
    if (const auto* name = element->first_attribute("transaction_name"))
        selector->mTransactionName = std::string(XMLUtils::ValueOf(name));
    const auto* copy = element->first_attribute("copy-text");
    const auto* copied = element->first_attribute("copied-text");
    const auto* paste = element->first_attribute("paste-text");
    if (copy != nullptr && copied != nullptr && paste != nullptr)
        selector->mTexts = {std::string(XMLUtils::ValueOf(copy)), std::string(XMLUtils::ValueOf(copied)),
                            std::string(XMLUtils::ValueOf(paste))};
    for (const XmlNode* child = element->first_node("component"); child != nullptr;
         child = child->next_sibling("component")) {
        const auto* nameAttribute = child->first_attribute("name");
        const std::string name = nameAttribute != nullptr ? std::string(XMLUtils::ValueOf(nameAttribute)) : std::string();
        SmartComponent* component = lookup.FindComponent(name);
        if (component == nullptr)
            throw CException("[Copy Selector] Component " + name + " does not exist.", kSource, __LINE__);
        auto* icon = dynamic_cast<CopyIcon*>(component);
        if (icon == nullptr)
            throw CException("[Copy Selector] Component " + name + " is not an CopyIcon.", kSource, __LINE__);
        selector->AddIcon(*icon);
    }
    // The flags of the icons follow the selection parameter: every icon needs its own.
    if (selector->mParamIds.size() < selector->mIcons.size() + 1)
        throw CException("[Copy Selector] " + title + " needs " + std::to_string(selector->mIcons.size() + 1) +
                             " parameters (the selection, then one per icon), got " +
                             std::to_string(selector->mParamIds.size()) + ".",
                         kSource, __LINE__);
    if (const auto* reset = element->first_attribute("reset-to-first-index"))
        selector->mResetToFirstIndex = ResolveBoolAttribute(XMLUtils::ValueOf(reset), XMLUtils::NameOf(element),
                                                            "reset-to-first-index", context.mDoubleConstants);
    return selector;
}

void CopySelector::AddIcon(CopyIcon& icon)
{
    mIcons.push_back(&icon);
    icon.AddListener(this);
    icon.SetText(mTexts.copy);
}

bool CopySelector::IsMarked(std::size_t slot) const
{
    return slot >= 1 && slot <= mMarks.size() && mMarks[slot - 1];
}

void CopySelector::SelectIndex(std::size_t index)
{
    auto& selection = GetParameterController(mParamIds.front());
    selection.SetValueFromGui(true, ActionLogic::ItemValue(static_cast<int>(index), selection.GetItemCount()));
    mCurrentIndex = index;
    const bool destinations = mState == 1 && IsMarked(index);
    for (std::size_t i = 1; i <= mIcons.size() && i < mParamIds.size(); ++i) {
        const bool on = destinations ? IsMarked(i) : i == index;
        GetParameterController(mParamIds[i]).SetValueFromGui(true, on ? 1.0F : 0.0F);
    }
}

void CopySelector::UpdateIconTexts()
{
    for (CopyIcon* icon : mIcons) {
        icon->SetCopyMode(mState == 0 ? 0 : 1);
        if (mState == 0)
            icon->SetText(mTexts.copy);
        else
            icon->SetText(static_cast<std::size_t>(icon->GetIndex()) == mCurrentIndex ? mTexts.copied : mTexts.paste);
        icon->repaint();
    }
}

void CopySelector::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    auto* icon = dynamic_cast<CopyIcon*>(component);
    if (icon == nullptr || std::find(mIcons.begin(), mIcons.end(), icon) == mIcons.end())
        return;
    SelectIndex(static_cast<std::size_t>(std::max(0, icon->GetIndex())));
    if (mState == 0) {
        mTrigCopy();
        mState = 1;
        if (mShowOnCopy)
            for (CopyIcon* each : mIcons)
                each->setVisible(true);
        icon->StartFlashing();
        UpdateIconTexts();
        return;
    }
    IUndoSystem* undo = UndoSystemOf(mGenerator);
    if (undo == nullptr) {
        mTransactionOpen = false;
    } else if (!mTransactionOpen) {
        const bool alreadyOpen = undo->IsTransactionOpen();
        mTransactionOpen = !alreadyOpen;
        if (!alreadyOpen)
            undo->BeginTransaction(ActionLogic::PasteTransactionName(mTransactionName.empty() ? mName : mTransactionName,
                                                                     icon->GetIndex()),
                                   true);
    }
    mTrigPaste();
}

void CopySelector::OnPasteDone()
{
    if (IUndoSystem* undo = UndoSystemOf(mGenerator); undo != nullptr && mTransactionOpen) {
        undo->EndTransaction(false);
        mTransactionOpen = false;
    }
    // Without a chosen icon (or past the icons) there is nothing to flash or to hide around.
    if (mCurrentIndex >= 1 && mCurrentIndex <= mIcons.size()) {
        const bool marked = IsMarked(mCurrentIndex);
        for (std::size_t k = 0; k < mIcons.size(); ++k) {
            CopyIcon& icon = *mIcons[k];
            const bool flashes = marked ? IsMarked(k + 1) : k + 1 == mCurrentIndex;
            if (flashes)
                icon.StartFlashing();
            else if (mShowOnCopy && icon.GetState() != 3)
                icon.setVisible(false);
        }
    }
    mState = 0;
    if (mResetToFirstIndex)
        SelectIndex(0);
    UpdateIconTexts();
}

void CopySelector::OnParamChanged(std::uint32_t id)
{
    const auto found = std::find(mParamIds.begin(), mParamIds.end(), id);
    if (found == mParamIds.end())
        return;
    const auto position = static_cast<std::size_t>(found - mParamIds.begin());
    if (position <= mNbComponents || position - mNbComponents - 1 >= mMarks.size())
        return;
    mMarks[position - mNbComponents - 1] = GetParameterController(id).GetNormalizedValue() > 0.0F;
}

void CopySelector::onSmartComponentDestroyed(SmartComponent*)
{
    // The editor is being taken down: no icon is touched again.
    mIcons.clear();
}

} // namespace Quorvel::JuceQuorvelLib
