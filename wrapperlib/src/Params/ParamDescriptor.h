#pragma once

#include "basictools/math/mapping/AnyPotardMapping.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::WrapperLib {

// Parameter ids. Local ids: host-visible index, or internal index with the top bit set.
// Controller-wide ids add slot x 1,000,000 below the top bit.
inline constexpr std::uint32_t kInternalParamBit = 0x80000000u;
inline constexpr std::uint32_t kParamIndexMask = 0x7FFFFFFFu;
inline constexpr std::uint32_t kSlotIdStride = 1000000u;
inline constexpr std::uint32_t kGlobalParamIdBase = 4000000u;
inline constexpr std::uint32_t kNoParamId = 0xFFFFFFFFu;

constexpr bool IsInternalParamId(std::uint32_t id) { return (id & kInternalParamBit) != 0; }
constexpr std::uint32_t GetSlotFromParamId(std::uint32_t id) { return (id & kParamIndexMask) / kSlotIdStride; }
constexpr std::uint32_t GetLocalParamId(std::uint32_t id) { return id - GetSlotFromParamId(id) * kSlotIdStride; }
constexpr std::uint32_t MakeSlotParamId(std::uint32_t slot, std::uint32_t localId)
{
    return localId + slot * kSlotIdStride;
}

// Reserved blocks appended to every instrument's lists.
inline constexpr std::uint32_t kReservedVstParamCount = 94;
inline constexpr std::uint32_t kReservedInternalParamCount = 63;
inline constexpr std::uint32_t kMidiHelperChannels = 16;
inline constexpr std::uint32_t kMidiHelperControllers = 130; // CC 0-127, aftertouch, pitch bend
inline constexpr std::uint32_t kMidiHelperCount = kMidiHelperChannels * kMidiHelperControllers;

// Saving, loading and history rules of a descriptor (ParamDescriptor::mFlags).
namespace ParamFlags {
inline constexpr std::uint64_t kSavedInState = 0x1;
inline constexpr std::uint64_t kSavedInPreset = 0x2;
inline constexpr std::uint64_t kSavedInPrefFile = 0x4;
inline constexpr std::uint64_t kNotSetModified = 0x8;
inline constexpr std::uint64_t kIgnoreOnLoad = 0x10;
inline constexpr std::uint64_t kAudioSampleObject = 0x40;
inline constexpr std::uint64_t kAudioSamplePath = 0x80;
inline constexpr std::uint64_t kResetOnLoad = 0x100;
inline constexpr std::uint64_t kVariableSize = 0x200;
inline constexpr std::uint64_t kOptimizeSave = 0x400;
inline constexpr std::uint64_t kOptimizeLoad = 0x800;
inline constexpr std::uint64_t kHideOnMono = 0x1000;
inline constexpr std::uint64_t kHistoryIgnoreFromUI = 0x2000;
inline constexpr std::uint64_t kHistoryIgnoreFromProcessor = 0x4000;
inline constexpr std::uint64_t kSavedInPresetIfUserChangeMacro = 0x8000;
inline constexpr std::uint64_t kMidiAssignable = 0x10000;
inline constexpr std::uint64_t kRealtimeMidi = 0x20000;
inline constexpr std::uint64_t kParamTransferTarget = 0x40000;
inline constexpr std::uint64_t kDefault = kSavedInState | kSavedInPreset | kMidiAssignable;
} // namespace ParamFlags

// Modulation-mapping roles (ParamDescriptor::mMappingRoles).
namespace ParamMappingRoles {
inline constexpr std::uint64_t kMappable = 1u << 0;
inline constexpr std::uint64_t kMapAssignable = 1u << 1;
inline constexpr std::uint64_t kMappingParam = 1u << 2;
inline constexpr std::uint64_t kMappingAmountParam = 1u << 3;
inline constexpr std::uint64_t kMappingAmountEnvParam = 1u << 4;
inline constexpr std::uint64_t kMappingBaseValueParam = 1u << 5;
inline constexpr std::uint64_t kMappingTotalValueParam = 1u << 6;
inline constexpr std::uint64_t kMappingMinValueParam = 1u << 7;
inline constexpr std::uint64_t kMappingMaxValueParam = 1u << 8;
inline constexpr std::uint64_t kMacroNameParam = 1u << 9;
inline constexpr std::uint64_t kAllRoles = 0x3FF;
} // namespace ParamMappingRoles

