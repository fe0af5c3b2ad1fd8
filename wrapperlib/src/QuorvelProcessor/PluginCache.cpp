#include "wrapperlib/src/QuorvelProcessor/PluginCache.h"

#include <algorithm>

namespace Quorvel::WrapperLib {

namespace {

Processor::IProcessor_V6* CacheAwareProcessor(const PlugInSlot& record)
{
    if (!record.mHandler || record.mHandler->GetInfo().mVersion < 6)
        return nullptr;
    return static_cast<Processor::IProcessor_V6*>(record.mHandler->GetProcessor());
}

} // namespace

PluginCache::PluginCache()
{
    mCachedInstances.max_load_factor(1.0f);
    mDisposal.Start("PluginGC");
}

PluginCache::~PluginCache()
{
    DestroyAll();
}

void PluginCache::Add(PlugInSlot&& record)
{
    if (Processor::IProcessor_V6* processor = CacheAwareProcessor(record))
        processor->OnEnterCache();
    const std::int32_t id = record.mProcessorId;
    // Equal keys stand together; inserting at the last of them keeps their arrival order.
    auto hint = mCachedInstances.end();
    for (auto [first, last] = mCachedInstances.equal_range(id); first != last; ++first)
        hint = first;
    auto entry = hint == mCachedInstances.end() ? mCachedInstances.emplace(id, std::move(record))
                                                : mCachedInstances.emplace_hint(hint, id, std::move(record));
    mCacheOrder.push_back(&*entry);
}

PluginCache::Table::iterator PluginCache::Remove(Table::iterator entry)
{
    Entry* address = &*entry;
    const auto inOrder = std::find(mCacheOrder.begin(), mCacheOrder.end(), address);
    if (inOrder != mCacheOrder.end())
        mCacheOrder.erase(inOrder);
    if (entry->second.HasHandler())
        mDisposal.Dispose(std::move(entry->second));
    return mCachedInstances.erase(entry);
}

PluginCache::Table::iterator PluginCache::FindOldest(std::int32_t processorId)
{
    for (Entry* entry : mCacheOrder)
    {
        if (entry->first != processorId)
            continue;
        for (auto [first, last] = mCachedInstances.equal_range(processorId); first != last; ++first)
            if (&*first == entry)
                return first;
    }
    return mCachedInstances.end();
}

void PluginCache::DestroyAll()
{
    mCacheOrder.clear();
    for (auto& [id, record] : mCachedInstances)
        record.Clear();
    mCachedInstances.clear();
}

} // namespace Quorvel::WrapperLib
