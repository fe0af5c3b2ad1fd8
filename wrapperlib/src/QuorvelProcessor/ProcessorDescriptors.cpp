#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"

#include "basictools/CLog.h"

namespace Quorvel::WrapperLib {

ProcessorDescriptors::AddResult ProcessorDescriptors::AddDescriptor(const std::string& libraryPath,
                                                                    const std::string& instanceName, bool isMain)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& d : mDescriptors)
        if (d.mProcessorInstanceName == instanceName)
            return AddResult::kDuplicateName;
    if (libraryPath.empty() || instanceName.empty()) {
        CLog::Instance()->Log("description", CLog::kError, "empty id or type of descriptor");
        return AddResult::kRefused;
    }
    ProcessorDescriptor d;
    d.mProcessorType = libraryPath;
    d.mProcessorInstanceName = instanceName;
    d.mProcessorId = static_cast<std::int32_t>(mDescriptors.size());
    d.mIsMain = isMain;
    mDescriptors.push_back(std::move(d));
    return AddResult::kAdded;
}

ProcessorDescriptor ProcessorDescriptors::GetDescriptor(std::int32_t processorId) const
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (processorId >= 0 && static_cast<std::size_t>(processorId) < mDescriptors.size())
            return mDescriptors[static_cast<std::size_t>(processorId)];
    }
    CLog::Instance()->Log("description", CLog::kError, "parameter not found");
    return GetDefaultDescriptor();
}

ProcessorDescriptor ProcessorDescriptors::FindDescriptorByFullname(const std::string& text) const
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& d : mDescriptors)
            if (d.mProcessorType.find(text) != std::string::npos)
                return d;
    }
    CLog::Instance()->Log("description", CLog::kError,
                          "The processor fullname has not been found in any libpath xml tags for ", text);
    return GetDefaultDescriptor();
}

std::optional<ProcessorDescriptor> ProcessorDescriptors::FindByInstanceName(const std::string& instanceName) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& d : mDescriptors)
        if (d.mProcessorInstanceName == instanceName)
            return d;
    return std::nullopt;
}

std::optional<ProcessorDescriptor> ProcessorDescriptors::FindMain() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& d : mDescriptors)
        if (d.mIsMain)
            return d;
    return std::nullopt;
}

std::vector<ProcessorDescriptor> ProcessorDescriptors::GetAll() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDescriptors;
}

std::size_t ProcessorDescriptors::GetCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDescriptors.size();
}

const ProcessorDescriptor& ProcessorDescriptors::GetDefaultDescriptor()
{
    static const ProcessorDescriptor kDefault;
    return kDefault;
}

void ProcessorDescriptors::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDescriptors.clear();
}

} // namespace Quorvel::WrapperLib
