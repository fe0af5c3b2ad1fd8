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
    LoadEntry* found = nullptr;
    {
        std::lock_guard<std::mutex> registryLock(registry.mutex);
        auto& slot = registry.entries[path];
        if (!slot)
            slot = std::make_unique<LoadEntry>();
        found = slot.get();
    }
    // The registry is released before waiting on the entry: a load routine may load another
    // path (taking the registry while it holds its own entry), so holding the registry while
    // waiting here could deadlock with it. Loads of other paths run in parallel; a second
    // caller for this path waits here until the first is done.
    LoadEntry& entry = *found;
    std::lock_guard<std::mutex> entryLock(entry.mutex);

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
    // As in Load: never wait on an entry with the registry held.
    std::lock_guard<std::mutex> entryLock(entry->mutex);
    return entry->status;
}

} // namespace Quorvel
