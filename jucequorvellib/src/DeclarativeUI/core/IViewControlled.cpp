#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

constexpr const char* kFile = "IViewControlled";

std::string FixedSix(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// What `get` reads of every displayed entry that has a controller, in entry order.
template <class Get>
auto CollectDisplayed(const std::vector<ParameterControllerEntry>& entries, Get get)
{
    std::vector<decltype(get(std::declval<const IParameterController&>()))> values;
    for (const ParameterControllerEntry& entry : entries)
        if (entry.displayed && entry.controller != nullptr)
            values.push_back(get(*entry.controller));
    return values;
}

} // namespace

IViewControlled::IViewControlled(IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids,
                                 IControlledComponent* component)
    : mGenerator(generator), mComponent(component), mAlive(std::make_shared<IViewControlled*>(this))
{
    if (!ids.empty())
        Init(ids);
    if (mComponent != nullptr)
        mComponent->SetRegistrationListener(this);
}

IViewControlled::~IViewControlled()
{
    if (mComponent != nullptr)
        mComponent->SetRegistrationListener(nullptr);
}

std::string IViewControlled::ComponentName() const
{
    return mComponent != nullptr ? mComponent->GetComponentName() : std::string();
}

void IViewControlled::LogMissingIndex(int index) const
{
    CLog::Instance()->LogWithLocation("gui", CLog::kError, kFile, __LINE__, "GetParamIdFromIdx", "Cannot find index ",
                                      index, " on the parameter controller list (size:", mEntries.size(), ")");
}

void IViewControlled::UpdateHasController()
{
    mHasController = std::any_of(mEntries.begin(), mEntries.end(),
                                 [](const ParamEntry& entry) { return entry.controller != nullptr; });
}

void IViewControlled::Init(const std::vector<std::uint32_t>& ids)
{
    if (mGenerator == nullptr)
        throw CException("Init failed, ParameterController Generator is null for component " + ComponentName(), kFile,
                         __LINE__);
    if (ids.empty())
        throw CException("Init failed, no param id defined for component" + ComponentName(), kFile, __LINE__);
    bool first = true;
    SmartComponent* widget = mComponent != nullptr ? mComponent->GetSmartComponent() : nullptr;
    for (const std::uint32_t id : ids) {
        ParamEntry& entry = mEntries.emplace_back();
        if (id == kNoParamId)
            continue;
        entry.id = id;
        entry.displayed = first;
        first = false;
        entry.controller = mGenerator->CreateParameterController(id, widget, this);
    }
    UpdateHasController();
}

void IViewControlled::InitFromAttributes(const BindingAttributes& attributes, bool rebind)
{
    if (rebind && !attributes.ids.empty()) {
        const std::optional<std::uint32_t> previous =
            mEntries.empty() ? std::nullopt : std::optional<std::uint32_t>(mEntries.front().id);
        if (mGenerator != nullptr)
            for (ParamEntry& entry : mEntries)
                mGenerator->UpdateParameterController(entry.controller.get(), kNoParamId);
        mEntries.clear();
        mHasController = false;
        Init(attributes.ids);
        int index = 0;
        if (previous) {
            const auto found = std::find_if(mEntries.begin(), mEntries.end(),
                                            [&](const ParamEntry& entry) { return entry.id == *previous; });
            if (found != mEntries.end()) {
                index = static_cast<int>(found - mEntries.begin());
            } else {
                CLog::Instance()->LogWithLocation("gui", CLog::kError, kFile, __LINE__, "GetParamIdxFromId",
                                                  "Cannot find param id ", *previous,
                                                  " on the parameter controller list (size:", mEntries.size(), ")");
            }
        }
        for (ParamEntry& entry : mEntries)
            entry.displayed = false;
        SetParamDisplayed(index, 1);
        mCurrentEntry = index;
        OnParamChanged(mEntries[static_cast<std::size_t>(index)].id);
    }

    // An unresolved macro parameter binds nothing.
    if (attributes.macroParamId && *attributes.macroParamId != kNoParamId && mGenerator != nullptr)
        mMacroController = mGenerator->CreateParameterController(
            *attributes.macroParamId, mComponent != nullptr ? mComponent->GetSmartComponent() : nullptr, this);
    if (attributes.tooltipName)
        mTooltipName = *attributes.tooltipName;
    mTooltipColour = attributes.tooltipColour.value_or(kDefaultTooltipColour);
}

