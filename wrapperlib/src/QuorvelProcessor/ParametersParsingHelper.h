#pragma once

#include "basictools/xml/xml_tools.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <string>
#include <unordered_map>

namespace Quorvel::WrapperLib {

class ParameterDescriptors;

// The reading state of one parameter description: where descriptors go, and the rule that every
// automatable host parameter comes before the first one that is not.
class ParametersParsingHelper
{
public:
    ParametersParsingHelper(ParameterDescriptors& descriptors, bool readingVst, bool withMidiCCHelpers,
                            bool allowAssignableInternalParam, bool midiAssignableByDefault);
    virtual ~ParametersParsingHelper() = default;
    ParametersParsingHelper(const ParametersParsingHelper&) = delete;
    ParametersParsingHelper& operator=(const ParametersParsingHelper&) = delete;

    // Called for every declared parameter after it is read and before it is added.
    virtual void OnParamRead(const ParamDescriptor& descriptor, const xml_tools::XmlNode& node);

    // Gives the descriptor the next id of its list (host while mReadingVst, else internal) and
    // adds it. Throws when an automatable host parameter follows a non-automatable one, or for a
    // duplicate name. Returns the id.
    std::uint32_t AddParam(const ParamDescriptor& descriptor);
    std::uint32_t AddParam(ParamDescriptor&& descriptor);

    ParameterDescriptors& mDescriptors;
    // Parameters one pass over an element yields; sizes the descriptor lists before reading.
    std::unordered_map<const xml_tools::XmlNode*, unsigned> mParamCounts;
    bool mReadingVst;
    bool mWithMidiCCHelpers;
    bool mAllAutomatableSoFar = true;
    bool mAllowAssignableInternalParam;
    bool mMidiAssignableByDefault;
    std::string mMainProcessorName;

private:
    void CheckAutomationOrder(ParamDescriptor& descriptor);
};

} // namespace Quorvel::WrapperLib
