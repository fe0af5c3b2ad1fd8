#include "jucequorvellib/src/actions/ViewLinked.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/Preset/IPresetManager.h"
#include "jucequorvellib/src/Preset/IUndoSystem.h"
#include "jucequorvellib/src/actions/GeneratorUndo.h"
#include "jucequorvellib/src/actions/core/PlainNumbers.h"

#include <algorithm>
#include <stdexcept>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {
constexpr const char* kSource = "jucequorvellib/src/actions/ViewLinked";
}

ViewLinked::ViewLinked(const std::string& title, IPresetManager* presetManager,
                       DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids,
                       SynchronousMode mode)
    : ISmartComponentListener(title), IViewControlled(generator, ids), mLinkedIds(ids), mPresetManager(presetManager),
      mGenerator(generator), mMode(mode)
{
    RegisterSignal("IsLinkedAlready", e_void_int, &mIsLinkedAlready);
    RegisterSlot<void(int, int)>("CheckLink", e_void_int_int, [this](int index, int value) {
        if (mConditionUsed && index == mConditionIndex)
            mConditionActive = value != 0;
    });
    RegisterSlot<void(int, int)>("Parameter_NotifyIdx", e_void_int_int,
                                 [this](int index, int on) { SetParamDisplayed(index, on > 0 ? 1 : 0); });
    RegisterSlot<void(int)>("ToggleLinkedViewActive", e_void_int, [this](int on) { SetLinkActive(on); });
    for (std::size_t i = 0; i < GetEntries().size(); ++i)
        SetParamDisplayed(static_cast<int>(i), 1);
    mStates.reserve(mLinkedIds.size());
    mWrites.reserve(mLinkedIds.size());
}

ViewLinked::SynchronousMode ViewLinked::GetSynchronousModeFromXml(const void* node)
{
    const auto* attribute = static_cast<const XmlNode*>(node)->first_attribute("mode");
    if (attribute == nullptr)
        return SynchronousMode::Notified;
    const auto value = XMLUtils::ValueOf(attribute);
    if (value == "notified")
        return SynchronousMode::Notified;
    if (value == "increasing")
        return SynchronousMode::Increasing;
    if (value == "discrete-increasing")
        return SynchronousMode::DiscreteIncreasing;
    throw CException("Unknown mode " + std::string(value) + " for ViewLinked", "GetSynchronousModeFromXml", __LINE__);
}

template <class Action>
std::unique_ptr<Action> ViewLinked::CreateVL(void* node, const std::string& title, IPresetManager* presetManager,
                                             DeclarativeUI::BuildContext& context, const std::vector<std::uint32_t>& ids)
{
    if (node == nullptr)
        throw std::runtime_error("Rapid xml node must not be null : " + std::string(kSource) + " " + std::to_string(__LINE__));
    auto* element = static_cast<XmlNode*>(node);
    const SynchronousMode mode = GetSynchronousModeFromXml(element);
    bool startUnlinked = false;
    if (const auto* start = element->first_attribute("start-as-unlinked"))
        startUnlinked = ResolveBoolAttribute(XMLUtils::ValueOf(start), XMLUtils::NameOf(element), "start-as-unlinked",
                                             context.mDoubleConstants);
    auto action = std::make_unique<Action>(title, presetManager, context.mGenerator, ids, mode);
    action->SetLinkActive(startUnlinked ? 0 : 1);
    if (const auto* affinity = element->first_attribute("link-affinity")) {
        const auto value = XMLUtils::ValueOf(affinity);
        if (value == "min")
            action->mAffinity = ActionLogic::LinkAffinity::Min;
        else if (value == "max")
            action->mAffinity = ActionLogic::LinkAffinity::Max;
        else if (value == "reset")
            action->mAffinity = ActionLogic::LinkAffinity::Reset;
        else
            throw CException("Unknown affinity " + std::string(value) + " for ViewLinked", "CreateVL", __LINE__);
    }
    if (mode == SynchronousMode::DiscreteIncreasing)
        for (const auto& entry : action->GetEntries())
            if (entry.controller == nullptr || !entry.controller->IsStepped())
                throw CException("Trying to use the discrete inscreasing mode with non discrete parameters", "CreateVL",
                                 __LINE__);
    if (const auto* reset = element->first_attribute("rst-on-unlink"))
        if (!ActionLogic::ParseResetPositions(XMLUtils::ValueOf(reset), ids.size(), action->mResetOnUnlink))
            throw CException("[ViewLinked] Resettable idx bigger than param list size.", "CreateVL", __LINE__);
    if (const auto* condition = element->first_attribute("ignore-updates-condition")) {
        const auto* index = element->first_attribute("idx");
        if (index == nullptr)
            throw CException("[ViewLinked] " + title + " have ignore-updates-condition attribute set to 1 but no idx is set. ",
                             kSource, __LINE__);
        action->mConditionUsed = ActionLogic::ReadIntegerPrefix(XMLUtils::ValueOf(condition)) == 1;
        action->mConditionIndex = ActionLogic::ReadIntegerPrefix(XMLUtils::ValueOf(index));
    }
    return action;
}

