#pragma once

#include "basictools/MultiThreadLoader.h"
#include "basictools/math/mapping/AnyPotardMapping.h"
#include "basictools/xml/xml_tools.h"
#include "wrapperlib/src/QuorvelProcessor/ParametersParsingHelper.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/QuorvelProcessor/SPredefinedInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::WrapperLib {

class ParameterDescriptors;

// Reads an instrument's processor contents file once per process (through
// MultiThreadLoader::Load): the engine processors go to the process-wide ProcessorDescriptors,
// the constants, item lists, mapping tables and the host and internal parameter trees become the
// instrument's ParameterDescriptors, followed by the parameters every instrument has.
// Results: 1 read, 2 failed (the reason is logged under "description").
class ContentLoader : public MultiThreadLoader
{
public:
    using XmlNode = xml_tools::XmlNode;

    // Names and display prefixes that a block hands to the parameters inside it.
    struct BlockContext
    {
        std::string mNamePrefix;
        std::string mDisplayPrefix;
        std::string mProcessorNamePrefix;
        bool mJoinWithUnderscore = true;
        bool mKeepProcessorName = false;
        std::string mDefaultParentGroup;
        std::string mDefaultGroup;
    };

    // The value-mapping attributes of one element, each present or not.
    struct MappingAttributes
    {
        std::string mNodeName;
        const xml_tools::XmlAttribute* mMapping = nullptr;
        const xml_tools::XmlAttribute* mMin = nullptr;
        const xml_tools::XmlAttribute* mMax = nullptr;
        const xml_tools::XmlAttribute* mPrecision = nullptr;
        const xml_tools::XmlAttribute* mPrecisionFineTune = nullptr;
        const xml_tools::XmlAttribute* mFlipped = nullptr;
        const xml_tools::XmlAttribute* mTable = nullptr;
    };

    // The main loader of a plug-in reads the processors, adds the MIDI CC helper parameters and
    // checks the mandatory host parameters; other loaders read parameter descriptions only.
    ContentLoader(std::uint32_t instrumentId, bool isMainLoader, std::vector<std::string> midiControllerNames);
    ~ContentLoader() override;
    ContentLoader(const ContentLoader&) = delete;
    ContentLoader& operator=(const ContentLoader&) = delete;

    // Throws std::out_of_range when the instrument has no descriptors yet.
    ParameterDescriptors& GetParameterDescriptors() const;

    // ---- Readers of the parts of a description (each throws CException on a fault) ----------
    void ReadProcessorNode(const XmlNode& node, bool onlyProcessor);
    // The parsed file named by the element's "filename", relative to info.mCurrentFile's folder.
    XmlDocument& LoadIncludedXmlFile(const XmlNode& node, SPredefinedInfo& info, std::string& absolutePath);
    // False when an unsupported element stopped the reading.
    bool ParseConstants(const XmlNode& node, SPredefinedInfo& info);
    void ReadItemLists(const XmlNode& node, SPredefinedInfo& info, bool clearFirst);
    ParamItemList& ReadUnversionnedItemList(const XmlNode& body, SPredefinedInfo& info, const std::string& name,
                                            bool strictValues);
    void ReadMappingTables(const XmlNode& node, SPredefinedInfo& info);
    // A list generated from "from" with "to" or "nb" (and "step", "text", "first-processor-value"),
    // appended to `target` when given, else shared under its cache key; nextValue is the engine
    // value of the caller's next item, moved past the generated ones.
    ParamItemList& GetPrecomputedFromToList(ParamItemList* target, const XmlNode& node, const std::string& listName,
                                            SPredefinedInfo& info, std::int32_t& nextValue);

    void ReadParamDescription();
    void ReadParamsNode(const XmlNode& node, SPredefinedInfo& info, ParametersParsingHelper& helper);
    void ReadAndInsertParamsTags(const XmlNode& node, SPredefinedInfo& info, ParametersParsingHelper& helper,
                                 const BlockContext& context);
    unsigned CountParamsTags(const XmlNode& node, std::unordered_map<const XmlNode*, unsigned>& counts,
                             SPredefinedInfo& info);
    // Replaces every "IDX_<block>" of the text by the number that follows <block> in `name`,
    // plus the offset.
    static std::string ReplaceBlockIndices(const std::string& text, const std::string& name, int offset);

    void ReadParamNode(ParamDescriptor& descriptor, const XmlNode& node, SPredefinedInfo& info, bool isVst,
                       const BlockContext& context, const std::string& defaultProcessorInstance,
                       bool allowAssignableInternal, bool midiAssignableByDefault);
    std::optional<MappingTools::AnyPotardMapping> ReadMappingAttributes(const MappingAttributes& attributes,
                                                                       const std::string& paramName,
                                                                       SPredefinedInfo& info);
    std::optional<MappingTools::AnyPotardMapping> ReadMappingElement(const XmlNode& node, const std::string& paramName,
                                                                     SPredefinedInfo& info);

    void AddReservedHostParams(ParametersParsingHelper& helper);
    void AddAutomaticInternalParams(ParametersParsingHelper& helper);
    void MakeProgramChangeDescriptor(ParamDescriptor& descriptor, ParametersParsingHelper& helper, int index);

    SPredefinedInfo& GetPredefinedInfo() { return mPredefinedInfo; }
    const std::string& GetMainProcessorName() const { return mMainProcessorName; }
    bool IsMainLoader() const { return mIsMainLoader; }

protected:
    int ReadContent(const std::string& hostName) override;

    virtual MappingTools::AnyPotardMapping CreateValueMapping(const std::string& tag, SPredefinedInfo& info);
    virtual void OnPredefinedInfoRead(SPredefinedInfo& info);
    virtual void OnConstantsRead(const DoubleConstants& constants);
    virtual std::unique_ptr<ParametersParsingHelper> CreateParametersParsingHelper(
        ParameterDescriptors& descriptors, bool readingVst, bool withMidiCCHelpers, bool allowAssignableInternalParam,
        bool midiAssignableByDefault);

private:
    void ReadProcessors(const XmlNode& root);
    bool CheckMandatoryParameters();
    void ExpandBlock(const XmlNode& block, SPredefinedInfo& info, ParametersParsingHelper& helper,
                     const BlockContext& context);
    ProcessorDescriptor FindMainProcessor(const ParametersParsingHelper& helper) const;
    void ReadItemListBody(const XmlNode& body, SPredefinedInfo& info, ParamItemList& list, const std::string& name,
                          bool strictValues, std::int32_t& runningValue);
    bool IsStudioOne() const;

    std::uint32_t mInstrumentId;
    bool mIsMainLoader;
    std::vector<std::string> mMidiControllerNames;
    SPredefinedInfo mPredefinedInfo;
    const XmlNode* mRootNode = nullptr;
    std::string mHostName;
    std::string mMainProcessorName;
    bool mPlexaroParams = true;
    bool mAllowAssignableInternalParam = false;
    bool mMidiAssignableByDefault = true;
};

// Evaluates an "if" condition: string constants substituted, then evaluated over the numeric
// constants and truncated toward zero.
std::int64_t EvaluateCondition(const std::string& text, const SPredefinedInfo& info);

} // namespace Quorvel::WrapperLib