void IViewControlled::SetTooltipModes(int popupMode, bool description)
{
    if (popupMode != 2)
        mTooltipPopup = popupMode == 1;
    mTooltipDescription = description;
}

const IViewControlled::ParamEntry* IViewControlled::FindEntry(std::uint32_t id) const
{
    if (mEntries.empty())
        return nullptr;
    if (id == kNoParamId)
        return &mEntries.front();
    const auto found =
        std::find_if(mEntries.begin(), mEntries.end(), [&](const ParamEntry& entry) { return entry.id == id; });
    return found == mEntries.end() ? nullptr : &*found;
}

IParameterController& IViewControlled::GetParameterController(std::uint32_t id) const
{
    if (mCurrentEntry != -1)
        id = GetParamIdFromIdx(mCurrentEntry);
    const ParamEntry* entry = FindEntry(id);
    if (entry == nullptr || entry->controller == nullptr)
        throw CException("An IViewControlled does not have its IParameterController param_id " + std::to_string(id),
                         kFile, __LINE__);
    return *entry->controller;
}

IParameterController& IViewControlled::GetParameterControllerByIndex(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mEntries.size())
        throw CException("IViewControlled: out of range ParameterController index " + std::to_string(index), kFile,
                         __LINE__);
    const ParamEntry& entry = mEntries[static_cast<std::size_t>(index)];
    if (entry.controller == nullptr)
        throw CException("IViewControlled: does not have a IParameterController at index " + std::to_string(index),
                         kFile, __LINE__);
    return *entry.controller;
}

std::uint32_t IViewControlled::GetParamIdFromIdx(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mEntries.size()) {
        LogMissingIndex(index);
        return kNoParamId;
    }
    return mEntries[static_cast<std::size_t>(index)].id;
}

MidiAssignable& IViewControlled::GetMidiAssignable(std::uint32_t id)
{
    if (mEntries.empty())
        throw CException("Calling GetMidiAssignable on IViewControlled \"" + ComponentName() + "\" with no parameters.",
                         kFile, __LINE__);
    const auto found =
        std::find_if(mEntries.begin(), mEntries.end(), [&](const ParamEntry& entry) { return entry.id == id; });
    return (found == mEntries.end() ? mEntries.front() : *found).midiAssignable;
}

// --- Forwards -----------------------------------------------------------------------------------

int IViewControlled::GetParamPlugInsBinding(std::uint32_t id) const
{
    return GetParameterController(id).GetPlugInsBinding();
}

std::string IViewControlled::GetParamName(std::uint32_t id) const
{
    return GetParameterController(id).GetParamName();
}

std::string IViewControlled::GetParamDisplayName(std::uint32_t id) const
{
    return GetParameterController(id).GetDisplayName();
}

std::string IViewControlled::GetParamValueText(std::uint32_t id) const
{
    return GetParameterController(id).GetValueText();
}

std::string IViewControlled::GetParamDescription(std::uint32_t id) const
{
    return GetParameterController(id).GetDescription();
}

std::vector<std::string> IViewControlled::GetParamItemList(std::uint32_t id) const
{
    return GetParameterController(id).GetItems();
}

std::string IViewControlled::GetParamValueString(std::uint32_t id) const
{
    return FixedSix(GetParameterController(id).GetNormalizedValue());
}

float IViewControlled::GetParamDefaultValue(std::uint32_t id) const
{
    return GetParameterController(id).GetDefaultValue();
}

bool IViewControlled::GetParamFlag(std::uint32_t id) const
{
    return GetParameterController(id).GetDescriptorFlag();
}

int IViewControlled::GetParamItemCount(std::uint32_t id) const
{
    return GetParameterController(id).GetItemCount();
}

std::vector<std::string> IViewControlled::GetDisplayedParamNames() const
{
    return CollectDisplayed(mEntries, [](const IParameterController& c) { return c.GetParamName(); });
}

