#include "jucequorvellib/src/actions/GroupVoiceManager.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/actions/GroupSettingsCopier.h"
#include "jucequorvellib/src/widgets/Button.h"
#include "jucequorvellib/src/widgets/Combobox.h"

#include <set>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {

void ShowJucePopup(const std::vector<ActionLogic::GroupMenuItem>& items, Combobox& combobox,
                   std::function<void(int)> chosen)
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Assign To");
    for (const auto& item : items) {
        if (item.separatorBefore)
            menu.addSeparator();
        menu.addItem(item.id, item.text, true, false);
    }
    // No modal loop inside a plug-in: the answer comes back later, on the message thread.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&combobox), std::move(chosen));
}

SmartComponent* RequiredComponent(const XmlNode* child, const char* attributeName, const std::string& title,
                                  DeclarativeUI::BuildContext& context, IActionLookup& lookup, std::string& name)
{
    const auto* attribute = child->first_attribute(attributeName);
    RequireAttribute(attribute, __FILE__, __LINE__, attributeName);
    name = context.SubstituteConstants(std::string(XMLUtils::ValueOf(attribute)));
    SmartComponent* component = lookup.FindComponent(name);
    if (component == nullptr)
        throw CException("Child component " + name + " not found for GroupVoiceManager " + title, "operator()", __LINE__);
    return component;
}

} // namespace

GroupVoiceManager::GroupVoiceManager(const std::string& title, int voiceCount, GroupSettingsCopier* copier,
                                     DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId)
    : ISmartComponentListener(title + "_Listener"),
      IViewControlled(generator, {paramId}),
      mCopier(copier),
      mNbVoices(voiceCount),
      mShowMenu(ShowJucePopup),
      mAlive(std::make_shared<GroupVoiceManager*>(this))
{
    RegisterSignal("CurrentEditedGroupChanged", e_void_int, &mCurrentEditedGroupChanged);
    RegisterSlot<void()>("EditGroup1", e_void_void, [this] { onAllGUILoaded(); });
}

GroupVoiceManager::~GroupVoiceManager()
{
    for (const Voice& voice : mVoices) {
        voice.editButton->RemoveListener(this);
        voice.groupCombobox->RemoveListener(this);
    }
}

std::unique_ptr<GroupVoiceManager> GroupVoiceManager::Create(const void* node, const std::string& title,
                                                             GroupSettingsCopier* copier,
                                                             DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const auto* countAttribute = element->first_attribute("nb-voices");
    RequireAttribute(countAttribute, __FILE__, __LINE__, "nb-voices");
    const int voiceCount = static_cast<int>(
        ArithmeticExpression(XMLUtils::ValueOf(countAttribute)).Evaluate(context.mDoubleConstants));
    const auto parameter = DeclarativeUI::GetParamAttribute(element, title, "param", context);
    auto manager = std::make_unique<GroupVoiceManager>(title, voiceCount, copier, context.mGenerator, parameter.id);
    if (const auto* prefix = element->first_attribute("group-prefix"))
        manager->mGroupPrefix = std::string(XMLUtils::ValueOf(prefix));
    DeclarativeUI::UIBuilderUtils::PreprocessNode(element, context, "children", [&](XmlNode* child) {
        std::string name;
        SmartComponent* group = RequiredComponent(child, "group_component", title, context, lookup, name);
        auto* combobox = dynamic_cast<Combobox*>(group);
        if (combobox == nullptr)
            throw CException("Child component " + name + " should be a combobox for GroupVoiceManager " + title,
                             "operator()", __LINE__);
        SmartComponent* edit = RequiredComponent(child, "edit_component", title, context, lookup, name);
        auto* button = dynamic_cast<Button*>(edit);
        if (button == nullptr)
            throw CException("Child component " + name + " should be a button for GroupVoiceManager " + title,
                             "operator()", __LINE__);
        manager->AddVoice(button, combobox);
    }, 0);
    return manager;
}

void GroupVoiceManager::AddVoice(Button* editButton, Combobox* groupCombobox)
{
    editButton->AddListener(this);
    groupCombobox->AddListener(this);
    mVoices.push_back({editButton, groupCombobox});
    if (static_cast<int>(mVoices.size()) > mNbVoices)
        throw CException("Too many children [" + std::to_string(mVoices.size()) + "] for component " + mName +
                             "[Max=" + std::to_string(mNbVoices) + "]",
                         __FILE__, __LINE__);
}

