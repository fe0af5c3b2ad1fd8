#pragma once

#include "basictools/DynamicLibrary.h"

namespace Quorvel::Processor {

// Client of the MTS-ESP microtuning library. When the library is installed the client registers
// with it on construction and deregisters on destruction; without it every query answers that
// no tuning master is present. Notes are not retuned: the engine only reports the master.
class MtsEspClient
{
public:
    MtsEspClient();
    ~MtsEspClient();
    MtsEspClient(const MtsEspClient&) = delete;
    MtsEspClient& operator=(const MtsEspClient&) = delete;

    bool IsLibraryLoaded() const { return mHasMaster != nullptr; }
    // Audio thread: one call through a function pointer, nothing else.
    bool HasMaster() const { return mHasMaster != nullptr && mHasMaster(); }

private:
    using VoidFunction = void (*)();
    using BoolFunction = bool (*)();

    DynamicLibrary mLibrary;
    VoidFunction mDeregister = nullptr;
    BoolFunction mHasMaster = nullptr;
};

} // namespace Quorvel::Processor
