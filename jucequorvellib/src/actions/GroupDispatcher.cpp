#include "jucequorvellib/src/actions/GroupDispatcher.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/actions/core/UnisonBudget.h"

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {

constexpr const char* kSource = "jucequorvellib/src/actions/GroupDispatcher";
constexpr float kGroupedDash = -1.0F;
constexpr float kUngroupedDash = 2.0F;

// Counters and colours have a place for groups 0 to 4 only.
bool IsGroup(int group)
{
    return group >= 0 && group <= GroupDispatcher::kGroups;
}

} // namespace

GroupDispatcher::GroupDispatcher(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<std::uint32_t>& ids, std::vector<Entry> entries)
    : ISmartComponentListener(title), IViewControlled(generator, ids), mEntries(std::move(entries))
{
    RegisterSignal("GroupChanged", e_void_int_int, &mGroupChanged);
    RegisterSignal("SelectGroup", e_void_int, &mSelectGroup);
    RegisterSignal("GroupIsEmpty", e_void_int, &mGroupIsEmpty);
    RegisterSignal("GroupIsNonEmpty", e_void_int, &mGroupIsNonEmpty);
    RegisterSlot<void(int)>("CurrentGroupNumberChanged", e_void_int, [this](int group) {
        mCurrentGroup = group;
        RefreshMembers();
    });
    RegisterSlot<void()>("ClearGroup", e_void_void, [this] { ClearGroup(mCurrentGroup); });
    RegisterSlot<void(int)>("ClearGroupInt", e_void_int, [this](int group) { ClearGroup(group); });
    RegisterSlot<void(int)>("EditModeChanged", e_void_int, [this](int on) {
        mEditMode = on != 0;
        if (on == 0)
            RefreshMembers();
    });
    RegisterSlot<void(int)>("RefreshGroup", e_void_int, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < mEntries.size())
            mGroupChanged(index, GroupOf(mEntries[static_cast<std::size_t>(index)].first));
    });
    RegisterSlot<void()>("RefreshEmptyness", e_void_void, [this] { RefreshEmptyness(); });
    for (const Entry& entry : mEntries)
        for (SmartComponent* member : entry.second)
            member->AddListener(this);
}

GroupDispatcher::~GroupDispatcher()
{
    for (const Entry& entry : mEntries)
        for (SmartComponent* member : entry.second)
            member->RemoveListener(this);
}

std::unique_ptr<GroupDispatcher> GroupDispatcher::Create(const void* node, const std::string& title,
                                                         DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    std::vector<std::uint32_t> ids;
    std::vector<Entry> entries;
    for (XmlNode* child = element->first_node("node"); child != nullptr; child = child->next_sibling("node")) {
        const auto* nameAttribute = child->first_attribute("name");
        const std::string name = nameAttribute != nullptr ? std::string(XMLUtils::ValueOf(nameAttribute)) : std::string();
        const auto parameter = DeclarativeUI::ResolveParamAttribute(child, title, context, "param");
        if (parameter.id == DeclarativeUI::kNoParamId)
            throw CException("[Group Dispatcher] " + title + " : The node " + name + " does not have a parameter ", kSource,
                             __LINE__);
        Entry entry{parameter.id, {}};
        for (const XmlNode* component = child->first_node("component"); component != nullptr;
             component = component->next_sibling("component")) {
            const auto* componentName = component->first_attribute("name");
            const std::string memberName =
                context.SubstituteConstants(componentName != nullptr ? std::string(XMLUtils::ValueOf(componentName)) : "");
            SmartComponent* member = lookup.FindComponent(memberName);
            if (member == nullptr)
                throw CException("[Group Dispatcher] " + title + " : Child component " + memberName + " of node " + name +
                                     " does not exist.",
                                 kSource, __LINE__);
            entry.second.push_back(member);
        }
        ids.push_back(parameter.id);
        entries.push_back(std::move(entry));
    }
    return std::make_unique<GroupDispatcher>(title, context.mGenerator, ids, std::move(entries));
}

int GroupDispatcher::GroupOf(std::uint32_t id) const
{
    return GetParameterController(id).GetItemIndex();
}

void GroupDispatcher::ApplyLook(SmartComponent& member, int group) const
{
    auto& border = member.GetMainDrawable().GetBorder();
    const bool grouped = group >= 1 && group <= kGroups;
    const juce::Colour colour(grouped ? kGroupColours[static_cast<std::size_t>(group)]
                                      : (mEditMode ? kEditColour : kUngroupedColour));
    const float dash = grouped ? kGroupedDash : kUngroupedDash;
    if (!border.HasOwnColour() || border.GetColour() != colour)
        border.SetColour(colour);
    if (border.GetDashLength() != dash)
        border.SetDashLength(dash);
    member.repaint();
}

void GroupDispatcher::RefreshMembers()
{
    for (const Entry& entry : mEntries) {
        const int group = GroupOf(entry.first);
        for (SmartComponent* member : entry.second) {
            member->setEnabled(mEditMode);
            member->setInterceptsMouseClicks(mEditMode, !mEditMode);
            if (IsGroup(group))
                ApplyLook(*member, group);
        }
    }
}

void GroupDispatcher::OnParamChanged(std::uint32_t id)
{
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].first != id)
            continue;
        const int group = GroupOf(id);
        // A step above the groups has no colour and no counter: it is ignored.
        if (!IsGroup(group))
            return;
        for (SmartComponent* member : mEntries[i].second)
            ApplyLook(*member, group);
        mGroupChanged(static_cast<int>(i), group);
        RefreshEmptyness();
        return;
    }
}

void GroupDispatcher::RefreshEmptyness()
{
    mCounters.fill(0);
    for (const Entry& entry : mEntries) {
        const int group = GroupOf(entry.first);
        // A step above the groups has no counter: it is ignored.
        if (IsGroup(group))
            ++mCounters[static_cast<std::size_t>(group)];
    }
    for (int group = 1; group <= kGroups; ++group) {
        if (mCounters[static_cast<std::size_t>(group)] > 0)
            mGroupIsNonEmpty(group);
        else
            mGroupIsEmpty(group);
    }
}

void GroupDispatcher::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr)
        return;
    const std::string name = component->GetComponentName();
    for (const Entry& entry : mEntries) {
        for (SmartComponent* member : entry.second) {
            if (member->GetComponentName() != name)
                continue;
            auto& controller = GetParameterController(entry.first);
            const int step = controller.GetItemIndex();
            const float target =
                step == mCurrentGroup ? 0.0F : ActionLogic::ItemValue(mCurrentGroup, controller.GetItemCount());
            controller.SetValueFromGui(true, target);
            return;
        }
    }
}

void GroupDispatcher::ClearGroup(int group)
{
    for (const Entry& entry : mEntries)
        if (GroupOf(entry.first) == group)
            GetParameterController(entry.first).SetValueFromGui(true, 0.0F);
    if (IsGroup(group))
        mCounters[static_cast<std::size_t>(group)] = 0;
    mGroupIsEmpty(group);
    mSelectGroup(0);
}

void GroupDispatcher::onSmartComponentDestroyed(SmartComponent* component)
{
    for (Entry& entry : mEntries)
        std::erase(entry.second, component);
}

} // namespace Quorvel::JuceQuorvelLib
