#include "platform/vst3entry/ModuleLifetime.h"

#include "basictools/ModulePaths.h"

#include <dlfcn.h>
#include <link.h>

#include <mutex>

namespace Quorvel::Platform {

namespace {

struct ModuleState
{
    std::mutex mutex;
    int entries = 0;
    std::string path;
};

ModuleState& State()
{
    static ModuleState state;
    return state;
}

std::string PathFromHandle(void* handle)
{
    if (handle != nullptr)
    {
        link_map* map = nullptr;
        if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr
            && map->l_name[0] != '\0')
            return map->l_name;
    }
    return GetDyLibFullPath();
}

} // namespace

bool EnterModule(void* sharedLibraryHandle)
{
    ModuleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.entries++ == 0)
        state.path = PathFromHandle(sharedLibraryHandle);
    return true;
}

bool ExitModule()
{
    ModuleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.entries == 0)
        return false;
    --state.entries;
    return true;
}

int GetModuleEntryCount()
{
    ModuleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.entries;
}

std::string GetEnteredModulePath()
{
    ModuleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.path;
}

} // namespace Quorvel::Platform
