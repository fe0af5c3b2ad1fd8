#pragma once

#include "engine/processor/ProcessorInterface.h"

#include <new>

namespace Quorvel::Processor {

// A factory whose processors are `ProcessorT` (a DsplibProcessor over one instrument). The
// caller owns the factory and every processor, deletes the processors first, then the factory,
// and closes the library last.
template <class ProcessorT>
class ProcessorFactory : public IProcessorFactory
{
public:
    ProcessorFactory(const char* version, const char* vendor, const char* name)
        : IProcessorFactory(version, vendor, name)
    {
    }

    int32_t GetInterfaceVersion() override { return kProcessorInterfaceVersion; }

    // Null when the memory block can't be had; an exception thrown while the instrument is
    // built releases what was built and the block, and reaches the caller.
    IProcessor* CreateProcessor() override
    {
        static_assert(alignof(ProcessorT) >= 16, "the modules hold vector-aligned members");
        return new (std::nothrow) ProcessorT();
    }
};

} // namespace Quorvel::Processor
