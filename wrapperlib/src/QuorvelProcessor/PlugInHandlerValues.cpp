// The three scales a parameter value crosses: the host's normalized value, the item index of a
// discrete parameter, and the processor's own normalized value (an index over its value count).
#include "basictools/CLog.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"

#include <cmath>

namespace Quorvel::WrapperLib {

using namespace Quorvel::Processor;

namespace {

// The index that a normalized value selects among `count` equal steps, clamped into the range
// (a value outside [0, 1] or not a number selects an end, never an index past it).
std::int64_t StepIndex(std::int64_t count, float value)
{
    if (count < 1)
        return 0;
    const double scaled = static_cast<double>(count) * static_cast<double>(value);
    if (!(scaled >= 1.0))
        return 0;
    if (scaled >= static_cast<double>(count - 1))
        return count - 1;
    return static_cast<std::int64_t>(scaled);
}

} // namespace

namespace {

// Where a host value lands among the processor's values: the item index (mapped through the
// list's engine values) and the processor's value count. False when the item has no value.
struct ProcessorIndex
{
    std::int64_t mIndex = 0;
    std::int64_t mValueCount = 0;
    bool mHasValue = true;
};

ProcessorIndex FindProcessorIndex(const ParamDescriptor& descriptor, std::int32_t processorValueCount,
                                  float normalizedValue) noexcept
{
    const ParamItemList* list = descriptor.mItemList;
    const auto itemCount = static_cast<std::int64_t>(list != nullptr ? list->mItems.size() : 0);
    ProcessorIndex found;
    found.mIndex = StepIndex(itemCount, normalizedValue);
    found.mValueCount = processorValueCount != 0 ? processorValueCount : itemCount;
    if (list != nullptr && !list->mAutoValues)
    {
        if (found.mIndex >= static_cast<std::int64_t>(list->mValues.size()))
        {
            found.mHasValue = false;
            return found;
        }
        found.mIndex = list->mValues[static_cast<std::size_t>(found.mIndex)];
    }
    return found;
}

} // namespace

bool PlugInHandler::TryScaleParamValueToIProcessor(const ParamDescriptor& descriptor,
                                                   std::int32_t processorValueCount, float& out,
                                                   float normalizedValue) noexcept
{
    out = normalizedValue;
    if (!descriptor.mIsList)
        return true;
    const ProcessorIndex found = FindProcessorIndex(descriptor, processorValueCount, normalizedValue);
    if (!found.mHasValue || found.mIndex >= found.mValueCount)
        return false;
    out = found.mValueCount == 1 ? 0.0f
                                 : static_cast<float>(found.mIndex) / static_cast<float>(found.mValueCount - 1);
    return true;
}

bool PlugInHandler::ScaleParamValueToIProcessor(const ParamDescriptor& descriptor, std::int32_t processorValueCount,
                                                float& out, float normalizedValue)
{
    if (TryScaleParamValueToIProcessor(descriptor, processorValueCount, out, normalizedValue))
        return true;
    const ProcessorIndex found = FindProcessorIndex(descriptor, processorValueCount, normalizedValue);
    if (!found.mHasValue)
    {
        CLog::Instance()->Log("parameters", CLog::kError, "wrong value to map", "\n[LOG] ## ", "desc_value_mapped",
                              " = ", found.mIndex, "\n[LOG] ## ", "processor_values_size", " = ",
                              descriptor.mItemList->mValues.size());
        return false;
    }
    CLog::Instance()->Log("parameters", CLog::kError, "PlugInHandler", ":", 344, " [", "ScaleParamValueToIProcessor",
                          "] ", "wrong value to map", "\n[LOG] ## ", "desc.mName", " = ", descriptor.mName,
                          "\n[LOG] ## ", "desc_value_mapped", " = ", found.mIndex, "\n[LOG] ## ", "inProcessorValueNb",
                          " = ", found.mValueCount);
    return false;
}

std::optional<float> PlugInHandler::TryScaleIProcessorValueToParam(const ParamDescriptor& descriptor,
                                                                   std::int32_t processorValueCount,
                                                                   float processorValue) noexcept
{
    if (!descriptor.mIsList)
        return processorValue;
    const ParamItemList* list = descriptor.mItemList;
    const auto itemCount = static_cast<std::int64_t>(list != nullptr ? list->mItems.size() : 0);
    const std::int64_t valueCount = processorValueCount != 0 ? processorValueCount : itemCount;
    const std::int64_t processorIndex = StepIndex(valueCount, processorValue);
    const auto toNormalized = [itemCount](std::int64_t item) {
        return itemCount == 1 ? 0.0f : static_cast<float>(item) / static_cast<float>(itemCount - 1);
    };
    const std::size_t valuesSize = list != nullptr ? list->mValues.size() : 0;
    // Items numbered automatically carry no engine values: item k is engine value k.
    if (valuesSize == 0 && list != nullptr && list->mAutoValues)
    {
        if (processorIndex < itemCount)
            return toNormalized(processorIndex);
        return std::nullopt;
    }
    for (std::size_t k = 0; k < valuesSize; ++k)
        if (static_cast<std::int64_t>(list->mValues[k]) == processorIndex)
            return toNormalized(static_cast<std::int64_t>(k));
    return std::nullopt;
}

float PlugInHandler::ScaleIProcessorValueToParam(const ParamDescriptor& descriptor, std::int32_t processorValueCount,
                                                 float processorValue)
{
    if (const auto value = TryScaleIProcessorValueToParam(descriptor, processorValueCount, processorValue))
        return *value;
    const ParamItemList* list = descriptor.mItemList;
    const auto itemCount = static_cast<std::int64_t>(list != nullptr ? list->mItems.size() : 0);
    const std::int64_t valueCount = processorValueCount != 0 ? processorValueCount : itemCount;
    const std::int64_t processorIndex = StepIndex(valueCount, processorValue);
    const std::size_t valuesSize = list != nullptr ? list->mValues.size() : 0;
    CLog::Instance()->Log("parameters", CLog::kError, "PlugInHandler", ":", 404, " [", "ScaleIProcessorValueToParam",
                          "] ", "wrong value to map", "\n[LOG] ## ", "inDesc.mName", " = ", descriptor.mName,
                          "\n[LOG] ## ", "processor_values_size", " = ", valuesSize, "\n[LOG] ## ", "processor_int",
                          " = ", processorIndex, "\n[LOG] ## ", "inProcessorValueNb", " = ", processorValueCount);
    return 0.0f;
}

bool PlugInHandler::CreateParameterPacket(const ParamDescriptor& descriptor, ParameterPacket& packet,
                                          float normalizedValue) const
{
    packet.mId = descriptor.mPlugInsBinding;
    packet.mSampleOffset = 0;
    if (!mInitialized)
    {
        CLog::Instance()->Log("internal", CLog::kError, " The Pluginhandler is not initialized ", "PlugInHandler", ":",
                              270, " [", "CreateParameterPacket", "] ");
        return false;
    }
    const IdMap& map = GetParameterMap(static_cast<std::int32_t>(descriptor.mTransmissionTarget));
    const auto found = map.find(packet.mId);
    if (found == map.end())
    {
        CLog::Instance()->Log("internal", CLog::kError, "PlugInHandler", ":", 289, " [", "CreateParameterPacket", "] ",
                              "processor param id ", packet.mId, " (", descriptor.mName,
                              ") not found on audio engine (map size is ", map.size(), ") '", mName, "'");
        return false;
    }
    if (found->second.mName[0] == '\0')
    {
        CLog::Instance()->Log("process", CLog::kError, "PlugInHandler", ":", 277, " [", "CreateParameterPacket", "] ",
                              "error paramid unknown");
        return false;
    }
    float out = normalizedValue;
    if (!ScaleParamValueToIProcessor(descriptor, found->second.mDiscreteValueCount, out,
                                     normalizedValue))
        CLog::Instance()->Log("parameters", CLog::kError, "PlugInHandler", ":", 283, " [", "CreateParameterPacket",
                              "] ", "couldnot map");
    packet.mValue = out;
    return true;
}

bool PlugInHandler::CreateParameterPacketSilently(const ParamDescriptor& descriptor, ParameterPacket& packet,
                                                  float normalizedValue) const noexcept
{
    packet.mId = descriptor.mPlugInsBinding;
    packet.mSampleOffset = 0;
    if (!mInitialized)
        return false;
    const IdMap& map = GetParameterMap(static_cast<std::int32_t>(descriptor.mTransmissionTarget));
    const auto found = map.find(packet.mId);
    if (found == map.end() || found->second.mName[0] == '\0')
        return false;
    float out = normalizedValue;
    TryScaleParamValueToIProcessor(descriptor, found->second.mDiscreteValueCount, out, normalizedValue);
    packet.mValue = out;
    return true;
}

bool PlugInHandler::ToEngineValue(const ParamDescriptor& descriptor, float& value) const
{
    if (!descriptor.mIsList)
        return true;
    std::int32_t valueCount = 0;
    if (descriptor.mTransmissionTarget == TransmissionTarget::kPreprocessor)
        valueCount = GetProcessorValueCount(descriptor.mPlugInsBinding);
    else if (!mAllContinuous)
        valueCount = GetDiscreteValueCount(descriptor.mPlugInsBinding);
    return ScaleParamValueToIProcessor(descriptor, valueCount, value, value);
}

bool PlugInHandler::SetParameterValue(const ParameterPacket& packet)
{
    if (!mInitialized || mProcessor == nullptr)
        return false;
    mProcessor->SetParameter(static_cast<std::uint32_t>(packet.mId), packet.mValue);
    return mTransitionTriggers.count(packet.mId) != 0;
}

bool PlugInHandler::CheckAsyncLoad()
{
    if (GetVersion() < 7 || mProcessor == nullptr)
        return false;
    const bool loading = static_cast<IProcessor_V7&>(*mProcessor).GetLoadingState();
    if (loading != mLoading)
    {
        if (loading)
            mLoadStart = mNow();
        else
            // The mixer asks on the audio thread: the duration is reported by ReportAudioThreadErrors.
            mFinishedLoadMs.store(
                std::chrono::duration_cast<std::chrono::milliseconds>(mNow() - mLoadStart).count(),
                std::memory_order_release);
    }
    mLoading = loading;
    return loading;
}

} // namespace Quorvel::WrapperLib
