#include "engine/processor/MtsEspClient.h"

namespace Quorvel::Processor {

namespace {
// Where the MTS-ESP installer puts the library on Linux.
constexpr const char* kLibraryPath = "/usr/local/lib/libMTS.so";
} // namespace

MtsEspClient::MtsEspClient()
{
    if (!mLibrary.Load(kLibraryPath))
        return;
    auto registerClient = mLibrary.GetFunction<VoidFunction>("MTS_RegisterClient");
    auto deregisterClient = mLibrary.GetFunction<VoidFunction>("MTS_DeregisterClient");
    auto hasMaster = mLibrary.GetFunction<BoolFunction>("MTS_HasMaster");
    // A library without the whole client surface is treated as absent.
    if (registerClient == nullptr || deregisterClient == nullptr || hasMaster == nullptr)
    {
        mLibrary.Close();
        return;
    }
    registerClient();
    mDeregister = deregisterClient;
    mHasMaster = hasMaster;
}

MtsEspClient::~MtsEspClient()
{
    if (mDeregister != nullptr)
        mDeregister();
}

} // namespace Quorvel::Processor
