#include "wrapperlib/src/GUI/DovivGuiParamController.h"

#include "basictools/CLog.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "wrapperlib/src/GUI/AssignmentHighlight.h"
#include "wrapperlib/src/GUI/ParamValueText.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

namespace Quorvel::WrapperLib {

namespace {

constexpr std::uint64_t kMidiAssignmentRecordSize = 24;
constexpr std::uint64_t kMacroAssignmentRecordSize = 8;

// A float parameter value read as an id: -1 at or below -1.
std::int64_t AsId(float value)
{
    return value <= -1.0f ? -1 : static_cast<std::int64_t>(value);
}

std::int32_t ReadInt32(const ParamValue& value, std::size_t offset)
{
    std::int32_t field = 0;
    std::memcpy(&field, value.GetData() + offset, sizeof field);
    return field;
}

} // namespace

DovivGuiParamController::DovivGuiParamController(IParamManager* manager, std::uint32_t paramId, Widget* widget,
                                                 IViewControlled* listener, const ParamDescriptor* descriptor,
                                                 IParamMappingQueries* mappingManager, AssignmentHighlight* highlight)
    : GuiParamController(manager, paramId, -1)
    , mWidget(widget)
    , mControlledId(paramId)
    , mHighlight(highlight)
    , mListener(listener)
    , mDescriptor(descriptor)
    , mMappingManager(mappingManager)
{
    mOwnSource = mParamManager->RegisterController(paramId, this, widget);
    AddReservedListeners();
}

DovivGuiParamController::~DovivGuiParamController()
{
    RemoveReservedListeners();
    mParamManager->UnregisterController(this, mParamId);
    // The registration is gone: the base must not remove it a second time.
    mParamManager = nullptr;
}

void DovivGuiParamController::Rebind(std::uint32_t newId, const ParamDescriptor* descriptor)
{
    mControlledId = newId;
    RemoveReservedListeners();
    mDescriptor = descriptor;
    if (newId != mParamId) {
        mParamManager->ChangeRegisteredController(this, mParamId, newId);
        mParamId = newId;
    }
    AddReservedListeners();
}

int DovivGuiParamController::Slot() const
{
    return static_cast<int>(GetSlotFromParamId(mParamId));
}

bool DovivGuiParamController::IsMapped() const
{
    return mDescriptor != nullptr && (mDescriptor->mMappingRoles & ParamMappingRoles::kMapAssignable) != 0;
}

bool DovivGuiParamController::ListensToLearn() const
{
    return IsMidiLearnable() || IsMappableToMacro() || IsMapped();
}

bool DovivGuiParamController::ListensToMapping() const
{
    return IsMapped() || IsMappableToMacro();
}

std::vector<std::pair<bool, int>> DovivGuiParamController::ReservedListenings() const
{
    // (internal table, kind) of every reserved parameter whose changes this widget shows.
    std::vector<std::pair<bool, int>> kinds;
    if (ListensToLearn())
        kinds.emplace_back(true, ReservedInternalKind::kCurrentParamIdSelectedForMidiCCAssignment);
    if (IsMidiLearnable()) {
        kinds.emplace_back(true, ReservedInternalKind::kParamIdMidiAssignmentChanged);
        kinds.emplace_back(true, ReservedInternalKind::kMidiAssign);
    }
    if (ListensToMapping()) {
        kinds.emplace_back(false, ReservedKind::kMapAssignModeOn);
        kinds.emplace_back(false, ReservedKind::kCurrentMapAssignTargetParamId);
        kinds.emplace_back(false, ReservedKind::kMacroAssignedParamIdChanged);
    }
    if (IsTransferable())
        kinds.emplace_back(false, ReservedKind::kParamTransferAssignModeOn);
    return kinds;
}

void DovivGuiParamController::AddReservedListeners()
{
    for (const auto& [internal, kind] : ReservedListenings()) {
        if (internal)
            mParamManager->AddReservedInternalParamListener(kind, Slot(), this);
        else
            mParamManager->AddReservedParamListener(kind, Slot(), this);
    }
}

void DovivGuiParamController::RemoveReservedListeners()
{
    for (const auto& [internal, kind] : ReservedListenings()) {
        if (internal)
            mParamManager->RemoveReservedInternalParamListener(kind, Slot(), this);
        else
            mParamManager->RemoveReservedParamListener(kind, Slot(), this);
    }
}

std::optional<std::uint32_t> DovivGuiParamController::Internal(int kind) const
{
    return mParamManager->GetReservedInternalParamId(kind, Slot());
}

std::optional<std::uint32_t> DovivGuiParamController::Reserved(int kind) const
{
    return mParamManager->GetReservedParamId(kind, Slot());
}

float DovivGuiParamController::GetNormalizedValue() const
{
    const BaseParameter* parameter = mParamManager->GetParamInterface(mParamId);
    return parameter == nullptr ? 0.0f : parameter->GetValue().GetFloat();
}

std::span<const std::uint8_t> DovivGuiParamController::GetDataValue() const
{
    const BaseParameter* parameter = mParamManager->GetParamInterface(mParamId);
    if (parameter == nullptr)
        return {};
    const ParamValue& value = parameter->GetValue();
    return {value.GetData(), static_cast<std::size_t>(value.GetSize())};
}

bool DovivGuiParamController::IsData() const
{
    const BaseParameter* parameter = mParamManager->GetParamInterface(mParamId);
    return parameter != nullptr && !parameter->GetValue().IsFloat();
}

std::string DovivGuiParamController::GetValueAsText() const
{
    const auto bytes = GetDataValue();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool DovivGuiParamController::HasDisplayName() const
{
    return mDescriptor != nullptr && !mDescriptor->mDisplayName.empty();
}

bool DovivGuiParamController::IsStepped() const
{
    return mDescriptor != nullptr && mDescriptor->mIsList;
}

int DovivGuiParamController::GetItemCount() const
{
    return mDescriptor == nullptr ? 0 : static_cast<int>(mDescriptor->GetItemCount());
}

int DovivGuiParamController::GetItemIndex() const
{
    return WrapperLib::GetItemIndex(GetItemCount(), GetNormalizedValue());
}

float DovivGuiParamController::GetPlainValue() const
{
    if (mDescriptor == nullptr)
        return GetNormalizedValue();
    return WrapperLib::GetPlainValue(*mDescriptor, GetNormalizedValue());
}

float DovivGuiParamController::GetDefaultValue() const
{
    const BaseParameter* parameter = mParamManager->GetParamInterface(mParamId);
    return parameter == nullptr ? 0.0f : parameter->GetDefaultValue();
}

std::string DovivGuiParamController::GetDisplayName() const
{
    return mDescriptor == nullptr ? std::string() : mDescriptor->mDisplayName;
}

std::string DovivGuiParamController::GetParamName() const
{
    const BaseParameter* parameter = mParamManager->GetParamInterface(mParamId);
    return parameter == nullptr ? std::string() : parameter->GetName();
}

std::string DovivGuiParamController::GetIdText() const
{
    return mDescriptor == nullptr ? std::string() : mDescriptor->mName;
}

std::string DovivGuiParamController::GetValueText() const
{
    if (mDescriptor == nullptr)
        return {};
    std::function<std::string()> plainText;
    if (mListener != nullptr)
        plainText = [this] {
            std::ostringstream text;
            text << GetPlainValue();
            return text.str();
        };
    return FormatValueText(*mDescriptor, GetNormalizedValue(), plainText);
}

std::string DovivGuiParamController::GetUnit() const
{
    return mDescriptor == nullptr ? std::string() : mDescriptor->mUnit;
}

std::vector<std::string> DovivGuiParamController::GetItems() const
{
    if (mDescriptor == nullptr || mDescriptor->mItemList == nullptr)
        return {};
    return mDescriptor->mItemList->mItems;
}

bool DovivGuiParamController::IsMidiLearnable() const
{
    return mDescriptor != nullptr && mDescriptor->HasFlag(ParamFlags::kMidiAssignable);
}

bool DovivGuiParamController::IsMappableToMacro() const
{
    // Only float parameters can follow a macro.
    return mDescriptor != nullptr && (mDescriptor->mMappingRoles & ParamMappingRoles::kMappable) != 0 &&
           mDescriptor->mDefaultValue.GetKind() < 2;
}

bool DovivGuiParamController::IsResetable() const
{
    return mDescriptor != nullptr && mDescriptor->mResetable;
}

bool DovivGuiParamController::IsNotMeterValue() const
{
    return mDescriptor == nullptr || (mDescriptor->mHostFlags & HostParamFlags::kMeter) == 0;
}

bool DovivGuiParamController::IsBypass() const
{
    return mDescriptor != nullptr && (mDescriptor->mHostFlags & HostParamFlags::kBypass) != 0;
}

bool DovivGuiParamController::IsTransferable() const
{
    return mDescriptor != nullptr && mDescriptor->HasFlag(ParamFlags::kParamTransferTarget);
}

bool DovivGuiParamController::BeginGesture()
{
    mParamManager->BeginEdit(mOwnSource, mParamId);
    mParamManager->NotifyViewEditBegin(mParamId, mWidget);
    return true;
}

bool DovivGuiParamController::EndGesture()
{
    mParamManager->EndEdit(mOwnSource, mParamId);
    mParamManager->NotifyViewEditEnd(mParamId, mWidget);
    return true;
}

void DovivGuiParamController::ApplyValue(const ParamValue& value, bool notify)
{
    mParamManager->SetParamValue(mOwnSource, mParamId, value);
    if (!notify)
        return;
    mParamManager->NotifyViewEditValue(mParamId, mWidget);
    if (mListener != nullptr)
        mListener->OnParamChanged(mParamId);
}

void DovivGuiParamController::SetValueFromGui(bool notify, float value)
{
    if (CLog::Instance()->IsEnabled("gui", CLog::kInfo))
        CLog::Instance()->Log("gui", CLog::kInfo, "Gui change to ", value, " - update value for parameter ",
                              GetDisplayName(), " id:", mParamId);
    ApplyValue(ParamValue(value), notify);
}

void DovivGuiParamController::SetDataFromGui(std::span<const std::uint8_t> bytes, bool notify)
{
    ApplyValue(ParamValue(bytes.data(), bytes.size()), notify);
}

bool DovivGuiParamController::SelectForAssignment(bool firstFlag, bool secondFlag)
{
    const IViewControlled::ParamEntry* current = mListener != nullptr ? mListener->GetCurrentEntry() : nullptr;
    bool mapModeOff = true;
    if (const auto modeId = Reserved(ReservedKind::kMapAssignModeOn)) {
        const BaseParameter* mode = mParamManager->GetParamInterface(*modeId);
        if (mode != nullptr && mode->GetValue().IsFloat()) {
            const bool on = mode->GetValue().GetFloat() > 0.0f;
            if (current != nullptr && on)
                return false;
            mapModeOff = !on;
        }
    }
    std::int64_t id = mParamId;
    if (current != nullptr)
        id = current->id;
    else if (mListener != nullptr && !mListener->GetEntries().empty())
        id = -1;
    mParamManager->SetLastSelectedParameterId(id, firstFlag, secondFlag, mWidget);
    if (mParamManager->IsMidiLearnActive()) {
        const auto midiAssign = Internal(ReservedInternalKind::kMidiAssign);
        return !midiAssign || *midiAssign != mParamId;
    }
    return IsMappableToMacro() && mapModeOff;
}

bool DovivGuiParamController::IsSelectedForMidiAssignment() const
{
    if (!mParamManager->IsMidiLearnActive())
        return false;
    const auto selectedId = Internal(ReservedInternalKind::kCurrentParamIdSelectedForMidiCCAssignment);
    if (!selectedId)
        return false;
    const BaseParameter* selected = mParamManager->GetParamInterface(*selectedId);
    return selected != nullptr && AsId(selected->GetValue().GetFloat()) == static_cast<std::int64_t>(mParamId);
}

bool DovivGuiParamController::IsBusy() const
{
    return mParamManager->IsBusy();
}

void DovivGuiParamController::DispatchReserved(std::uint32_t id, const ParamValue& value)
{
    AssignmentHighlight& highlight = *mHighlight;
    bool mapped = false;
    std::uint32_t macroId = kNoParamId;
    if (IsMapped() && mMappingManager != nullptr)
        mapped = mMappingManager->FindMappingParamId(mParamId, macroId);
    const IViewControlled::ParamEntry* current = mListener != nullptr ? mListener->GetCurrentEntry() : nullptr;

    if (id == Internal(ReservedInternalKind::kMidiAssign)) {
        highlight.mLearnMode = value.IsFloat() && value.GetFloat() > 0.0f;
        highlight.Repaint();
    } else if (id == Internal(ReservedInternalKind::kCurrentParamIdSelectedForMidiCCAssignment)) {
        const std::int64_t selected = AsId(value.GetFloat());
        bool mapModeOn = false;
        if (const auto modeId = Reserved(ReservedKind::kMapAssignModeOn))
            if (const BaseParameter* mode = mParamManager->GetParamInterface(*modeId))
                mapModeOn = mode->GetValue().IsFloat() && mode->GetValue().GetFloat() > 0.0f;
        if (mapModeOn) {
            bool isCurrent = true;
            if (mMappingManager != nullptr && mMappingManager->IsInMappingSet(mParamId))
                isCurrent = mMappingManager->GetCurrentParamId() == mParamId;
            highlight.mSelectedForAssignment = mapped && selected == static_cast<std::int64_t>(macroId) && isCurrent;
        } else {
            highlight.mSelectedForAssignment = selected == static_cast<std::int64_t>(mParamId);
        }
        highlight.Repaint();
    } else if (id == Internal(ReservedInternalKind::kParamIdMidiAssignmentChanged)) {
        if (value.GetSize() != kMidiAssignmentRecordSize) {
            CLog::Instance()->Log("gui", CLog::kError, "ParamIdMidiAssignmentChanged data value size is wrong for param :",
                                  mParamId, ", is ", value.GetSize(), " should be :", kMidiAssignmentRecordSize);
            return;
        }
        const std::int32_t assigned = ReadInt32(value, 0);
        const auto assignedId = static_cast<std::uint32_t>(assigned);
        const bool concernsThis = assigned == -1 || assignedId == mParamId ||
                                  (current != nullptr && current->id == assignedId) ||
                                  (mapped && assignedId == macroId);
        if (!concernsThis)
            return;
        // The double sits at byte 4 of the record: unaligned, so it is copied out, never cast.
        double assignmentValue = 0.0;
        std::memcpy(&assignmentValue, value.GetData() + 4, sizeof assignmentValue);
        highlight.mAssignmentValue = assignmentValue;
        highlight.Repaint();
        if (mListener != nullptr)
            mListener->OnParamValueChanged(mParamId, -1.0f);
    } else if (id == Reserved(ReservedKind::kMacroAssignedParamIdChanged)) {
        if (value.GetSize() != kMacroAssignmentRecordSize) {
            CLog::Instance()->Log("gui", CLog::kError, "MacroAssignedParamIdChanged data value size is wrong for param :",
                                  mParamId, ", is ", value.GetSize(), " should be :", kMacroAssignmentRecordSize);
            return;
        }
        const std::int32_t assigned = ReadInt32(value, 0);
        if (static_cast<std::uint32_t>(assigned) == mParamId)
            highlight.mMacroAssigned = ReadInt32(value, 4) != 0;
        else if (assigned == -1)
            highlight.mMacroAssigned = false;
    } else if (id == Reserved(ReservedKind::kCurrentMapAssignTargetParamId)) {
        highlight.mMapTarget = AsId(value.GetFloat()) == static_cast<std::int64_t>(mParamId);
    } else if (id == Reserved(ReservedKind::kMapAssignModeOn)) {
        const bool on = value.GetFloat() > 0.0f;
        const bool mappedInSlot = mMappingManager != nullptr && mMappingManager->IsMappedInSlot(mParamId);
        highlight.mMapAssignMode = on && (!mapped || !mappedInSlot);
        highlight.mMapAssignModeVisible = on;
    } else if (id == Reserved(ReservedKind::kParamTransferAssignModeOn)) {
        highlight.mTransferMode = value.GetFloat() > 0.0f;
        highlight.mTransferSelected = mParamManager->GetCurrentTransferTarget() == mParamId;
    }
}

void DovivGuiParamController::OnParamChanged(std::uint32_t id, const ParamValue& value, int source)
{
    if (source != ChangeSource::kNotificationOnly && mHighlight != nullptr && id != mParamId)
        DispatchReserved(id, value);

    if (source == ChangeSource::kHost && mListener != nullptr && !mListener->GetEntries().empty()) {
        const IViewControlled::ParamEntry* current = mListener->GetCurrentEntry();
        if (current != nullptr && current->id == id)
            for (const IViewControlled::ParamEntry& entry : mListener->GetEntries())
                if (entry.copy)
                    mParamManager->SetParamValue(ChangeSource::kUserInterface, entry.id, value);
    }

    if (source == mOwnSource || id != mParamId || mListener == nullptr)
        return;
    if (source == ChangeSource::kNotificationOnly)
        mListener->OnParamValueChanged(id, value.GetFloat());
    else
        mListener->OnParamChanged(id);
}

} // namespace Quorvel::WrapperLib
