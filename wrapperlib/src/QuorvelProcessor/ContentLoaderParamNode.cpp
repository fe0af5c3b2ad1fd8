// One "param" element of a parameter tree, and the value mappings of parameters.
#include "wrapperlib/src/QuorvelProcessor/ContentLoader.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/VersionNumber.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "wrapperlib/src/Params/ISamplesManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/QuorvelProcessor/XmlHelpers.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Quorvel::WrapperLib {

using namespace XmlHelpers;

namespace {

// The closed vocabulary of a "param" element; the position is the attribute's index.
constexpr std::array<std::string_view, 81> kParamAttributeNames = {
    "name", "display_name", "short_display_name", "group_name", "parent_group_name", "text_desc",
    "processor_instance", "processor_paramname", "unit", "resetable", "resetvalnorm", "defaultvalnorm",
    "defaultvalnormeval", "defaultvalmapped", "default_item", "midiassignable", "midiprefixname", "mappable",
    "mapping_param", "nb_mapping", "mapped_slot", "map_assignable", "is_mapping_param", "is_mapping_amount_param",
    "is_mapping_amount_env_param", "is_mapping_basevalue_param", "is_mapping_totalvalue_param",
    "is_mapping_minvalue_param", "is_mapping_maxvalue_param", "mappable_param", "mapping_index",
    "is_macro_name_param", "ignoreonload", "resetonload", "notsetmodified", "sendatendloading", "singleid",
    "enginelistener", "can-lose-message-from-processor", "stream", "optimizesave", "optimizeload",
    "optimizesaveload", "hide-on-mono", "datasize", "variablesize", "datainitval", "datainittype", "vstnoflag",
    "bypass", "automatable", "midicc", "ismetervalue", "isprogramchange", "savedinstate", "savedinpreset",
    "savedinpreffile", "savedinpresetifuserchangemacro", "transmittedtoprocessor", "updatepresetchangefromengine",
    "historyignorefromUI", "historyignorefromprocessor", "is_file_indexer", "indexer_max_paths_count",
    "is_audio_sample_object", "default_sample_path", "is_audio_sample_path", "rpnscalefactor", "realtimemidi",
    "mapping", "mapping-min", "mapping-max", "mapping-precision", "mapping-precision-finetune", "mapping-flipped",
    "mapping-table", "param-transfer-target", "preprocessor", "shared_by_pre_and_processor",
    "send_to_prepro_during_transition", "trigger_transition"};

enum Attr : int
{
    aName, aDisplayName, aShortDisplayName, aGroupName, aParentGroupName, aTextDesc, aProcessorInstance,
    aProcessorParamName, aUnit, aResetable, aResetValNorm, aDefaultValNorm, aDefaultValNormEval, aDefaultValMapped,
    aDefaultItem, aMidiAssignable, aMidiPrefixName, aMappable, aMappingParam, aNbMapping, aMappedSlot,
    aMapAssignable, aIsMappingParam, aIsMappingAmountParam, aIsMappingAmountEnvParam, aIsMappingBaseValueParam,
    aIsMappingTotalValueParam, aIsMappingMinValueParam, aIsMappingMaxValueParam, aMappableParam, aMappingIndex,
    aIsMacroNameParam, aIgnoreOnLoad, aResetOnLoad, aNotSetModified, aSendAtEndLoading, aSingleId, aEngineListener,
    aCanLoseMessage, aStream, aOptimizeSave, aOptimizeLoad, aOptimizeSaveLoad, aHideOnMono, aDataSize,
    aVariableSize, aDataInitVal, aDataInitType, aVstNoFlag, aBypass, aAutomatable, aMidiCC, aIsMeterValue,
    aIsProgramChange, aSavedInState, aSavedInPreset, aSavedInPrefFile, aSavedInPresetIfUserChangeMacro,
    aTransmittedToProcessor, aUpdatePresetChangeFromEngine, aHistoryIgnoreFromUI, aHistoryIgnoreFromProcessor,
    aIsFileIndexer, aIndexerMaxPathsCount, aIsAudioSampleObject, aDefaultSamplePath, aIsAudioSamplePath,
    aRpnScaleFactor, aRealtimeMidi, aMapping, aMappingMin, aMappingMax, aMappingPrecision, aMappingPrecisionFineTune,
    aMappingFlipped, aMappingTable, aParamTransferTarget, aPreprocessor, aSharedByPreAndProcessor,
    aSendToPreproDuringTransition, aTriggerTransition, kAttrCount
};
static_assert(kAttrCount == kParamAttributeNames.size());

struct ViewHash
{
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

const tsl::robin_map<std::string_view, int, ViewHash>& AttributeIndex()
{
    static const auto index = [] {
        tsl::robin_map<std::string_view, int, ViewHash> map;
        map.max_load_factor(1.0f);
        map.reserve(kParamAttributeNames.size());
        for (std::size_t i = 0; i < kParamAttributeNames.size(); ++i)
            map.emplace(kParamAttributeNames[i], static_cast<int>(i));
        return map;
    }();
    return index;
}

using Attributes = std::array<const XmlAttribute*, kAttrCount>;

std::string Text(const XmlAttribute* a)
{
    return ValueText(a);
}

double Expression(const XmlAttribute* a, const SPredefinedInfo& info)
{
    const std::string text = Text(a);
    return ArithmeticExpression(text).Evaluate(info.mNumericConstants);
}

// The standard decimal conversion: leading blanks and a sign, trailing text ignored.
std::int32_t Integer(const std::string& text)
{
    return std::stoi(text);
}

double Number(const XmlAttribute* a)
{
    return std::strtod(Text(a).c_str(), nullptr);
}

long CInteger(const XmlAttribute* a)
{
    return std::atol(Text(a).c_str());
}

VersionNumber ReadVersionText(const XmlAttribute* a, const SPredefinedInfo& info)
{
    return ParseVersion(ResolveConstant(Value(a), info.mStringConstants));
}

void SetFlag(std::uint64_t& flags, std::uint64_t flag, bool on)
{
    flags = on ? (flags | flag) : (flags & ~flag);
}

// A versioned item list or mapping of `d`, appended after the others: `what` names the kind
// in the error a version lower than the last one raises.
VersionedParamEntry& AppendVersionedEntry(ParamDescriptor& d, const VersionNumber& v, const char* what)
{
    if (!d.mVersionedEntries.empty()) {
        const auto& last = d.mVersionedEntries.back();
        if (v < VersionNumber{last.mMajor, last.mMinor, last.mPatch})
            QUORVEL_THROW(std::string("Versionned ") + what + " must be ordered by version number");
    }
    VersionedParamEntry& entry = d.mVersionedEntries.emplace_back();
    entry.mMajor = v.major;
    entry.mMinor = v.minor;
    entry.mPatch = v.patch;
    return entry;
}

} // namespace

void ContentLoader::ReadParamNode(ParamDescriptor& d, const XmlNode& node, SPredefinedInfo& info, bool isVst,
                                  const BlockContext& context, const std::string& defaultProcessorInstance,
                                  bool allowAssignableInternal, bool midiAssignableByDefault)
{
    d = ParamDescriptor{};
    Attributes a{};
    const auto& index = AttributeIndex();
    for (const XmlAttribute* attribute = node.first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute()) {
        const auto found = index.find(Name(attribute));
        if (found != index.end())
            a[static_cast<std::size_t>(found->second)] = attribute;
    }
    // The one attribute whose first occurrence counts.
    a[aDefaultItem] = Attribute(node, "default_item");

    const auto boolOf = [&d](const XmlAttribute* attribute) {
        return xml_tools::ParseBool(Value(attribute), d.mName, Name(attribute));
    };
    const auto boolOrConstant = [&d, &info](const XmlAttribute* attribute) {
        return ResolveBoolAttribute(Value(attribute), d.mName, Name(attribute), info.mNumericConstants);
    };
    const auto blockText = [&d](const XmlAttribute* attribute, int offset = 0) {
        return ReplaceBlockIndices(Text(attribute), d.mName, offset);
    };
    const auto fail = [&d](const std::string& message) { QUORVEL_THROW(d.mName + message); };

    // Names.
    RequireAttribute(a[aName], __FILE__, __LINE__, "name");
    const std::string ownName = Text(a[aName]);
    if (context.mNamePrefix.empty())
        d.mName = ownName;
    else
        d.mName = ownName.empty() ? context.mNamePrefix
                                  : context.mNamePrefix + (context.mJoinWithUnderscore ? "_" : "") + ownName;
    const std::string displayBase = a[aDisplayName] != nullptr ? blockText(a[aDisplayName]) : ownName;
    if (!context.mDisplayPrefix.empty())
        d.mDisplayName = displayBase.empty() ? context.mDisplayPrefix : context.mDisplayPrefix + " " + displayBase;
    else
        d.mDisplayName = displayBase;
    if (a[aShortDisplayName] != nullptr)
        d.mShortDisplayName = blockText(a[aShortDisplayName]);
    d.mParentGroupName = Text(a[aParentGroupName]);
    d.mGroupName = Text(a[aGroupName]);
    if (d.mParentGroupName.empty())
        d.mParentGroupName = context.mDefaultParentGroup;
    if (d.mGroupName.empty())
        d.mGroupName = context.mDefaultGroup;
    d.mDescriptionText = Text(a[aTextDesc]);

    // Processor.
    if (defaultProcessorInstance.empty())
        RequireAttribute(a[aProcessorInstance], __FILE__, __LINE__, "processor_instance");
    const std::string instance = a[aProcessorInstance] != nullptr ? Text(a[aProcessorInstance])
                                                                   : defaultProcessorInstance;
    const auto processor = ProcessorDescriptors::Instance()->FindByInstanceName(instance);
    if (!processor) {
        CLog::Instance()->Log("description", CLog::kError, "ProcessorDescriptors: processor not found: ", instance);
        QUORVEL_THROW("Processor name not defined " + instance);
    }
    d.mProcessorIndex = processor->mProcessorId;

    // Transmission.
    if (a[aTransmittedToProcessor] != nullptr && !boolOf(a[aTransmittedToProcessor])) {
        d.mTransmissionTarget = TransmissionTarget::kNotTransmitted;
    } else {
        if (a[aProcessorParamName] == nullptr) {
            d.mProcessorParamName = d.mName;
        } else {
            const std::string value = Text(a[aProcessorParamName]);
            const std::string separator = context.mJoinWithUnderscore ? "_" : "";
            if (!context.mProcessorNamePrefix.empty())
                d.mProcessorParamName =
                    value.empty() ? context.mProcessorNamePrefix : context.mProcessorNamePrefix + separator + value;
            else if (!context.mKeepProcessorName && !context.mNamePrefix.empty())
                d.mProcessorParamName = value.empty() ? context.mNamePrefix : context.mNamePrefix + separator + value;
            else
                d.mProcessorParamName = value;
        }
        if (a[aUpdatePresetChangeFromEngine] != nullptr)
            d.mUpdatePresetChangeFromEngine = boolOf(a[aUpdatePresetChangeFromEngine]);
    }

    // Pre-processor routing and transitions.
    const auto routing = [&d] { return d.mTransmissionTarget; };
    if (a[aPreprocessor] != nullptr) {
        if (routing() == TransmissionTarget::kNotTransmitted)
            fail(": `preprocessor` param MUST have transmittedtoprocessor=\"1\"");
        if (boolOf(a[aPreprocessor]))
            d.mTransmissionTarget = TransmissionTarget::kPreprocessor;
    }
    if (a[aSharedByPreAndProcessor] != nullptr) {
        if (routing() == TransmissionTarget::kNotTransmitted)
            fail(": `shared_by_pre_and_processor` param MUST have transmittedtoprocessor=\"1\"");
        if (boolOf(a[aSharedByPreAndProcessor])) {
            if (routing() == TransmissionTarget::kPreprocessor)
                fail(": `shared_by_pre_and_processor` and `preprocessor` can't be used together on one param.");
            d.mTransmissionTarget = TransmissionTarget::kSharedByPreAndProcessor;
        }
    }
    if (a[aSendToPreproDuringTransition] != nullptr) {
        if (routing() != TransmissionTarget::kPreprocessor && routing() != TransmissionTarget::kSharedByPreAndProcessor)
            fail(": `send_to_prepro_during_transition=\"1\"` requires to have `preprocessor=\"1\"` or "
                 "`shared_by_pre_and_processor=\"1\"`");
        d.mSendToPreprocessorDuringTransition = true;
    }
    if (a[aTriggerTransition] != nullptr) {
        if (routing() == TransmissionTarget::kNotTransmitted)
            fail(": `trigger_transition=\"1\"` requires to be sent to processor or preprocessor");
        d.mTriggerTransition = true;
    }

    // Kind of value.
    const XmlNode* firstItem = FirstElementNamed(node, "item");
    const XmlNode* firstItemList = FirstElementNamed(node, "item_list");
    const std::string type = a[aDataInitType] != nullptr ? Text(a[aDataInitType]) : std::string("float");
    bool isData = false;
    if (type == "string") {
        if (isVst)
            QUORVEL_THROW("Param Data not allowed in vst params " + d.mName);
        // A text parameter without an initial text starts empty.
        const std::string initial = Text(a[aDataInitVal]);
        d.mDefaultValue.StoreBytes(initial.data(), initial.size());
        isData = true;
    } else if (a[aDataSize] != nullptr) {
        if (isVst)
            QUORVEL_THROW("Param Data not allowed in vst params " + d.mName);
        const double sizeValue = std::trunc(Expression(a[aDataSize], info));
        // A negative size would become an unsigned size far beyond memory.
        if (!(sizeValue >= 0.0) || sizeValue > std::numeric_limits<std::int32_t>::max())
            fail(": datasize must be between 0 and 2147483647, not " + Text(a[aDataSize]));
        const auto size = static_cast<std::size_t>(sizeValue);
        std::vector<std::uint8_t> bytes(size, 0);
        if (a[aDataInitVal] != nullptr) {
            if (type == "byte") {
                const long v = CInteger(a[aDataInitVal]);
                if (v < 0 || v > 255)
                    fail(": byte datainitval must be between 0 and 255.");
                std::fill(bytes.begin(), bytes.end(), static_cast<std::uint8_t>(v));
            } else if (type == "float") {
                if (size % 4 != 0)
                    fail(": When using datainitval, the datasize should be a multiple of 4");
                const auto f = static_cast<float>(Number(a[aDataInitVal]));
                for (std::size_t i = 0; i < size; i += 4)
                    std::memcpy(bytes.data() + i, &f, 4);
            } else if (type == "bytes") {
                std::vector<std::string> parts;
                std::string current;
                for (const char c : Text(a[aDataInitVal])) {
                    if (c == ',') {
                        parts.push_back(std::move(current));
                        current.clear();
                    } else {
                        current += c;
                    }
                }
                parts.push_back(std::move(current));
                if (parts.size() != size)
                    fail(": you need to provide as many values as there are bytes in the data. Expected `" +
                         std::to_string(size) + "` but found `" + std::to_string(parts.size()) + "`");
                for (std::size_t i = 0; i < size; ++i) {
                    const long v = std::atol(parts[i].c_str());
                    if (v < 0 || v > 255)
                        fail(": bytes datainitval must be between 0 and 255.");
                    bytes[i] = static_cast<std::uint8_t>(v);
                }
            } else {
                fail(": unknown value `" + type + "` for attribute `datainittype`");
            }
        }
        d.mDefaultValue.StoreBytes(bytes.data(), bytes.size());
        isData = true;
    } else if (firstItem != nullptr || firstItemList != nullptr) {
        d.mIsList = true;
        d.mItemList = nullptr;
        d.mVersionedEntries.clear();
        bool versioned = false;
        bool plain = false;
        for (const XmlNode* child = FirstElement(node); child != nullptr; child = NextElement(child)) {
            if (IsNamed(child, "item_list") && Attribute(*child, "version") != nullptr)
                versioned = true;
            else
                plain = true;
        }
        if (versioned && plain)
            fail(": can't have versionned item_list and normal items in the same param.");
        if (!versioned) {
            d.mItemList = &ReadUnversionnedItemList(node, info, d.mName,
                                                    d.mTransmissionTarget != TransmissionTarget::kNotTransmitted);
        } else {
            d.mVersionedEntries.reserve(3);
            for (const XmlNode* child = FirstElementNamed(node, "item_list"); child != nullptr;
                 child = NextElementNamed(child, "item_list")) {
                const XmlAttribute* listName = Attribute(*child, "name");
                RequireAttribute(listName, __FILE__, __LINE__, "name");
                const auto found = info.mItemLists.find(Text(listName));
                if (found == info.mItemLists.end())
                    QUORVEL_THROW("Item List " + Text(listName) + " not existing");
                const XmlAttribute* version = Attribute(*child, "version");
                RequireAttribute(version, __FILE__, __LINE__, "version");
                AppendVersionedEntry(d, ReadVersionText(version, info), "item lists").mItemList = found->second;
                d.mItemList = found->second;
            }
        }
        const std::size_t n = d.mItemList != nullptr ? d.mItemList->mItems.size() : 0;
        if (a[aDefaultItem] != nullptr && n > 0) {
            const auto i = static_cast<std::int64_t>(std::trunc(Expression(a[aDefaultItem], info)));
            if (i < 0 || i >= static_cast<std::int64_t>(n))
                fail(": default_item " + std::to_string(i) + " invalid. Parameter has " + std::to_string(n) +
                     " discrete values.");
            const float value = ItemNormalizedValue(i, n);
            d.mDefaultValue.SetFloat(value);
            d.mResetValue = value;
        } else {
            d.mDefaultValue.SetFloat(0.0f);
        }
    }
    if (isData && a[aVariableSize] != nullptr && boolOf(a[aVariableSize])) {
        if (d.mTransmissionTarget != TransmissionTarget::kNotTransmitted)
            fail(": variablesize param MUST have transmittedtoprocessor=\"0\"");
        d.mFlags |= ParamFlags::kVariableSize;
    }

    if (a[aSingleId] != nullptr)
        d.mSingleId = Integer(blockText(a[aSingleId], -1));

    // MIDI assignability.
    if (!isVst && !allowAssignableInternal) {
        if (a[aMidiAssignable] != nullptr)
            QUORVEL_THROW("An internal parameter cannot be midiassignable : " + d.mName);
        d.mFlags &= ~ParamFlags::kMidiAssignable;
    } else if (a[aMidiAssignable] != nullptr) {
        SetFlag(d.mFlags, ParamFlags::kMidiAssignable, boolOf(a[aMidiAssignable]));
    } else if (!midiAssignableByDefault) {
        d.mFlags &= ~ParamFlags::kMidiAssignable;
    }
    if (a[aMidiPrefixName] != nullptr)
        d.mMidiPrefixName = Text(a[aMidiPrefixName]);

    // Mapping (macro) parameters.
    if (a[aMappable] != nullptr) {
        SetFlag(d.mMappingRoles, ParamMappingRoles::kMappable, boolOf(a[aMappable]));
        RequireAttribute(a[aMappingParam], __FILE__, __LINE__, "mapping_param");
        d.mMappingParamName = blockText(a[aMappingParam]);
        if (a[aNbMapping] != nullptr) {
            const double count = std::trunc(Expression(a[aNbMapping], info));
            // A negative count would wrap to a huge unsigned number of mappings.
            if (!(count >= 0.0) || count > std::numeric_limits<std::uint32_t>::max())
                fail(": nb_mapping must be between 0 and 4294967295, not " + Text(a[aNbMapping]));
            d.mMappingCount = static_cast<std::uint64_t>(count);
        }
        if (a[aMappedSlot] != nullptr)
            d.mMappedSlot = Integer(blockText(a[aMappedSlot]));
        SetFlag(d.mMappingRoles, ParamMappingRoles::kMapAssignable,
                a[aMapAssignable] != nullptr ? boolOf(a[aMapAssignable]) : true);
    }
    if (a[aIsMappingParam] != nullptr) {
        const bool on = boolOf(a[aIsMappingParam]);
        SetFlag(d.mMappingRoles, ParamMappingRoles::kMappingParam, on);
        if (on) {
            d.mFlags |= ParamFlags::kSavedInState | ParamFlags::kSavedInPreset;
            const std::int32_t none = -1;
            d.mDefaultValue.StoreBytes(&none, sizeof(none));
        }
        RequireAttribute(a[aMappableParam], __FILE__, __LINE__, "mappable_param");
        d.mMappableParamName = blockText(a[aMappableParam]);
    }
    static constexpr std::array<std::pair<int, std::uint64_t>, 6> kRoleAttributes = {{
        {aIsMappingAmountParam, ParamMappingRoles::kMappingAmountParam},
        {aIsMappingAmountEnvParam, ParamMappingRoles::kMappingAmountEnvParam},
        {aIsMappingBaseValueParam, ParamMappingRoles::kMappingBaseValueParam},
        {aIsMappingTotalValueParam, ParamMappingRoles::kMappingTotalValueParam},
        {aIsMappingMinValueParam, ParamMappingRoles::kMappingMinValueParam},
        {aIsMappingMaxValueParam, ParamMappingRoles::kMappingMaxValueParam},
    }};
    for (const auto& [attribute, role] : kRoleAttributes) {
        const XmlAttribute* value = a[static_cast<std::size_t>(attribute)];
        if (value == nullptr)
            continue;
        const bool on = boolOf(value);
        SetFlag(d.mMappingRoles, role, on);
        if (on && (d.mMappingRoles & ParamMappingRoles::kMappingParam) != 0)
            QUORVEL_THROW("Param " + d.mName + " can't have is_mapping_param and " +
                          std::string(kParamAttributeNames[static_cast<std::size_t>(attribute)]) +
                          " at the same time.");
        RequireAttribute(a[aMappableParam], __FILE__, __LINE__, "mappable_param");
        d.mMappableParamName = blockText(a[aMappableParam]);
        RequireAttribute(a[aMappingIndex], __FILE__, __LINE__, "mapping_index");
        const std::string indexText = blockText(a[aMappingIndex]);
        d.mMappingIndex =
            static_cast<std::int32_t>(std::trunc(ArithmeticExpression(indexText).Evaluate(info.mNumericConstants)));
    }
    if (a[aIsMacroNameParam] != nullptr) {
        const bool on = boolOf(a[aIsMacroNameParam]);
        SetFlag(d.mMappingRoles, ParamMappingRoles::kMacroNameParam, on);
        if (on && (d.mMappingRoles & (ParamMappingRoles::kMappingParam | ParamMappingRoles::kMappingAmountParam)) != 0)
            QUORVEL_THROW("Param " + d.mName +
                          " can't have is_macro_name_param and is_mapping_param or is_mapping_amount_param at the "
                          "same time.");
        if (d.mDefaultValue.IsFloat())
            QUORVEL_THROW("Parameter with is_macro_name_param must be a data parameter. (requires attribute "
                          "datasize)");
    }

    // Value mapping.
    MappingAttributes mappingAttributes;
    mappingAttributes.mNodeName = std::string(Name(&node));
    mappingAttributes.mMapping = a[aMapping];
    mappingAttributes.mMin = a[aMappingMin];
    mappingAttributes.mMax = a[aMappingMax];
    mappingAttributes.mPrecision = a[aMappingPrecision];
    mappingAttributes.mPrecisionFineTune = a[aMappingPrecisionFineTune];
    mappingAttributes.mFlipped = a[aMappingFlipped];
    mappingAttributes.mTable = a[aMappingTable];
    if (auto mapping = ReadMappingAttributes(mappingAttributes, d.mName, info)) {
        d.mMapping = *mapping;
        if (FirstElementNamed(node, "mapping") != nullptr)
            fail(": can't have <mapping> child node if the param already has mapping attributes");
    } else {
        bool versionedMapping = false;
        for (const XmlNode* child = FirstElementNamed(node, "mapping"); child != nullptr;
             child = NextElementNamed(child, "mapping")) {
            const XmlAttribute* version = Attribute(*child, "version");
            RequireAttribute(version, __FILE__, __LINE__, "version", d.mName);
            const VersionNumber v = ReadVersionText(version, info);
            auto childMapping = ReadMappingElement(*child, d.mName, info);
            if (!childMapping)
                fail(": missing mapping info in <mapping> child node.");
            AppendVersionedEntry(d, v, "mappings").mMapping = *childMapping;
            versionedMapping = true;
        }
        if (versionedMapping)
            d.mMapping = d.mVersionedEntries.back().mMapping;
    }

    // Default value.
    if (a[aDefaultValNorm] != nullptr && a[aDefaultValNormEval] != nullptr)
        QUORVEL_THROW("Param " + d.mName + ": can't have both defaultvalnorm and defaultvalnormeval.");
    if ((a[aDefaultValNorm] != nullptr || a[aDefaultValNormEval] != nullptr) && a[aDefaultValMapped] != nullptr)
        QUORVEL_THROW("Param " + d.mName + ": can't have both defaultvalnorm and defaultvalmapped.");
    std::optional<float> defaultValue;
    if (a[aDefaultValNorm] != nullptr) {
        defaultValue = static_cast<float>(Number(a[aDefaultValNorm]));
    } else if (a[aDefaultValNormEval] != nullptr) {
        defaultValue = static_cast<float>(Expression(a[aDefaultValNormEval], info));
    } else if (a[aDefaultValMapped] != nullptr) {
        const auto m = static_cast<float>(Number(a[aDefaultValMapped]));
        const float min = d.mMapping.GetMinimum();
        const float max = d.mMapping.GetMaximum();
        float r = m;
        if (!d.mMapping.IsAbsolute()) {
            r = std::clamp(m, std::min(min, max), std::max(min, max));
            r = max == min ? 0.0f : (r - min) / (max - min);
        }
        float normalized = d.mMapping.GetMapping().ValueToNormalized(r);
        if (d.mMapping.IsReversed())
            normalized = 1.0f - normalized;
        defaultValue = std::clamp(normalized, 0.0f, 1.0f);
    }
    if (defaultValue) {
        d.mDefaultValue.SetFloat(*defaultValue);
        d.mResetValue = *defaultValue;
    }
    if (a[aResetable] != nullptr)
        d.mResetable = boolOf(a[aResetable]);
    if (a[aResetValNorm] != nullptr)
        d.mResetValue = static_cast<float>(Number(a[aResetValNorm]));

    // Host flags: at most one of the six kinds.
    int hostFlagCount = 0;
    for (const int attribute : {aVstNoFlag, aBypass, aMidiCC, aIsMeterValue, aIsProgramChange})
        hostFlagCount += a[static_cast<std::size_t>(attribute)] != nullptr ? 1 : 0;
    if (a[aAutomatable] != nullptr && CInteger(a[aAutomatable]) == 1)
        ++hostFlagCount;
    if (hostFlagCount > 1)
        fail(": vstnoflag, bypass, automatable, midicc, ismetervalue and isprogramchange are exclusive: use one "
             "of them at most.");
    if (!isVst) {
        if (hostFlagCount > 0)
            QUORVEL_THROW("Internal parameter " + d.mName + " can't have vst flags.");
        d.mHostFlags = HostParamFlags::kNone;
    }
    if (a[aVstNoFlag] != nullptr) {
        if (Value(a[aVstNoFlag]) != "1")
            QUORVEL_THROW("Useless parameters vstnoflag");
        d.mHostFlags = HostParamFlags::kNone;
    }
    if (a[aBypass] != nullptr) {
        if (Value(a[aBypass]) != "1")
            QUORVEL_THROW("Useless parameters bypass");
        d.mHostFlags = HostParamFlags::kBypassParam;
    }
    if (a[aAutomatable] != nullptr) {
        const auto automatable = static_cast<std::int64_t>(std::trunc(Expression(a[aAutomatable], info)));
        if (automatable == 0) {
            if (IsStudioOne())
                d.mHostFlags &= ~HostParamFlags::kCanAutomate;
            else
                d.mHostFlags = HostParamFlags::kReadOnly;
        } else {
            CLog::Instance()->Log("description", CLog::kNotice, "Useless parameters CanAutomate for param ",
                                  d.mName);
        }
    }
    if (a[aMidiCC] != nullptr) {
        if (Value(a[aMidiCC]) == "0")
            QUORVEL_THROW("Useless parameters IsMidiCCHelper");
        d.mHostFlags = HostParamFlags::kMidiCC;
    }
    if (a[aIsMeterValue] != nullptr) {
        if (Value(a[aIsMeterValue]) == "0")
            QUORVEL_THROW("Useless parameters metervalue");
        d.mHostFlags = HostParamFlags::kMeterValue;
        d.mFlags &= ~(ParamFlags::kSavedInState | ParamFlags::kSavedInPreset);
        d.mFlags |= ParamFlags::kNotSetModified;
    }
    if (a[aIsProgramChange] != nullptr && boolOf(a[aIsProgramChange]))
        d.mHostFlags = HostParamFlags::kProgramChange;

    if (a[aUnit] != nullptr)
        d.mUnit = Value(a[aUnit]) == "noUnit" ? std::string() : Text(a[aUnit]);

    // Storage and history.
    if (a[aSavedInPrefFile] != nullptr) {
        if (boolOrConstant(a[aSavedInPrefFile])) {
            d.mFlags |= ParamFlags::kSavedInPrefFile | ParamFlags::kNotSetModified;
            d.mFlags &= ~(ParamFlags::kSavedInState | ParamFlags::kSavedInPreset);
        } else {
            d.mFlags &= ~ParamFlags::kSavedInPrefFile;
        }
    }
    if (a[aNotSetModified] != nullptr) {
        if (boolOrConstant(a[aNotSetModified])) {
            d.mFlags |= ParamFlags::kNotSetModified;
            d.mFlags &= ~(ParamFlags::kSavedInState | ParamFlags::kSavedInPreset);
        } else {
            d.mFlags &= ~ParamFlags::kNotSetModified;
        }
    }
    static constexpr std::array<std::pair<int, std::uint64_t>, 5> kConstantFlags = {{
        {aSavedInState, ParamFlags::kSavedInState},
        {aSavedInPreset, ParamFlags::kSavedInPreset},
        {aSavedInPresetIfUserChangeMacro, ParamFlags::kSavedInPresetIfUserChangeMacro},
        {aHistoryIgnoreFromUI, ParamFlags::kHistoryIgnoreFromUI},
        {aHistoryIgnoreFromProcessor, ParamFlags::kHistoryIgnoreFromProcessor},
    }};
    for (const auto& [attribute, flag] : kConstantFlags)
        if (const XmlAttribute* value = a[static_cast<std::size_t>(attribute)])
            SetFlag(d.mFlags, flag, boolOrConstant(value));
    if (a[aIgnoreOnLoad] != nullptr)
        SetFlag(d.mFlags, ParamFlags::kIgnoreOnLoad, boolOf(a[aIgnoreOnLoad]));
    if (a[aResetOnLoad] != nullptr)
        SetFlag(d.mFlags, ParamFlags::kResetOnLoad, boolOf(a[aResetOnLoad]));
    if (a[aEngineListener] != nullptr)
        d.mEngineListener = boolOf(a[aEngineListener]);
    if (a[aCanLoseMessage] != nullptr)
        d.mCanLoseMessageFromProcessor = boolOf(a[aCanLoseMessage]);

    // Save and load optimisation.
    const auto optimizeLoadConflict = [&] { fail(": Can't have optimizeload and ignoreonload on a parameter."); };
    if (a[aOptimizeSaveLoad] != nullptr) {
        if (a[aOptimizeSave] != nullptr)
            fail(": Can't have optimizesave if optimizesaveload is present.");
        if (a[aOptimizeLoad] != nullptr)
            fail(": Can't have optimizeload if optimizesaveload is present.");
        if (d.HasFlag(ParamFlags::kIgnoreOnLoad))
            optimizeLoadConflict();
        const bool on = boolOf(a[aOptimizeSaveLoad]);
        SetFlag(d.mFlags, ParamFlags::kOptimizeSave | ParamFlags::kOptimizeLoad, on);
    } else {
        if (a[aOptimizeSave] != nullptr)
            SetFlag(d.mFlags, ParamFlags::kOptimizeSave, boolOf(a[aOptimizeSave]));
        if (a[aOptimizeLoad] != nullptr) {
            if (d.HasFlag(ParamFlags::kIgnoreOnLoad))
                optimizeLoadConflict();
            SetFlag(d.mFlags, ParamFlags::kOptimizeLoad, boolOf(a[aOptimizeLoad]));
        }
    }
    if (a[aStream] != nullptr) {
        d.mStream = true;
        d.mStreamValue = Integer(Text(a[aStream]));
    }
    if (a[aHideOnMono] != nullptr)
        SetFlag(d.mFlags, ParamFlags::kHideOnMono, boolOf(a[aHideOnMono]));

    // Audio samples.
    if (a[aIsAudioSampleObject] != nullptr && boolOf(a[aIsAudioSampleObject])) {
        const bool hasPath = a[aDefaultSamplePath] != nullptr;
        std::string path = Text(a[aDefaultSamplePath]);
        if (path.size() > 255)
            path.resize(255);
        const ISamplesManager::AudioSample sample(path, hasPath ? 0 : -1, -1);
        d.mFlags |= ParamFlags::kAudioSampleObject | ParamFlags::kVariableSize;
        if (d.mTransmissionTarget != TransmissionTarget::kNotTransmitted)
            fail(": audio sample object param MUST have processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"");
        const std::string stored = ISamplesManager::AudioSample::SerializeToString(sample);
        d.mDefaultValue.StoreBytes(stored.data(), stored.size());
    } else if (a[aIsAudioSamplePath] != nullptr && boolOf(a[aIsAudioSamplePath])) {
        if (a[aDefaultSamplePath] != nullptr)
            fail(": default_sample_path must be on the audio_sample_object, not on the audio_sample_path.");
        d.mFlags |= ParamFlags::kAudioSamplePath;
        d.mDefaultValue.StoreBytes(nullptr, 260);
    }
    if (a[aRpnScaleFactor] != nullptr) {
        const auto factor = static_cast<float>(Number(a[aRpnScaleFactor]));
        if (factor != 0.0f)
            d.mRpnScaleFactor = factor;
    }
    if (a[aRealtimeMidi] != nullptr)
        SetFlag(d.mFlags, ParamFlags::kRealtimeMidi, boolOrConstant(a[aRealtimeMidi]));
    if (a[aParamTransferTarget] != nullptr)
        SetFlag(d.mFlags, ParamFlags::kParamTransferTarget, boolOrConstant(a[aParamTransferTarget]));
}

// ---- Value mappings -----------------------------------------------------------------------------

MappingTools::AnyPotardMapping ContentLoader::CreateValueMapping(const std::string& tag, SPredefinedInfo&)
{
    return MappingTools::CreatePotardMappingFromString(tag, -1, 0.0f, 1.0f);
}

std::optional<MappingTools::AnyPotardMapping> ContentLoader::ReadMappingAttributes(const MappingAttributes& attributes,
                                                                                   const std::string& paramName,
                                                                                   SPredefinedInfo& info)
{
    std::optional<MappingTools::AnyPotardMapping> result;
    if (attributes.mMapping != nullptr || attributes.mMin != nullptr || attributes.mMax != nullptr) {
        if (attributes.mTable != nullptr)
            QUORVEL_THROW("mapping-table is not compatible with mapping, mapping-min, and mapping-max.");
        const std::string name = attributes.mMapping != nullptr ? Text(attributes.mMapping) : std::string("linear");
        result = info.mLoader != nullptr ? info.mLoader->CreateValueMapping(name, info)
                                         : MappingTools::CreatePotardMappingFromString(name, -1, 0.0f, 1.0f);
        if (!result->IsAbsolute()) {
            RequireAttribute(attributes.mMin, __FILE__, __LINE__, "mapping-min", paramName);
            RequireAttribute(attributes.mMax, __FILE__, __LINE__, "mapping-max", paramName);
            result->SetRange(static_cast<float>(Expression(attributes.mMin, info)),
                             static_cast<float>(Expression(attributes.mMax, info)));
        }
    } else if (attributes.mTable != nullptr) {
        const std::string name = Text(attributes.mTable);
        const MappingTools::TablePotardMapping* table =
            info.mParamDescriptors != nullptr ? info.mParamDescriptors->FindTableMapping(name) : nullptr;
        if (table == nullptr)
            QUORVEL_THROW("mapping-table '" + name + "' not found.");
        result.emplace(*table);
    } else {
        return result;
    }
    if (attributes.mPrecision != nullptr) {
        const auto precision = static_cast<int>(CInteger(attributes.mPrecision));
        int fineTune = precision;
        if (attributes.mPrecisionFineTune != nullptr) {
            fineTune = static_cast<int>(CInteger(attributes.mPrecisionFineTune));
            if (fineTune == -1)
                fineTune = precision;
        }
        result->SetPrecisions(precision, fineTune);
    }
    if (attributes.mFlipped != nullptr)
        result->SetReversed(xml_tools::ParseBool(Value(attributes.mFlipped), attributes.mNodeName,
                                                 Name(attributes.mFlipped)));
    return result;
}

std::optional<MappingTools::AnyPotardMapping> ContentLoader::ReadMappingElement(const XmlNode& node,
                                                                                const std::string& paramName,
                                                                                SPredefinedInfo& info)
{
    MappingAttributes attributes;
    attributes.mNodeName = std::string(Name(&node));
    attributes.mMapping = Attribute(node, "mapping");
    attributes.mMin = Attribute(node, "mapping-min");
    attributes.mMax = Attribute(node, "mapping-max");
    attributes.mPrecision = Attribute(node, "mapping-precision");
    attributes.mPrecisionFineTune = Attribute(node, "mapping-precision-finetune");
    attributes.mFlipped = Attribute(node, "mapping-flipped");
    attributes.mTable = Attribute(node, "mapping-table");
    return ReadMappingAttributes(attributes, paramName, info);
}

} // namespace Quorvel::WrapperLib
