#include "wrapperlib/src/QuorvelProcessor/MultiPlugInHandler.h"

#include "basictools/CLog.h"

#include <cstring>

namespace Quorvel::WrapperLib {

using namespace Quorvel::Processor;

MultiPlugInHandler::~MultiPlugInHandler() = default;

void MultiPlugInHandler::Reset()
{
    PlugInHandler::Reset();
    if (mActive && mPreHandler != nullptr)
        mPreHandler->Reset();
}

const PlugInHandler::IdMap& MultiPlugInHandler::GetParameterMap(std::int32_t processorIndex) const
{
    if (processorIndex == 1)
        return mPreHandler != nullptr ? mPreHandler->GetParameterMap(0) : mEmptyMap;
    return mIdMap;
}

bool MultiPlugInHandler::ProcessPreProcessor(ProcessDataWithBuffers& data)
{
    if (!mActive || mPreHandler == nullptr)
        return false;
    return mPreHandler->Process(data);
}

bool MultiPlugInHandler::Init(const float* sampleRate)
{
    if (mActive && mPreHandler != nullptr)
        mPreHandler->Init(sampleRate);
    return PlugInHandler::Init(sampleRate);
}

bool MultiPlugInHandler::SetFixedBlockSize(std::optional<std::uint32_t> blockSize)
{
    if (mActive && mPreHandler != nullptr)
        mPreHandler->SetFixedBlockSize(blockSize);
    return PlugInHandler::SetFixedBlockSize(blockSize);
}

bool MultiPlugInHandler::InitProcessor(bool legacyInfo)
{
    bool result = false;
    if (mProcessor != nullptr)
        result = BindProcessor(*mProcessor, 0, legacyInfo, mIdMap, mNameMap);
    else
        CLog::Instance()->Log("process", CLog::kError, "Processor has not been initialized");
    if (mActive && mPreHandler != nullptr)
    {
        mPreHandler->SetIdOffset(GetOwnParameterCount());
        const bool preResult = mPreHandler->InitProcessor(legacyInfo);
        result = result && preResult;
    }
    if (mPreHandler != nullptr)
    {
        mPendingBase = GetOwnParameterCount();
        mPendingValues.assign(mPreHandler->GetParameterCount(), 0.0f);
        mPendingSet.assign(mPreHandler->GetParameterCount(), 0);
    }
    return result;
}

bool MultiPlugInHandler::Terminate()
{
    const bool result = PlugInHandler::Terminate();
    if (result && mActive && mPreHandler != nullptr)
        return mPreHandler->Terminate();
    return result;
}

std::int32_t MultiPlugInHandler::PendingId(const ParamDescriptor& descriptor)
{
    return descriptor.mSecondaryBinding ? *descriptor.mSecondaryBinding : descriptor.mPlugInsBinding;
}

void MultiPlugInHandler::StorePending(std::int32_t engineId, float value)
{
    const std::int64_t slot = static_cast<std::int64_t>(engineId) - mPendingBase;
    if (slot >= 0 && slot < static_cast<std::int64_t>(mPendingValues.size()))
    {
        mPendingValues[static_cast<std::size_t>(slot)] = value;
        mPendingSet[static_cast<std::size_t>(slot)] = 1;
    }
    else
        mPendingOverflow[engineId] = value;
}

void MultiPlugInHandler::DropPending(std::int32_t engineId)
{
    const std::int64_t slot = static_cast<std::int64_t>(engineId) - mPendingBase;
    if (slot >= 0 && slot < static_cast<std::int64_t>(mPendingSet.size()))
        mPendingSet[static_cast<std::size_t>(slot)] = 0;
    else
        mPendingOverflow.erase(engineId);
}

std::map<std::int32_t, float> MultiPlugInHandler::GetPendingValues() const
{
    std::map<std::int32_t, float> values = mPendingOverflow;
    for (std::size_t k = 0; k < mPendingSet.size(); ++k)
        if (mPendingSet[k] != 0)
            values[mPendingBase + static_cast<std::int32_t>(k)] = mPendingValues[k];
    return values;
}

bool MultiPlugInHandler::SetParameter(const ParamDescriptor& descriptor, float value)
{
    const TransmissionTarget routing = descriptor.mTransmissionTarget;
    bool result = true;
    if (routing != TransmissionTarget::kPreprocessor)
    {
        if (mInitialized && mProcessor != nullptr)
        {
            result = mProcessor->SetParameter(static_cast<std::uint32_t>(descriptor.mPlugInsBinding), value);
            if (routing != TransmissionTarget::kSharedByPreAndProcessor)
                return result;
        }
        else
        {
            if (routing != TransmissionTarget::kSharedByPreAndProcessor)
                return false;
            result = false;
        }
    }

    if (!mActive)
    {
        if (mPreHandler == nullptr || !descriptor.mSendToPreprocessorDuringTransition)
        {
            StorePending(PendingId(descriptor), value);
            return result;
        }
        DropPending(PendingId(descriptor));
    }

    std::int32_t id = descriptor.mPlugInsBinding;
    if (id < mPreHandler->GetIdOffset())
    {
        if (!descriptor.mSecondaryBinding)
            return false;
        id = *descriptor.mSecondaryBinding;
    }
    const bool sent = mPreHandler->SendToProcessor(id, value);
    return result && sent;
}

bool MultiPlugInHandler::GetParameter(std::int32_t engineId, float& value)
{
    if (engineId < GetOwnParameterCount())
        return PlugInHandler::GetParameter(engineId, value);
    return mPreHandler != nullptr && mPreHandler->GetParameter(engineId, value);
}

bool MultiPlugInHandler::SetParameterData(std::int32_t engineId, const void* data, std::uint32_t& size)
{
    if (engineId < GetOwnParameterCount())
        return PlugInHandler::SetParameterData(engineId, data, size);
    if (!mActive)
    {
        if (mPreHandler != nullptr && mSendDuringTransition.count(engineId) != 0)
            mPendingData.erase(engineId);
        else
        {
            PendingData& pending = mPendingData[engineId];
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            if (bytes != nullptr)
                pending.mBytes.assign(bytes, bytes + size);
            else
                pending.mBytes.clear();
            pending.mSize = size;
            return true;
        }
    }
    return mPreHandler != nullptr && mPreHandler->SetParameterData(engineId, data, size);
}

bool MultiPlugInHandler::GetParameterData(std::int32_t engineId, void* buffer, std::uint32_t& length)
{
    if (engineId < GetOwnParameterCount())
        return PlugInHandler::GetParameterData(engineId, buffer, length);
    return mPreHandler != nullptr && mPreHandler->GetParameterData(engineId, buffer, length);
}

bool MultiPlugInHandler::IsPreProcessorParameter(std::int32_t engineId) const
{
    return engineId >= GetOwnParameterCount();
}

bool MultiPlugInHandler::SetParameterValue(const ParameterPacket& packet)
{
    if (packet.mId < GetOwnParameterCount())
        return PlugInHandler::SetParameterValue(packet);
    if (mActive && mPreHandler != nullptr)
        return mPreHandler->SetParameterValue(packet);
    if (mPreHandler != nullptr && mSendDuringTransition.count(packet.mId) != 0)
    {
        DropPending(packet.mId);
        return mPreHandler->SetParameterValue(packet);
    }
    StorePending(packet.mId, packet.mValue);
    return false;
}

std::optional<std::int32_t> MultiPlugInHandler::FindPreProcessorParamId(const std::string& name) const
{
    if (mActive && mPreHandler != nullptr)
        return mPreHandler->FindPreProcessorParamId(name);
    return std::nullopt;
}

void MultiPlugInHandler::LinkPreProcessorParam(std::int32_t engineId, std::int32_t linkedId)
{
    if (mActive && mPreHandler != nullptr)
        mPreHandler->LinkPreProcessorParam(engineId, linkedId);
    else
        PlugInHandler::LinkPreProcessorParam(engineId, linkedId);
}

bool MultiPlugInHandler::IsPreProcessorActive() const
{
    return mActive;
}

std::int32_t MultiPlugInHandler::GetProcessorValueCount(std::int32_t engineId) const
{
    return mPreHandler != nullptr ? mPreHandler->GetProcessorValueCount(engineId) : 0;
}

void MultiPlugInHandler::SetPreProcessorHandler(PrePlugInHandler* handler)
{
    mPreHandler = handler;
}

void MultiPlugInHandler::SetPreProcessorActive(bool active)
{
    if (!active)
    {
        mActive = false;
        return;
    }
    mActive = mPreHandler != nullptr;
    if (!mActive)
        return;
    const std::optional<std::int32_t> presetLoading = mPreHandler->GetPresetLoadingId();
    const bool bracket = mPreHandler->HasProcessor() && presetLoading.has_value();
    if (bracket)
        mPreHandler->SendToProcessor(*presetLoading, 1.0f);
    for (std::size_t k = 0; k < mPendingSet.size(); ++k)
        if (mPendingSet[k] != 0)
        {
            mPreHandler->SendToProcessor(mPendingBase + static_cast<std::int32_t>(k), mPendingValues[k]);
            mPendingSet[k] = 0;
        }
    for (const auto& [id, value] : mPendingOverflow)
        mPreHandler->SendToProcessor(id, value);
    mPendingOverflow.clear();
    for (auto& [id, pending] : mPendingData)
    {
        std::uint32_t size = pending.mSize;
        mPreHandler->SendDataToProcessor(id, pending.mBytes.empty() ? nullptr : pending.mBytes.data(), size);
    }
    mPendingData.clear();
    if (bracket)
        mPreHandler->SendToProcessor(*presetLoading, 0.0f);
}

void MultiPlugInHandler::AddSendToPreProcessorDuringTransition(std::int32_t engineId)
{
    mSendDuringTransition.insert(engineId);
}

void MultiPlugInHandler::AddTransitionTrigger(std::int32_t engineId)
{
    if (engineId >= GetOwnParameterCount())
    {
        if (mPreHandler != nullptr)
            mPreHandler->AddTransitionTrigger(engineId);
    }
    else
        PlugInHandler::AddTransitionTrigger(engineId);
}

const PlugInHandler::LinkMap& MultiPlugInHandler::GetParameterLinks() const
{
    if (mActive && mPreHandler != nullptr)
        return mPreHandler->GetParameterLinks();
    return mParameterLinks;
}

} // namespace Quorvel::WrapperLib
