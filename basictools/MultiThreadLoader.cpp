#include "basictools/MultiThreadLoader.h"

#include "basictools/CLog.h"

#include <exception>
#include <map>
#include <memory>
#include <mutex>

namespace Quorvel {

namespace {

struct LoadEntry
{
    std::mutex mutex;
    int status = MultiThreadLoader::kNotLoaded;
};

// One registry for the process: entries are created on first request and never removed, so a
// pointer to one stays valid after the registry lock is released.
struct LoadRegistry
{
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<LoadEntry>, std::less<>> entries;
};

LoadRegistry& Registry()
{
    static LoadRegistry registry;
    return registry;
}

} // namespace

int MultiThreadLoader::Load(const std::string& path, const std::string& argument)
{
    LoadRegistry& registry = Registry();
    std::unique_lock<std::mutex> registryLock(registry.mutex);
    auto& slot = registry.entries[path];
    if (!slot)
        slot = std::make_unique<LoadEntry>();
    LoadEntry& entry = *slot;
    // Entry first, then the registry goes: loads of other paths run in parallel, a second
    // caller for this path waits here until the first is done.
    std::lock_guard<std::mutex> entryLock(entry.mutex);
    registryLock.unlock();

    if (entry.status != kNotLoaded)
        return entry.status;

    mFilePath = path;
    try {
        entry.status = ReadContent(argument);
    } catch (const std::exception& e) {
        CLog::Instance()->Log("description", CLog::kError, "[XML] Error on parse file ", path, " : ", e.what());
        entry.status = kFailed;
    } catch (...) {
        CLog::Instance()->Log("description", CLog::kError, "[XML] Error on parse file ", path);
        entry.status = kFailed;
    }
    return entry.status;
}

int MultiThreadLoader::GetStatus(const std::string& path)
{
    LoadRegistry& registry = Registry();
    LoadEntry* entry = nullptr;
    {
        std::lock_guard<std::mutex> registryLock(registry.mutex);
        const auto found = registry.entries.find(path);
        if (found == registry.entries.end())
            return kNotLoaded;
        entry = found->second.get();
    }
    // The registry is released before waiting on the entry: a load routine that loads another
    // path (which needs the registry) must not be blocked by a caller waiting for its own path.
    std::lock_guard<std::mutex> entryLock(entry->mutex);
    return entry->status;
}

} // namespace Quorvel
