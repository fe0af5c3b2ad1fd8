#pragma once

#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace Quorvel::test {

inline std::string FormatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

inline std::string DumpItems(const WrapperLib::ParamItemList& list)
{
    std::string out = "items(" + std::to_string(list.mItems.size()) + (list.mAutoValues ? "" : ",explicit") + ")=";
    const std::size_t shown = std::min<std::size_t>(list.mItems.size(), 8);
    for (std::size_t i = 0; i < shown; ++i) {
        out += (i ? "," : "") + list.mItems[i];
        if (i < list.mValues.size())
            out += ":" + std::to_string(static_cast<std::int32_t>(list.mValues[i]));
    }
    if (shown < list.mItems.size())
        out += ",...";
    return out;
}

// The kind by name: the numbers behind the names are not part of what the loader decides.
inline std::string MappingKindName(std::int32_t alternative)
{
    using A = MappingTools::PotardMappingAlternative;
    switch (alternative) {
    case A::kLinear: return "linear";
    case A::kReverse: return "reverse";
    case A::kPolynomial: return "X";
    case A::kInvPolynomial: return "InvX";
    case A::kExponential: return "Exp";
    case A::kBipolarExp: return "BipolarExp";
    case A::kBipolarPolynomial: return "BipolarX";
    case A::kBipolarVariableCenterInvPow: return "BipolarVariableCenterInvPow";
    case A::kEnveloppeTime: return "EnveloppeTime";
    case A::kMixerTime: return "MixerTime";
    case A::kVuMeter: return "VuMeter";
    case A::kHarmonic: return "Harmonic";
    case A::kPiecewiseLinear: return "PiecewiseLinear";
    case A::kInverse: return "Inverse";
    case A::kSemiToneToFreq: return "StToFreq";
    case A::kExternal: return "table";
    default: return "kind" + std::to_string(alternative);
    }
}

inline std::string DumpMapping(const MappingTools::AnyPotardMapping& m)
{
    return MappingKindName(m.GetAlternative()) + "[" + FormatNumber(m.GetMinimum()) + "," +
           FormatNumber(m.GetMaximum()) + "]" +
           (m.GetPrecision() != -1 || m.GetDetailPrecision() != -1
                ? " p" + std::to_string(m.GetPrecision()) + "/" + std::to_string(m.GetDetailPrecision())
                : "") +
           (m.IsReversed() ? " flipped" : "") + (m.IsAbsolute() ? " abs" : "");
}

inline std::string DumpValue(const WrapperLib::ParamValue& v)
{
    if (v.IsFloat())
        return FormatNumber(v.GetFloat());
    std::string out = "data" + std::to_string(v.GetSize());
    if (v.GetSize() <= 16) {
        out += ":";
        char hex[4];
        for (std::uint64_t i = 0; i < v.GetSize(); ++i) {
            std::snprintf(hex, sizeof(hex), "%02x", v.GetData()[i]);
            out += hex;
        }
    }
    return out;
}

// One line per descriptor with every field the loader fills, defaults left out.
inline std::string DumpDescriptor(std::uint32_t id, const WrapperLib::ParamDescriptor& d)
{
    using WrapperLib::ParamDescriptor;
    const ParamDescriptor defaults;
    std::ostringstream out;
    char idText[16];
    std::snprintf(idText, sizeof(idText), "%08x", id);
    out << idText << " " << d.mName;
    if (d.mDisplayName != d.mName)
        out << " | disp=" << d.mDisplayName;
    if (!d.mShortDisplayName.empty())
        out << " | short=" << d.mShortDisplayName;
    if (!d.mParentGroupName.empty() || !d.mGroupName.empty())
        out << " | group=" << d.mParentGroupName << "/" << d.mGroupName;
    if (!d.mUnit.empty())
        out << " | unit=" << d.mUnit;
    if (!d.mDescriptionText.empty())
        out << " | desc=" << d.mDescriptionText;
    out << " | proc=" << d.mProcessorIndex << ":" << d.mProcessorParamName
        << " route=" << static_cast<int>(d.mTransmissionTarget);
    char flags[80];
    std::snprintf(flags, sizeof(flags), " | host=0x%x flags=0x%llx", d.mHostFlags,
                  static_cast<unsigned long long>(d.mFlags));
    out << flags;
    if (d.mMappingRoles != 0)
        out << " roles=0x" << std::hex << d.mMappingRoles << std::dec;
    out << " | def=" << DumpValue(d.mDefaultValue) << " reset=" << FormatNumber(d.mResetValue);
    if (d.mResetable)
        out << " resetable";
    out << " | map=" << DumpMapping(d.mMapping);
    if (d.mIsList)
        out << " | list";
    if (d.mItemList != nullptr)
        out << " " << DumpItems(*d.mItemList);
    for (const auto& e : d.mVersionedEntries) {
        out << " | v" << e.mMajor << "." << e.mMinor << "." << e.mPatch << " ";
        if (e.mItemList != nullptr)
            out << DumpItems(*e.mItemList);
        else
            out << DumpMapping(e.mMapping);
    }
    if (!d.mMappingParamName.empty() || d.mMappingCount != 1 || d.mMappedSlot != -1 || d.mMappingIndex != -1 ||
        !d.mMappableParamName.empty())
        out << " | mapping-param=" << d.mMappingParamName << " nb=" << d.mMappingCount << " slot=" << d.mMappedSlot
            << " index=" << d.mMappingIndex << " mappable=" << d.mMappableParamName;
    if (d.mSingleId != -1)
        out << " | single=" << d.mSingleId;
    if (d.mStream)
        out << " | stream=" << d.mStreamValue;
    if (d.mRpnScaleFactor != 1.0f)
        out << " | rpn=" << FormatNumber(d.mRpnScaleFactor);
    if (!d.mMidiPrefixName.empty())
        out << " | midiprefix=" << d.mMidiPrefixName;
    if (d.mSendToPreprocessorDuringTransition)
        out << " | to-pre-in-transition";
    if (d.mTriggerTransition)
        out << " | triggers-transition";
    if (d.mUpdatePresetChangeFromEngine)
        out << " | preset-change-from-engine";
    if (d.mEngineListener)
        out << " | engine-listener";
    if (d.mCanLoseMessageFromProcessor)
        out << " | can-lose";
    return out.str();
}

// The host list up to the first MIDI CC helper (they are checked apart), then the internal list.
inline std::string DumpDescriptors(const WrapperLib::ParameterDescriptors& descriptors)
{
    std::string out = "# host\n";
    const std::size_t hostEnd = std::min<std::size_t>(descriptors.GetVstParamCount(), descriptors.GetFirstMIDIHelper());
    for (std::size_t i = 0; i < hostEnd; ++i)
        out += DumpDescriptor(static_cast<std::uint32_t>(i), descriptors.mVstParamDescriptors[i]) + "\n";
    out += "# internal\n";
    for (std::size_t i = 0; i < descriptors.GetInternalParamCount(); ++i)
        out += DumpDescriptor(WrapperLib::kInternalParamBit | static_cast<std::uint32_t>(i),
                              descriptors.mInternalParamDescriptors[i]) +
               "\n";
    return out;
}

} // namespace Quorvel::test
