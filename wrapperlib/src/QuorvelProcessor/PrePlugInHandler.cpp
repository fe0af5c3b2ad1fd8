#include "wrapperlib/src/QuorvelProcessor/PrePlugInHandler.h"

namespace Quorvel::WrapperLib {

using namespace Quorvel::Processor;

bool PrePlugInHandler::ProcessPreProcessor(ProcessDataWithBuffers& data)
{
    return Process(data);
}

bool PrePlugInHandler::InitProcessor(bool legacyInfo)
{
    if (mProcessor == nullptr)
        return PlugInHandler::InitProcessor(legacyInfo);
    const bool bound = BindProcessor(*mProcessor, mIdOffset, legacyInfo, mIdMap, mNameMap);
    const auto found = mNameMap.find("PresetLoading");
    mPresetLoadingId = found != mNameMap.end() ? std::optional<std::int32_t>(found->second) : std::nullopt;
    return bound;
}

bool PrePlugInHandler::IsInRange(std::int32_t engineId) const
{
    return engineId >= mIdOffset &&
           static_cast<std::int64_t>(engineId) < static_cast<std::int64_t>(mIdOffset) + GetParameterCount();
}

bool PrePlugInHandler::SendToProcessor(std::int32_t engineId, float value)
{
    if (mProcessor == nullptr)
        return false;
    return mProcessor->SetParameter(static_cast<std::uint32_t>(engineId - mIdOffset), value);
}

bool PrePlugInHandler::SendDataToProcessor(std::int32_t engineId, const void* data, std::uint32_t& size)
{
    if (mProcessor == nullptr)
        return false;
    return mProcessor->IsDataParameter(static_cast<std::uint32_t>(engineId - mIdOffset), data, &size);
}

bool PrePlugInHandler::SetParameter(const ParamDescriptor& descriptor, float value)
{
    std::int32_t id = descriptor.mPlugInsBinding;
    if (id < mIdOffset)
    {
        if (!descriptor.mSecondaryBinding)
            return false;
        id = *descriptor.mSecondaryBinding;
    }
    return SendToProcessor(id, value);
}

bool PrePlugInHandler::GetParameter(std::int32_t engineId, float& value)
{
    if (!IsInRange(engineId) || mProcessor == nullptr)
        return false;
    return mProcessor->GetParameter(static_cast<std::uint32_t>(engineId - mIdOffset), &value);
}

bool PrePlugInHandler::SetParameterData(std::int32_t engineId, const void* data, std::uint32_t& size)
{
    if (!IsInRange(engineId))
        return false;
    return SendDataToProcessor(engineId, data, size);
}

bool PrePlugInHandler::GetParameterData(std::int32_t engineId, void* buffer, std::uint32_t& length)
{
    if (!IsInRange(engineId) || mProcessor == nullptr)
        return false;
    return mProcessor->GetParameterData(static_cast<std::uint32_t>(engineId - mIdOffset), buffer, &length);
}

bool PrePlugInHandler::IsPreProcessorParameter(std::int32_t engineId) const
{
    return engineId >= mIdOffset;
}

bool PrePlugInHandler::SetParameterValue(const ParameterPacket& packet)
{
    if (packet.mId >= mIdOffset)
        SendToProcessor(packet.mId, packet.mValue);
    return mTransitionTriggers.count(packet.mId) != 0;
}

std::optional<std::int32_t> PrePlugInHandler::FindPreProcessorParamId(const std::string& name) const
{
    const auto found = mNameMap.find(name);
    if (found == mNameMap.end())
        return std::nullopt;
    return found->second;
}

std::int32_t PrePlugInHandler::GetProcessorValueCount(std::int32_t engineId) const
{
    return mAllContinuous ? 0 : GetDiscreteValueCount(engineId);
}

} // namespace Quorvel::WrapperLib
