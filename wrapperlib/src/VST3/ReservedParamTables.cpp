#include "wrapperlib/src/VST3/ReservedParamTables.h"

#include <utility>

namespace Quorvel::WrapperLib {

const std::array<const char*, kReservedKeyCount> kReservedParamNames = {
    "KeyboardNote1", "NoteColor1", "SlotActive1", "ControllerTabSelect1", "PresetLoading", "PresetMode", "GUI Size",
    "Anti-aliasing", "FrameLimiter", "Mono", "MonoInput", "MonoOutput", "MapAssignModeOn", "MapControllerTab",
    "Macro Edited", "CurrentMapAssignTargetParamId", "MacroAssignedParamIdChanged", "FirstPlayableNote",
    "MultiCore", "StandaloneTempo", "StandaloneTempoExternalSync", "Split Mode", "Split Point", "Bass On/Off",
    "Grey Keys", "Lower Split", "Upper Split", "MIDI Mode", "Piano Model", "Slot1_LowNote", "Slot1_HighNote",
    "Slot1_MidiChannel", "Slot1_Transpose", "Slot1_TransposeOctave", "Slot2_LowNote", "Slot2_HighNote",
    "Slot2_MidiChannel", "Slot2_Transpose", "Slot2_TransposeOctave", "StartPage", "SplitPointMode",
    "SplitPointSwap", "SplitOnOff", "ParamTransferAssignModeOn", "MPE_Enabled", "MPE_GlobalChannel",
    "MPE_NoteChannelsNb", "MPE_SlideCC", "MPE_SlideMode", "LatencyUpdated", "Firmware Update",
    "HardwarePartLEDControl", "HardwareDisplayLEDControl1", "HardwareDisplayLEDControl2",
    "HardwareDisplayLEDControl3", "HardwareDisplayLEDControl4", "UrlAudioStreamerPlay", "HardwareSaveLEDControl",
    "HardwareUndoLEDControl", "HardwareRedoLEDControl", "ControlPartShortcuts", "HWOctaveMinusLEDColor",
    "HWOctavePlusLEDColor", "HWTransposeMinusLEDColor", "HWTransposePlusLEDColor", "TransposeMinus",
    "TransposePlus", "MIDI Controller Lock", "MidiEvent"};

const std::array<const char*, kReservedVstKeyCount> kReservedVstParamNames = {
    "MPE_PitchBend_0", "MPE_Aftertouch_0", "MPE_Brightness_0", "VST_ProgramChange_0", "Select Preset Timeout",
    "Browse Preset", "Validate Preset", "Browse Filter", "Validate Filter", "Select Multi Filter", "Clear Filters",
    "Active Filter Preset", "Active Filter Category", "Browse Back", "SendValuesToMIDIController",
    "Previous Preset", "Next Preset", "HW Controller Shift", "Oct Minus", "Oct Plus", "Select TonnardMk2 Filter",
    "MPE_GlobalBrightness", "HardwareSaveControl", "HardwareUndoControl", "HardwareRedoControl",
    "HardwareDisplayControl1", "HardwareDisplayControl2", "HardwareDisplayControl3", "HardwareDisplayControl4",
    "HardwareDisplayControl5", "HardwareDisplayControl6", "HardwareDisplayControl7", "HardwareDisplayControl8",
    "HardwareBackControl"};

const std::array<const char*, kReservedInternalKeyCount> kReservedInternalParamNames = {
    "__Mapped__0", "__HW_Mapped__0", "MIDI Assign", "CurrentParamIdSelectedForMidiCCAssignment",
    "ParamIdMidiAssignmentChanged", "MIDI Channel", "CPU", "MIDI Controller", "MidiControllerName",
    "Hardware Display", "Preview Mode", "Hardware TonnardMk2 Filter Mode", "Hardware TonnardMk2 Filter Display",
    "MIDITakeOverMode", "GUI Visible", "PluginHostType", "PolyLimiter", "PolyBudget", "PolyMaxAllowedCPU",
    "HardwareMappingChanged", "EnableAccessibility", "HardwareReceiveSoftConnect", "HardwareSendSoftConnect",
    "WarnSafetyClip", "GlobalInputMidiChannel"};

const std::array<const char*, kMidiHelperKeyCount> kMidiHelperParamNames = {
    "VST3_PitchBend", "VST3_AfterTouch", "VST3_CtrlSustainOnOff", "VST3_CtrlSustenutoOnOff",
    "VST3_CtrlSoftPedalOnOff", "VST3_CtrlExpression", "VST3_CtrlModWheel", "VST3_CtrlBreath",
    "VST3_CtrlAllNotesOff", "VST3_CtrlAllSoundsOff", "VST3_CtrlOmniModeOff", "VST3_CtrlOmniModeOn",
    "VST3_CtrlPolyModeOnOff", "VST3_CtrlPolyModeOn"};

void ReservedParamTables::Clear()
{
    for (std::uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
        ClearSlot(slot);
}

void ReservedParamTables::ClearSlot(std::uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    mReservedParamIds[slot].fill(-1);
    mReservedVstParamIds[slot].fill(-1);
    mReservedInternalParamIds[slot].fill(-1);
    for (auto& row : mMidiHelperParamIds[slot])
        row.fill(std::nullopt);
}

void SwapReservedParamRows(ReservedParamTables& live, ReservedParamTables& staging, std::uint32_t slot, bool swap)
{
    if (!swap || slot >= kControllerSlotCount || &live == &staging)
        return;
    std::swap(live.mReservedParamIds[slot], staging.mReservedParamIds[slot]);
    std::swap(live.mReservedVstParamIds[slot], staging.mReservedVstParamIds[slot]);
    std::swap(live.mReservedInternalParamIds[slot], staging.mReservedInternalParamIds[slot]);
    std::swap(live.mMidiHelperParamIds[slot], staging.mMidiHelperParamIds[slot]);
}

bool IsIdInReservedGroups(const ReservedParamTables& tables, std::uint32_t id)
{
    const std::uint32_t slot = InternalParamIds::GetSlot(id);
    if (slot >= kControllerSlotCount)
        return false;
    for (const auto& group : tables.mMidiHelperParamIds[slot])
        for (const auto& entry : group)
            if (entry && *entry == id)
                return true;
    return false;
}

} // namespace Quorvel::WrapperLib