std::vector<std::string> IViewControlled::GetDisplayedParamValueTexts() const
{
    return CollectDisplayed(mEntries, [](const IParameterController& c) { return c.GetValueText(); });
}

std::vector<float> IViewControlled::GetDisplayedParamValues() const
{
    return CollectDisplayed(mEntries, [](const IParameterController& c) { return c.GetNormalizedValue(); });
}

std::string IViewControlled::GetTooltipName(std::uint32_t id) const
{
    return mTooltipName.empty() ? GetParamDisplayName(id) : mTooltipName;
}

void IViewControlled::CollectParamInfo(std::vector<ParamTooltipInfo>& list) const
{
    list.clear();
    const IParameterController& controller = GetParameterController(kNoParamId);
    list.push_back({static_cast<int>(controller.GetParameterId()), GetTooltipName(kNoParamId),
                    GetParamValueText(GetTooltipParamId()), mTooltipColour, 0,
                    FixedSix(controller.GetNormalizedValue()), GetParamName(kNoParamId)});
}

void IViewControlled::CollectParamDescription(std::vector<ParamTooltipInfo>& list) const
{
    list.clear();
    list.push_back({static_cast<int>(GetTooltipParamId()), GetTooltipName(kNoParamId),
                    GetParamDescription(GetTooltipParamId()), kDefaultTooltipColour, 0, {}, {}});
}

// --- Edits --------------------------------------------------------------------------------------

void IViewControlled::SetDisplayedParamsValue(bool notify, float value)
{
    for (ParamEntry& entry : mEntries)
        if (entry.displayed && entry.controller != nullptr)
            entry.controller->SetValueFromGui(notify, value);
}

void IViewControlled::SetDisplayedParamsData(std::span<const std::uint8_t> bytes, bool notify)
{
    for (ParamEntry& entry : mEntries)
        if (entry.displayed && entry.controller != nullptr)
            entry.controller->SetDataFromGui(bytes, notify);
}

void IViewControlled::SetParamNormalizedValue(std::uint32_t id, bool notify, float value)
{
    GetParameterController(id).SetValueFromGui(notify, value);
}

void IViewControlled::SetParamData(std::uint32_t id, std::span<const std::uint8_t> bytes, bool notify)
{
    GetParameterController(id).SetDataFromGui(bytes, notify);
}

void IViewControlled::SetParamDataFromString(std::uint32_t id, std::string_view text, bool notify)
{
    IParameterController& controller = GetParameterController(id);
    std::vector<std::uint8_t> buffer(controller.GetDataSize(), 0);
    std::copy_n(text.begin(), std::min(text.size(), buffer.size()), buffer.begin());
    controller.SetDataFromGui(buffer, notify);
}

void IViewControlled::SetParamStepValue(std::uint32_t id, int step, bool notify)
{
    const int count = GetParameterController(id).GetItemCount();
    float value = 0.0f;
    if (count != 1)
        value = static_cast<float>(step) / static_cast<float>(count - 1);
    // Without items (count 0) the quotient is -step; a normalized value never leaves [0, 1].
    SetParamNormalizedValue(id, notify, std::clamp(value, 0.0f, 1.0f));
}

void IViewControlled::ResetAllParams(bool notify)
{
    for (ParamEntry& entry : mEntries)
        if (entry.controller != nullptr)
            entry.controller->SetValueFromGui(notify, entry.controller->GetDefaultValue());
}

// --- Displayed entries and ids ------------------------------------------------------------------

void IViewControlled::SwitchParam(int index)
{
    for (ParamEntry& entry : mEntries)
        entry.displayed = false;
    SetParamDisplayed(index, 1);
    const int count = static_cast<int>(mEntries.size());
    mCurrentEntry = std::clamp(index, 0, count);
    if (mCurrentEntry < count) {
        OnParamChanged(mEntries[static_cast<std::size_t>(mCurrentEntry)].id);
    } else {
        LogMissingIndex(mCurrentEntry);
        OnParamChanged(kNoParamId);
    }
}

