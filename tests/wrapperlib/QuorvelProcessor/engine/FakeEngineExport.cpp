// The fake engine's exports: compiled into the fake engine libraries only (the test program's
// glob sees this file too and compiles it empty).
#ifdef HARLOWE_FAKE_ENGINE_LIBRARY

#include "tests/wrapperlib/QuorvelProcessor/engine/FakeEngine.h"

namespace {
Quorvel::test::FakeEngineConfig gConfig;
}

#define FAKE_ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_ENGINE_EXPORT Quorvel::test::FakeEngineConfig* GetFakeEngineConfig()
{
    return &gConfig;
}

#ifndef HARLOWE_FAKE_ENGINE_NO_FACTORY
FAKE_ENGINE_EXPORT Quorvel::Processor::IProcessorFactory* GetProcessorFactory()
{
    if (gConfig.mNullProcessorFactory)
        return nullptr;
    return new Quorvel::test::FakeFactory(gConfig, false);
}
#endif

#ifdef HARLOWE_FAKE_ENGINE_WITH_PRE
FAKE_ENGINE_EXPORT Quorvel::Processor::IProcessorFactory* GetPreProcessorFactory()
{
    if (gConfig.mPreParameterCount == 0)
        return nullptr;
    return new Quorvel::test::FakeFactory(gConfig, true);
}
#endif

#endif
