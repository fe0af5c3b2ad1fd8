#pragma once

#include "basictools/DynamicLibrary.h"
#include "engine/processor/ProcessorInterface.h"

#include <string>

namespace Quorvel::tools {

// An engine library opened the way the plug-in opens it (dlopen, local symbols, lazy binding)
// and the factory its "GetProcessorFactory" returned. The factory is deleted and the library
// closed on destruction, so every processor created from it must be gone by then.
class EngineLibrary
{
public:
    // Throws CException with the plug-in's loader messages: a missing file, a library the
    // loader refuses, a missing entry point, a null factory or a factory of an interface
    // version older than the processor calls this host makes.
    explicit EngineLibrary(const std::string& path);
    ~EngineLibrary();

    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    Processor::IProcessorFactory& Factory() { return *mFactory; }
    int InterfaceVersion() const { return mInterfaceVersion; }
    const std::string& Path() const { return mPath; }
    // "name version (vendor)" from the factory's three texts.
    std::string Description() const;

    // The oldest interface whose block entry (`Process`) this host calls.
    static constexpr int kMinimumInterfaceVersion = 8;

private:
    std::string mPath;
    DynamicLibrary mLibrary;
    Processor::IProcessorFactory* mFactory = nullptr;
    int mInterfaceVersion = 0;
};

} // namespace Quorvel::tools
