#include "wrapperlib/src/QuorvelProcessor/ParametersParsingHelper.h"

#include "basictools/CException.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

namespace Quorvel::WrapperLib {

ParametersParsingHelper::ParametersParsingHelper(ParameterDescriptors& descriptors, bool readingVst,
                                                 bool withMidiCCHelpers, bool allowAssignableInternalParam,
                                                 bool midiAssignableByDefault)
    : mDescriptors(descriptors)
    , mReadingVst(readingVst)
    , mWithMidiCCHelpers(withMidiCCHelpers)
    , mAllowAssignableInternalParam(allowAssignableInternalParam)
    , mMidiAssignableByDefault(midiAssignableByDefault)
{
    mParamCounts.max_load_factor(1.0f);
    mParamCounts.reserve(100);
}

void ParametersParsingHelper::OnParamRead(const ParamDescriptor&, const xml_tools::XmlNode&) {}

void ParametersParsingHelper::CheckAutomationOrder(ParamDescriptor& descriptor)
{
    if (descriptor.mDisplayName.empty())
        descriptor.mDisplayName = descriptor.mName;
    if (!mReadingVst)
        return;
    // Hosts number parameters by position; the automatable ones must form the leading run.
    const bool automatable = (descriptor.mHostFlags & HostParamFlags::kCanAutomate) != 0;
    if (!mAllAutomatableSoFar && automatable)
        QUORVEL_THROW("Parameter " + descriptor.mName +
                      " can't be automatable because the previous parameter  is non automatable.");
    if (!automatable)
        mAllAutomatableSoFar = false;
}

std::uint32_t ParametersParsingHelper::AddParam(const ParamDescriptor& descriptor)
{
    ParamDescriptor copy = descriptor;
    return AddParam(std::move(copy));
}

std::uint32_t ParametersParsingHelper::AddParam(ParamDescriptor&& descriptor)
{
    CheckAutomationOrder(descriptor);
    return mDescriptors.AppendDescriptor(
        mReadingVst ? ParameterDescriptors::Target::kVst : ParameterDescriptors::Target::kInternal,
        std::move(descriptor));
}

} // namespace Quorvel::WrapperLib
