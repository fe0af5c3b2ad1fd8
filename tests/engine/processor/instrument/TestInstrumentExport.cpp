// The test instrument's engine library: compiled into harlowe_test_instrument only (the test
// program's glob sees this file too and compiles it empty).
#ifdef HARLOWE_TEST_INSTRUMENT_LIBRARY

#include "engine/processor/DsplibProcessor.h"
#include "engine/processor/ProcessorFactory.h"
#include "tests/engine/processor/instrument/TestInstrument.h"

extern "C" __attribute__((visibility("default"))) Quorvel::Processor::IProcessorFactory* GetProcessorFactory()
{
    using Processor = Quorvel::Processor::DsplibProcessor<Quorvel::test::TestInstrument, true>;
    return new Quorvel::Processor::ProcessorFactory<Processor>("1.0.5.6366", "Quorvel", "Harlowe Test Tree");
}

#endif
