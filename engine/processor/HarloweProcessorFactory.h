#pragma once

#include "engine/processor/DsplibProcessor.h"
#include "engine/processor/HarloweProcessor.h"
#include "engine/processor/ProcessorFactory.h"

namespace Quorvel::Processor {

using HarloweDsplibProcessor = DsplibProcessor<HarloweProcessor, true>;

// What the engine library's GetProcessorFactory hands out: the version, maker and product texts
// the plug-in logs, and processors that each hold one complete instrument.
class HarloweProcessorFactory : public ProcessorFactory<HarloweDsplibProcessor>
{
public:
    static constexpr const char* kVersion = "1.0.5.6366";
    static constexpr const char* kVendor = "Quorvel";
    static constexpr const char* kProduct = "Harlowe";

    HarloweProcessorFactory() : ProcessorFactory(kVersion, kVendor, kProduct) {}
};

} // namespace Quorvel::Processor