void IViewControlled::SetParamDisplayed(int index, int on)
{
    if (index >= 0 && static_cast<std::size_t>(index) < mEntries.size())
        mEntries[static_cast<std::size_t>(index)].displayed = on > 0;
    if (mCurrentEntry == -1)
        return;
    const auto shown =
        std::find_if(mEntries.begin(), mEntries.end(), [](const ParamEntry& entry) { return entry.displayed; });
    if (shown == mEntries.end())
        return;
    const std::uint32_t id = shown->id;
    const auto first =
        std::find_if(mEntries.begin(), mEntries.end(), [&](const ParamEntry& entry) { return entry.id == id; });
    mCurrentEntry = static_cast<int>(first - mEntries.begin());
    OnParamChanged(id);
}

void IViewControlled::BindController(ParamEntry& entry)
{
    if (entry.id == kNoParamId) {
        entry.controller.reset();
        return;
    }
    if (mGenerator == nullptr) {
        // Nothing can move the controller: dropping it keeps edits off the old parameter.
        CLog::Instance()->LogWithLocation("gui", CLog::kError, kFile, __LINE__, "SetParamIdAt",
                                          "No ParameterController Generator to bind param id ", entry.id,
                                          " for component ", ComponentName());
        entry.controller.reset();
        return;
    }
    if (entry.controller != nullptr)
        mGenerator->UpdateParameterController(entry.controller.get(), entry.id);
    else
        entry.controller = mGenerator->CreateParameterController(
            entry.id, mComponent != nullptr ? mComponent->GetSmartComponent() : nullptr, this);
    entry.midiAssignable.Attach(entry.controller.get());
}

void IViewControlled::SetParamIdAt(int index, std::uint32_t id, bool notify)
{
    if (index >= 0 && static_cast<std::size_t>(index) < mEntries.size()) {
        ParamEntry& entry = mEntries[static_cast<std::size_t>(index)];
        entry.id = id;
        BindController(entry);
        UpdateHasController();
    }
    if (notify) {
        OnParamIdChanged(index, id);
        OnParamChanged(id);
    }
}

void IViewControlled::OffsetParamIds(int delta)
{
    OffsetParamIdsBy([delta](int) { return delta; });
}

void IViewControlled::OffsetParamIdsBy(const std::function<int(int)>& deltaOfIndex)
{
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        ParamEntry& entry = mEntries[i];
        if (entry.id == kNoParamId)
            continue;
        entry.id += static_cast<std::uint32_t>(deltaOfIndex(static_cast<int>(i)));
        BindController(entry);
    }
    UpdateHasController();
    RefreshParamControllers();
}

void IViewControlled::RefreshParamControllers()
{
    std::vector<std::uint32_t> ids;
    ids.reserve(mEntries.size());
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].id != kNoParamId)
            OnParamIdChanged(static_cast<int>(i), mEntries[i].id);
        ids.push_back(mEntries[i].id);
    }
    std::sort(ids.begin(), ids.end());
    for (const std::uint32_t id : ids)
        if (id != kNoParamId)
            OnParamChanged(id);
}

void IViewControlled::CheckDiscrete(std::uint32_t id) const
{
    const IParameterController& controller = GetParameterController(id);
    if (controller.GetItemCount() != 0)
        return;
    const std::string component = mComponent != nullptr ? mComponent->GetComponentName() : "None";
    throw CException("IViewControlled - The parameter " + controller.GetParamName() + "(attached to " + component +
                         ") should be discrete but isn't, maybe you forgot to assign an item list for this parameter.",
                     kFile, __LINE__);
}

void IViewControlled::CheckDiscreteCount(std::uint32_t id, int expected) const
{
    CheckDiscrete(id);
    const IParameterController& controller = GetParameterController(id);
    if (controller.GetItemCount() == expected)
        return;
    const std::string component = mComponent != nullptr ? mComponent->GetComponentName() : "None";
    throw CException("IViewControlled - The parameter " + controller.GetParamName() + "(attached to " + component +
                         ") have " + std::to_string(controller.GetItemCount()) +
                         " discrete values but this not match to the component nb values (" +
                         std::to_string(expected) + ")",
                     kFile, __LINE__);
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