int GroupVoiceManager::GetVoiceGroupIdx(int voice) const
{
    if (voice < 0 || voice >= mNbVoices || voice >= static_cast<int>(mVoices.size())) {
        QUORVEL_LOG("parameters", CLog::kError, "GroupVoiceManager : Invalid Voice Idx : ", voice);
        return 0;
    }
    const Combobox& combobox = *mVoices[static_cast<std::size_t>(voice)].groupCombobox;
    const int group = combobox.GetParamIdxDisplayed();
    if (group >= 0 && group < mNbVoices)
        return group;
    QUORVEL_LOG("parameters", CLog::kError, "GroupVoiceManager : Invalid Value for GroupID recorded for combobox ",
                combobox.GetComponentName(), " : ", group);
    return 0;
}

void GroupVoiceManager::UpdateEditButtons()
{
    for (const Voice& voice : mVoices)
        voice.editButton->SetToggleState(voice.groupCombobox->GetParamIdxDisplayed() == mCurrentGroup);
}

void GroupVoiceManager::Refresh()
{
    CLog::Instance()->Log("gui", CLog::kNotice, "GroupVoiceManager : GroupChanged ");
    UpdateEditButtons();
    mCurrentEditedGroupChanged(mCurrentGroup);
}

void GroupVoiceManager::OnParamChanged(std::uint32_t)
{
    const int group = GetParameterController(DeclarativeUI::kNoParamId).GetItemIndex();
    if (group == mCurrentGroup)
        return;
    mCurrentGroup = group;
    Refresh();
}

void GroupVoiceManager::onAllGUILoaded()
{
    if (!mVoices.empty())
        mCurrentGroup = GetVoiceGroupIdx(0);
    Refresh();
}

void GroupVoiceManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    for (std::size_t i = 0; i < mVoices.size(); ++i) {
        if (component == mVoices[i].editButton) {
            mCurrentGroup = GetVoiceGroupIdx(static_cast<int>(i));
            Refresh();
        } else if (component == mVoices[i].groupCombobox) {
            ShowGroupMenu(static_cast<int>(i));
            return;
        }
    }
}

std::set<int> GroupVoiceManager::UsedGroups() const
{
    std::set<int> used;
    for (std::size_t i = 0; i < mVoices.size(); ++i)
        used.insert(GetVoiceGroupIdx(static_cast<int>(i)));
    return used;
}

void GroupVoiceManager::ShowGroupMenu(int voice)
{
    const std::weak_ptr<GroupVoiceManager*> alive = mAlive;
    mShowMenu(ActionLogic::BuildGroupMenuItems(UsedGroups(), mNbVoices, mGroupPrefix),
              *mVoices[static_cast<std::size_t>(voice)].groupCombobox, [alive, voice](int itemId) {
                  if (const auto manager = alive.lock())
                      (*manager)->OnGroupChosen(voice, itemId);
              });
}

void GroupVoiceManager::OnGroupChosen(int voice, int itemId)
{
    // The voices may have gone while the menu was open.
    if (voice < 0 || voice >= static_cast<int>(mVoices.size()))
        return;
    int chosen = itemId - 1;
    if (itemId == ActionLogic::NewGroupItemId(mNbVoices)) {
        const std::set<int> used = UsedGroups();
        chosen = itemId < 2 ? -1 : ActionLogic::FirstFreeGroup(used, mNbVoices);
        CLog::Instance()->Log("gui", CLog::kNotice, "Assign Voice ", voice, " to NEW group ", chosen);
        if (chosen >= 0) {
            if (mCopier != nullptr) {
                const int slot = mCopier->GetCurrentSlot();
                mCopier->SetPresetLoading(true, slot);
                mCopier->SetChangeKind();
                mCopier->CopyGroupSettings(mCurrentGroup, chosen, slot);
                mCopier->SetPresetLoading(false, slot);
            } else {
                CLog::Instance()->Log("gui", CLog::kError, "GroupVoiceManager ", mName,
                                      ": no preset manager, the new group keeps its settings");
            }
        }
    } else {
        CLog::Instance()->Log("gui", CLog::kNotice, "Assign Voice ", voice, " to group ", chosen);
    }
    if (chosen < 0)
        return;
    Combobox& combobox = *mVoices[static_cast<std::size_t>(voice)].groupCombobox;
    if (combobox.HasController()) {
        const int count = combobox.GetParamItemCount(DeclarativeUI::kNoParamId);
        const float value = count == 1 ? 0.0F : static_cast<float>(chosen) / static_cast<float>(count - 1);
        for (auto& entry : combobox.GetEntries())
            if (entry.controller != nullptr)
                entry.controller->SetValueFromGui(true, value);
        if (auto* signal = combobox.GetIdAndValueSignal())
            (*signal)(static_cast<int>(combobox.GetParameterController(DeclarativeUI::kNoParamId).GetParameterId()),
                      value);
    }
    mCurrentGroup = chosen;
    Refresh();
}

void GroupVoiceManager::onSmartComponentDestroyed(SmartComponent*)
{
    // The listener base still lets go of the components that remain when the manager goes.
    mVoices.clear();
}

} // namespace Quorvel::JuceQuorvelLib
