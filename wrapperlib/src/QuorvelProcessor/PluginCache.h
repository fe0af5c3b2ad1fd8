#pragma once

#include "wrapperlib/src/QuorvelProcessor/PlugInSlot.h"
#include "wrapperlib/src/QuorvelProcessor/PluginGC.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Quorvel::WrapperLib {

// Ready-made engine instances that are in no slot, keyed by processor id, with the order they
// came in (oldest first), and the disposal worker for the instances that are let go. Not
// thread-safe: the slot manager's callers never run two operations on it at once.
class PluginCache
{
public:
    using Table = std::unordered_multimap<std::int32_t, PlugInSlot>;
    using Entry = Table::value_type;

    // Starts the disposal thread "PluginGC".
    PluginCache();
    // Destroys every cached instance on the calling thread, then lets the disposal worker finish
    // its queue: no instance outlives the cache.
    ~PluginCache();
    PluginCache(const PluginCache&) = delete;
    PluginCache& operator=(const PluginCache&) = delete;

    // Takes over a record that holds a handler; tells an engine of interface 6 and later.
    void Add(PlugInSlot&& record);
    // Drops an entry (disposing of its handler, if it still holds one); returns the entry that
    // followed it in the table's order.
    Table::iterator Remove(Table::iterator entry);
    // The oldest entry of a processor id, or end().
    Table::iterator FindOldest(std::int32_t processorId);
    // Destroys every cached handler here and now, not through the disposal worker.
    void DestroyAll();

    std::size_t GetSize() const { return mCachedInstances.size(); }
    std::size_t GetCount(std::int32_t processorId) const { return mCachedInstances.count(processorId); }
    bool IsEmpty() const { return mCachedInstances.empty(); }
    Table& GetEntries() { return mCachedInstances; }
    // Oldest first. The pointers stay valid while their entries stay in the table.
    const std::vector<Entry*>& GetOrder() const { return mCacheOrder; }
    PluginGC& GetDisposal() { return mDisposal; }

private:
    PluginGC mDisposal;
    Table mCachedInstances;
    std::vector<Entry*> mCacheOrder;
};

} // namespace Quorvel::WrapperLib
