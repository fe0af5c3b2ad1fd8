#pragma once

// The parameter descriptions of this plug-in's instrument as the preset tests need them: one
// parameter per loading rule, registered once per process under the instrument's id.

#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel::WrapperLib::test {

inline constexpr std::uint32_t kInstrument = 92;
inline constexpr std::uint32_t kSecondInstrument = 77;

// Host-visible indexes.
enum HostParam : std::uint32_t
{
    kGain = 0,      // saved in state and preset, MIDI-assignable
    kMode,          // list A, B, C at 1.0.0; now A, C, B
    kMode2,         // list A, B, C at 1.0.0; now A, C
    kReset,         // resetonload, reset value 0.25
    kOptSave,       // optimizesave, default 0.3
    kOptLoad,       // optimizeload, default 0.6
    kStateOnly,     // saved in state only
    kMacro,         // saved only after macro edits
    kDrive,         // range 0-10 at 1.0.0, 0-20 now
    kHostCount,
};
// Internal indexes.
enum InternalParam : std::uint32_t
{
    kBlob = 0,        // 8 bytes
    kVarBlob,         // 8 bytes, variable size
    kPresetLoading,
    kPresetMode,
    kMapControllerTab,
    kFilterDisplay, // five items
    kInternalCount,
};

inline constexpr std::uint32_t Internal(std::uint32_t index, std::uint32_t slot = 0)
{
    return (index + slot * kSlotIdStride) | kInternalParamBit;
}

inline ParamDescriptor MakeFloat(const std::string& name, float value, std::uint64_t flags)
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = name + " display";
    d.mDefaultValue = ParamValue(value);
    d.mFlags = flags;
    return d;
}

inline ParamDescriptor MakeData(const std::string& name, std::uint64_t flags)
{
    ParamDescriptor d = MakeFloat(name, 0.0f, flags);
    const std::uint8_t zeros[8] = {};
    d.mDefaultValue = ParamValue(zeros, sizeof(zeros));
    return d;
}

inline ParamItemList& MakeList(ParameterDescriptors& descriptors, std::vector<std::string> items)
{
    ParamItemList& list = descriptors.AddItemList();
    list.mItems = std::move(items);
    for (std::uint32_t k = 0; k < list.mItems.size(); ++k)
        list.mValues.push_back(k);
    return list;
}

inline VersionedParamEntry Entry(int major, int minor, int patch, const ParamItemList* items, float maximum = 1.0f)
{
    VersionedParamEntry e;
    e.mMajor = major;
    e.mMinor = minor;
    e.mPatch = patch;
    e.mItemList = items;
    e.mMapping.SetRange(0.0f, maximum);
    return e;
}

inline void FillInstrument(ParameterDescriptors& d)
{
    using namespace ParamFlags;
    using T = ParameterDescriptors::Target;
    d.AppendDescriptor(T::kVst, MakeFloat("Gain", 0.5f, kDefault));

    const ParamItemList& abc = MakeList(d, {"A", "B", "C"});
    const ParamItemList& acb = MakeList(d, {"A", "C", "B"});
    ParamDescriptor mode = MakeFloat("Mode", 0.0f, kDefault);
    mode.mIsList = true;
    mode.mItemList = &acb;
    mode.mVersionedEntries = {Entry(1, 0, 0, &abc), Entry(1, 0, 5, &acb)};
    d.AppendDescriptor(T::kVst, mode);

    const ParamItemList& ac = MakeList(d, {"A", "C"});
    ParamDescriptor mode2 = MakeFloat("Mode2", 0.0f, kDefault);
    mode2.mIsList = true;
    mode2.mItemList = &ac;
    mode2.mVersionedEntries = {Entry(1, 0, 0, &abc), Entry(1, 0, 5, &ac)};
    d.AppendDescriptor(T::kVst, mode2);

    ParamDescriptor reset = MakeFloat("Reset", 0.5f, kDefault | kResetOnLoad);
    reset.mResetValue = 0.25f;
    d.AppendDescriptor(T::kVst, reset);
    d.AppendDescriptor(T::kVst, MakeFloat("OptSave", 0.3f, kDefault | kOptimizeSave));
    d.AppendDescriptor(T::kVst, MakeFloat("OptLoad", 0.6f, kDefault | kOptimizeLoad));
    d.AppendDescriptor(T::kVst, MakeFloat("StateOnly", 0.1f, kSavedInState));
    d.AppendDescriptor(T::kVst, MakeFloat("Macro", 0.0f, kSavedInState | kSavedInPreset | kSavedInPresetIfUserChangeMacro));

    ParamDescriptor drive = MakeFloat("Drive", 0.0f, kDefault);
    drive.mMapping.SetRange(0.0f, 20.0f);
    drive.mVersionedEntries = {Entry(1, 0, 0, nullptr, 10.0f), Entry(1, 0, 5, nullptr, 20.0f)};
    d.AppendDescriptor(T::kVst, drive);

    d.AppendDescriptor(T::kInternal, MakeData("Blob", kSavedInPreset));
    d.AppendDescriptor(T::kInternal, MakeData("VarBlob", kSavedInPreset | kVariableSize));
    d.AppendDescriptor(T::kInternal, MakeFloat("PresetLoading", 0.0f, 0));
    d.AppendDescriptor(T::kInternal, MakeFloat("PresetMode", 0.0f, 0));
    d.AppendDescriptor(T::kInternal, MakeFloat("MapControllerTab", 0.0f, 0));
    ParamDescriptor display = MakeFloat("Hardware Tonnard2 Filter Display", 0.0f, 0);
    display.mIsList = true;
    display.mItemList = &MakeList(d, {"LP", "BP", "HP", "Notch", "Peak"});
    d.AppendDescriptor(T::kInternal, display);
}

// Registers the two instruments once per process.
inline void RegisterTestInstruments()
{
    static const bool registered = [] {
        InstrumentParamDescArray::AddInstrument(kInstrument);
        FillInstrument(InstrumentParamDescArray::GetInstrumentDescriptors(kInstrument));
        InstrumentParamDescArray::AddInstrument(kSecondInstrument);
        ParameterDescriptors& second = InstrumentParamDescArray::GetInstrumentDescriptors(kSecondInstrument);
        second.AppendDescriptor(ParameterDescriptors::Target::kVst, MakeFloat("Level", 0.7f, ParamFlags::kDefault));
        ParamDescriptor shape = MakeFloat("Shape", 0.0f, ParamFlags::kDefault);
        shape.mIsList = true;
        shape.mItemList = &MakeList(second, {"W", "X", "Y", "Z"});
        second.AppendDescriptor(ParameterDescriptors::Target::kVst, shape);
        ParamDescriptor depth = MakeFloat("Depth", 0.0f, ParamFlags::kDefault);
        depth.mMapping.SetRange(0.0f, 20.0f);
        second.AppendDescriptor(ParameterDescriptors::Target::kVst, depth);
        second.mGeneratedInstrumentVersion = "2.1.0";
        return true;
    }();
    (void)registered;
}

} // namespace Quorvel::WrapperLib::test
