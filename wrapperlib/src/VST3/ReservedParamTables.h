#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace Quorvel::WrapperLib {

// Splitting of controller parameter ids: bit 31 marks an internal parameter, the rest is
// slot x 1,000,000 + local index.
namespace InternalParamIds {
constexpr bool IsInternalParam(std::uint32_t id) { return (id & 0x80000000u) != 0; }
constexpr std::uint32_t GetParamIndex(std::uint32_t id) { return id & 0x7FFFFFFFu; }
constexpr std::uint32_t GetSlot(std::uint32_t id) { return GetParamIndex(id) / 1000000u; }
// The local id the descriptor tables take: the internal bit is kept.
constexpr std::uint32_t GetLocalId(std::uint32_t id) { return id - GetSlot(id) * 1000000u; }
} // namespace InternalParamIds

// The names of the parameters that the controller and its services reach by a fixed key; the
// descriptions must use exactly these names. A name a description lacks gives no id.
inline constexpr std::size_t kReservedKeyCount = 69;
inline constexpr std::size_t kReservedVstKeyCount = 34;
inline constexpr std::size_t kReservedInternalKeyCount = 25;
inline constexpr std::size_t kMidiHelperKeyCount = 14;
inline constexpr std::size_t kMidiHelperVariants = 17; // the name, then channels 1 to 16
inline constexpr std::uint32_t kControllerSlotCount = 3;

extern const std::array<const char*, kReservedKeyCount> kReservedParamNames;
extern const std::array<const char*, kReservedVstKeyCount> kReservedVstParamNames;
extern const std::array<const char*, kReservedInternalKeyCount> kReservedInternalParamNames;
extern const std::array<const char*, kMidiHelperKeyCount> kMidiHelperParamNames;

// Keys used by the controller itself.
namespace ReservedKey {
inline constexpr int kKeyboardNote1 = 0;
inline constexpr int kSlotActive1 = 2;
inline constexpr int kProgramChange1 = 3; // one per MIDI channel
inline constexpr int kPresetLoading = 4;
inline constexpr int kMpeEnabled = 44;
inline constexpr int kMpeGlobalChannel = 45;
inline constexpr int kMpeNoteChannels = 46;
inline constexpr int kMpeSlide = 47;
inline constexpr int kLatencyUpdated = 49;
inline constexpr int kHardwarePartLed = 51;
inline constexpr int kHardwareUndoLed = 58;
inline constexpr int kHardwareRedoLed = 59;
inline constexpr int kMidiControllerLock = 67;
} // namespace ReservedKey
namespace ReservedInternalKey {
inline constexpr int kMidiAssign = 2;
inline constexpr int kSelectedForAssignment = 3;
inline constexpr int kAssignmentChanged = 4;
inline constexpr int kMidiChannel = 5;
inline constexpr int kMidiController = 7;
inline constexpr int kMidiControllerName = 8;
inline constexpr int kHardwareDisplay = 9;
inline constexpr int kTonnardMk2FilterDisplay = 12;
inline constexpr int kGuiVisible = 14;
inline constexpr int kEnableAccessibility = 20;
inline constexpr int kHardwareSendSoftConnect = 22;
} // namespace ReservedInternalKey
namespace MidiHelperKey {
inline constexpr int kPitchBend = 0;
inline constexpr int kAllSoundsOff = 9;
inline constexpr int kModWheel = 6;
} // namespace MidiHelperKey

// The ids of the reserved parameters of every slot, filled when an instrument is loaded into a
// slot so that nothing searches by name at run time. -1 = none.
struct ReservedParamTables
{
    using OptionalId = std::optional<std::uint32_t>;

    ReservedParamTables() { Clear(); }
    void Clear();
    void ClearSlot(std::uint32_t slot);

    std::array<std::array<std::int32_t, kReservedKeyCount>, kControllerSlotCount> mReservedParamIds;
    std::array<std::array<std::int32_t, kReservedVstKeyCount>, kControllerSlotCount> mReservedVstParamIds;
    std::array<std::array<std::int32_t, kReservedInternalKeyCount>, kControllerSlotCount> mReservedInternalParamIds;
    // The reserved id groups of every slot: per MIDI controller helper, its ids for all channels
    // and for channels 1 to 16 (none: not in use). Slot 0's are the helpers the host maps to.
    using IdGroups = std::array<std::array<OptionalId, kMidiHelperVariants>, kMidiHelperKeyCount>;
    std::array<IdGroups, kControllerSlotCount> mMidiHelperParamIds;
};

// The two sets of tables (the live group and the staging group of the preset loader): one slot's
// rows and id groups exchanged as a whole; nothing when `swap` is false or the slot has no rows.
void SwapReservedParamRows(ReservedParamTables& live, ReservedParamTables& staging, std::uint32_t slot, bool swap);
// Whether `id` is in use in one of its slot's reserved id groups; false for a slot without rows.
bool IsIdInReservedGroups(const ReservedParamTables& tables, std::uint32_t id);

} // namespace Quorvel::WrapperLib