// Flags reported to the host (VST 3 parameter-info flags plus two marks of our own).
namespace HostParamFlags {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kCanAutomate = 0x1;
inline constexpr std::uint32_t kReadOnly = 0x2;
inline constexpr std::uint32_t kMidiCC = 0x400;
inline constexpr std::uint32_t kMeter = 0x800;
inline constexpr std::uint32_t kProgramChange = 0x8000;
inline constexpr std::uint32_t kBypass = 0x10000;
inline constexpr std::uint32_t kMeterValue = kMeter | kReadOnly;
inline constexpr std::uint32_t kBypassParam = kBypass | kCanAutomate;
} // namespace HostParamFlags

enum class TransmissionTarget : std::int32_t
{
    kProcessor = 0,
    kPreprocessor = 1,
    kSharedByPreAndProcessor = 2,
    kNotTransmitted = 3,
};

// The items of a list parameter; owned by the instrument's ParameterDescriptors.
struct ParamItemList
{
    std::vector<std::string> mItems;
    // The engine values of the items; the description writes them as signed 32-bit integers,
    // kept here bit for bit.
    std::vector<std::uint32_t> mValues;
    std::int32_t mRefCount = 1;
    // True while every value was numbered automatically (0, 1, 2...); such lists can be
    // appended to one another by renumbering.
    bool mAutoValues = true;
};

// The normalized value of item `index` of `itemCount`: items spread evenly over [0, 1], a single
// item at 0.
inline float ItemNormalizedValue(std::int64_t index, std::int64_t itemCount)
{
    return itemCount > 1 ? static_cast<float>(index) / static_cast<float>(itemCount - 1) : 0.0f;
}

// An item list or a mapping valid from one description version on.
struct VersionedParamEntry
{
    std::int32_t mMajor = 0;
    std::int32_t mMinor = 0;
    std::int32_t mPatch = 0;
    const ParamItemList* mItemList = nullptr; // none for a mapping entry
    MappingTools::AnyPotardMapping mMapping;
};

// The static description of one parameter.
struct ParamDescriptor
{
    std::string mMidiPrefixName;
    std::uint64_t mMappingRoles = 0;
    std::string mMappingParamName;
    std::uint64_t mMappingCount = 1;
    std::int32_t mMappedSlot = -1;
    std::int32_t mMappingIndex = -1;
    std::string mMappableParamName;
    std::int32_t mInvertedPartner = -1;
    bool mIsList = false;
    bool mIsMidiControllerParam = false;
    float mRpnScaleFactor = 1.0f;
    const ParamItemList* mItemList = nullptr;
    std::vector<VersionedParamEntry> mVersionedEntries;
    ParamValue mDefaultValue{0.5f};
    bool mResetable = false;
    float mResetValue = 0.5f;
    std::uint32_t mHostFlags = HostParamFlags::kCanAutomate;
    std::string mName;
    std::string mDisplayName;
    std::string mShortDisplayName;
    std::string mUnit;
    std::string mDescriptionText;
    std::string mParentGroupName;
    std::string mGroupName;
    MappingTools::AnyPotardMapping mMapping;
    std::int32_t mSingleId = -1;
    std::uint64_t mFlags = ParamFlags::kDefault;
    bool mEngineListener = false;
    bool mCanLoseMessageFromProcessor = false;
    bool mStream = false;
    std::int32_t mStreamValue = -1;
    std::int32_t mProcessorIndex = -1;
    std::string mProcessorParamName;
    std::int32_t mPlugInsBinding = -1;
    std::optional<std::int32_t> mSecondaryBinding;
    TransmissionTarget mTransmissionTarget = TransmissionTarget::kProcessor;
    bool mSendToPreprocessorDuringTransition = false;
    bool mTriggerTransition = false;
    bool mUpdatePresetChangeFromEngine = false;

    bool HasFlag(std::uint64_t flag) const { return (mFlags & flag) != 0; }
    bool IsTransmitted() const { return mTransmissionTarget != TransmissionTarget::kNotTransmitted; }
    std::size_t GetItemCount() const { return mItemList != nullptr ? mItemList->mItems.size() : 0; }
};

} // namespace Quorvel::WrapperLib
