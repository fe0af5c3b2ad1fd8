#pragma once

#include "basictools/CSingleton.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::WrapperLib {

// One engine processor named by an instrument's contents file.
struct ProcessorDescriptor
{
    std::string mProcessorType;         // path of the engine library
    std::string mProcessorInstanceName; // identity of the processor in the process
    std::int32_t mProcessorId = -1;     // position in the list
    bool mIsMain = false;
};

// The engine processors of every contents file read by the process, in the order they were
// read. Contents files of different instruments may be read at the same time by different
// plug-in instances, so every operation takes the list's lock and lookups return copies.
class ProcessorDescriptors : public CSingleton<ProcessorDescriptors>
{
public:
    enum class AddResult
    {
        kAdded,
        kDuplicateName, // a record already carries the instance name; nothing added
        kRefused,       // empty path or instance name; logged, nothing added
    };

    // Appends a record whose id is its position. Checking the name and appending happen under
    // one lock, so two reads cannot both add the same instance name.
    AddResult AddDescriptor(const std::string& libraryPath, const std::string& instanceName, bool isMain);

    // The record at a position; past the end logs "parameter not found" and gives the default
    // record (empty texts, id -1, not main).
    ProcessorDescriptor GetDescriptor(std::int32_t processorId) const;
    // The first record whose library path contains the text; otherwise logged, the default record.
    ProcessorDescriptor FindDescriptorByFullname(const std::string& text) const;
    std::optional<ProcessorDescriptor> FindByInstanceName(const std::string& instanceName) const;
    std::optional<ProcessorDescriptor> FindMain() const;
    std::vector<ProcessorDescriptor> GetAll() const;
    std::size_t GetCount() const;
    static const ProcessorDescriptor& GetDefaultDescriptor();

    // Forgets every record: a fresh process for tests and tools that read several descriptions.
    void Clear();

private:
    mutable std::mutex mMutex;
    std::vector<ProcessorDescriptor> mDescriptors;
};

} // namespace Quorvel::WrapperLib