std::unique_ptr<ViewLinked> ViewLinked::Create(const void* node, const std::string& title, IPresetManager* presetManager,
                                               DeclarativeUI::BuildContext& context)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    if (element == nullptr)
        return CreateVL<ViewLinked>(nullptr, title, presetManager, context, {});
    const auto parameters = DeclarativeUI::ResolveParamAttribute(element, title, context, "param");
    return CreateVL<ViewLinked>(element, title, presetManager, context, parameters.ids);
}

float ViewLinked::ValueOf(std::uint32_t id) const
{
    return GetParameterController(id).GetNormalizedValue();
}

void ViewLinked::ResetToDefault(std::uint32_t id, bool notify)
{
    auto& controller = GetParameterController(id);
    controller.SetValueFromGui(notify, controller.GetDefaultValue());
}

void ViewLinked::OnParamChanged(std::uint32_t id)
{
    Propagate(id);
}

void ViewLinked::Propagate(std::uint32_t id)
{
    if (!mLinked || (mConditionUsed && mConditionActive) || mBusy ||
        (mPresetManager != nullptr && mPresetManager->IsControllerPresetLoading()))
        return;
    mBusy = true;
    const auto found = std::find_if(GetEntries().begin(), GetEntries().end(), [id](const auto& entry) { return entry.id == id; });
    const int changed = found == GetEntries().end() ? -1 : static_cast<int>(found - GetEntries().begin());
    if (changed < 0)
        CLog::Instance()->LogWithLocation("gui", CLog::kError, "IViewControlled", __LINE__, "GetParamIdxFromId",
                                          "Cannot find param id ", id, " on the parameter controller list (size:",
                                          GetEntries().size(), ")");
    CLog::Instance()->Log("gui", CLog::kInfo, "Update view for param ", id, ", (idx:", changed, ") on component ", mName);
    if (changed >= 0 && static_cast<std::size_t>(changed) < mLinkedIds.size()) {
        mStates.clear();
        for (std::size_t i = 0; i < mLinkedIds.size(); ++i) {
            const auto& entry = GetEntries()[i];
            if (entry.controller == nullptr) {
                mStates.push_back({0.0F, 0, 0, false});
                continue;
            }
            const auto& controller = *entry.controller;
            mStates.push_back({controller.GetNormalizedValue(), controller.GetItemIndex(), controller.GetItemCount(),
                               entry.displayed});
        }
        mWrites.clear();
        ActionLogic::PropagateLinkedChange(mMode, mStates, changed, mWrites);
        for (const auto& write : mWrites)
            if (auto* controller = GetEntries()[static_cast<std::size_t>(write.index)].controller.get())
                controller->SetValueFromGui(true, write.value);
    }
    mBusy = false;
}

void ViewLinked::SetLinkActive(int on)
{
    const bool linked = on > 0;
    if (linked == mLinked)
        return;
    mLinked = linked;
    if (!linked)
        // Flags past the linked ids (the control parameter's place) designate nothing.
        for (std::size_t i = 0; i < mResetOnUnlink.size() && i < mLinkedIds.size(); ++i)
            if (mResetOnUnlink[i] != 0)
                ResetToDefault(mLinkedIds[i], false);
    if (mAffinity == ActionLogic::LinkAffinity::Reset) {
        // Each reset reports back at once; propagated, every parameter would end on the last default.
        mBusy = true;
        for (std::uint32_t id : mLinkedIds)
            ResetToDefault(id, true);
        mBusy = false;
    } else {
        std::vector<float> values;
        values.reserve(mLinkedIds.size());
        for (std::uint32_t id : mLinkedIds)
            values.push_back(ValueOf(id));
        for (int index : ActionLogic::AffinityOrder(mAffinity, values))
            ViewLinked::OnParamChanged(mLinkedIds[static_cast<std::size_t>(index)]);
    }
    if (mConditionUsed)
        mIsLinkedAlready(mConditionIndex);
}

std::unique_ptr<ViewLinkedControlled> ViewLinkedControlled::Create(const void* node, const std::string& title,
                                                                   IPresetManager* presetManager,
                                                                   DeclarativeUI::BuildContext& context)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    if (element == nullptr)
        return CreateVL<ViewLinkedControlled>(nullptr, title, presetManager, context, {});
    auto parameters = DeclarativeUI::ResolveParamAttribute(element, title, context, "param");
    const std::uint32_t control = parameters.id;
    std::vector<std::uint32_t> ids = parameters.ids;
    if (control == DeclarativeUI::kNoParamId || (!ids.empty() && ids.front() == control))
        throw std::runtime_error("ViewLinkedControlled requires a paramId");
    ids.push_back(control);
    auto action = CreateVL<ViewLinkedControlled>(element, title, presetManager, context, ids);
    action->mControlId = control;
    std::erase(action->LinkedIds(), control);
    return action;
}

void ViewLinkedControlled::OnParamChanged(std::uint32_t id)
{
    if (IsBusy())
        return;
    if (id != mControlId) {
        ViewLinked::OnParamChanged(id);
        return;
    }
    if (IUndoSystem* undo = UndoSystemOf(GetGenerator()))
        undo->SetReverseUndoOrder(false);
    SetLinkActive(GetParameterController(mControlId).GetNormalizedValue() > 0.0F ? 1 : 0);
}

} // namespace Quorvel::JuceQuorvelLib
