// The engine library's only export. Compiled into libharloweProcessor.so alone (not into the
// area library), so no test program or other library carries a second definition.
#include "engine/processor/HarloweProcessorFactory.h"

extern "C" __attribute__((visibility("default"))) Quorvel::Processor::IProcessorFactory* GetProcessorFactory()
{
    return new Quorvel::Processor::HarloweProcessorFactory();
}
