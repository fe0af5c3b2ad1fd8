#include "basictools/CLog.h"
#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "wrapperlib/src/QuorvelProcessor/CTiming.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <filesystem>
#include <list>

namespace Quorvel::WrapperLib {

namespace {

// The instrument a non-main processor belongs to: the first component of its library path that
// names an instrument of the registry.
std::int32_t InstrumentOfLibraryPath(const std::string& libraryPath)
{
    for (const auto& component : std::filesystem::path(libraryPath))
        if (const int id = JuceQuorvelLib::GetInstrumentIdFromName(component.string()); id != 0)
            return id;
    return 0;
}

} // namespace

bool PlugInsManager::AddToCacheOrDestroy(PlugInSlot&& incoming)
{
    PlugInSlot record = std::move(incoming);
    CTiming timing("AddToCacheOrDestroy " + (record.HasHandler() ? record.mHandler->GetName() : std::string("Unknown")),
                   "timing", CLog::kNotice, true);
    // An instance that never initialised would only fail again in a slot: it is let go.
    if (!record.HasHandler() || !record.mHandler->IsInitialized())
    {
        mCache->GetDisposal().Dispose(std::move(record));
        return false;
    }

    const std::int32_t id = record.mProcessorId;
    const std::uint32_t live = CountInstances(id);
    const std::uint32_t total = CountHandlers() + static_cast<std::uint32_t>(mCache->GetSize());
    std::int32_t mainId = ProcessorDescriptors::GetDefaultDescriptor().mProcessorId;
    if (const auto main = ProcessorDescriptors::Instance()->FindMain())
        mainId = main->mProcessorId;
    else
        CLog::Instance()->Log("description", CLog::kError, "ProcessorDescriptors: main processor not found.");

    const bool isMain = id == mainId;
    if (!isMain && (mInstanceLimit == 0 || live >= QuotaOf(id).mMaxCount))
    {
        mCache->GetDisposal().Dispose(std::move(record));
        return false;
    }
    if (total < mInstanceLimit || EvictCachedInstance() || isMain)
    {
        mCache->Add(std::move(record));
        return true;
    }
    mCache->GetDisposal().Dispose(std::move(record));
    return false;
}

void PlugInsManager::InitEngineCache()
{
    const std::uint32_t limit = mInstanceLimit;
    if (limit == 0)
    {
        mCache->DestroyAll();
        return;
    }

    auto& table = mCache->GetEntries();
    for (auto& [processorId, quota] : mCacheQuota)
    {
        if (quota.mMaxCount < static_cast<std::uint32_t>(quota.mMinCount))
            quota.mMinCount = static_cast<std::int32_t>(quota.mMaxCount);
        std::uint32_t used = 0;
        for (const auto& slot : mSlots)
            if (slot.mProcessorId == processorId)
                ++used;
        std::uint32_t cached = static_cast<std::uint32_t>(mCache->GetCount(processorId));
        while (used + cached > quota.mMaxCount && cached > 0)
        {
            mCache->Remove(mCache->FindOldest(processorId));
            --cached;
        }
    }

    const std::uint32_t inSlots = CountSlotHandlers();
    while (!table.empty() && table.size() + inSlots > limit)
        mCache->Remove(table.begin());

    CLog::Instance()->Log("init", CLog::kNotice, "Initializing audio engine cache...");
    boost::asio::thread_pool pool(kCachePoolThreads);

    // Planned records, in the order their tasks were posted; a list keeps each task's record in
    // place while later ones are added.
    std::list<PlugInSlot> fill;
    std::uint64_t planned = table.size();
    for (auto& [processorId, quota] : mCacheQuota)
    {
        const std::int64_t want = std::max<std::int64_t>(
            0, static_cast<std::int64_t>(quota.mMinCount) - static_cast<std::int64_t>(CountInstances(processorId)));
        const std::uint64_t room = planned + inSlots >= limit ? 0 : limit - planned - inSlots;
        const std::uint64_t k = std::min<std::uint64_t>(static_cast<std::uint64_t>(want), room);
        for (std::uint64_t i = 0; i < k; ++i)
        {
            PlugInSlot& record = fill.emplace_back();
            const std::int32_t id = processorId;
            boost::asio::post(pool, [this, id, &record] { CreateCachedEngineTask(id, record); });
        }
        planned += k;
    }

    CTiming timing("Create " + std::to_string(fill.size()) + " engines in cache", "timing", CLog::kNotice, true);
    pool.join();
    for (PlugInSlot& record : fill)
    {
        if (!record.HasHandler())
            continue; // no factory for it: nothing to keep
        if (!record.mHandler->IsInitialized())
        {
            // Built but not bound: it would fail in any slot it is given to.
            mCache->GetDisposal().Dispose(std::move(record));
            continue;
        }
        mCache->Add(std::move(record));
    }
}

void PlugInsManager::CreateCachedEngineTask(std::int32_t processorId, PlugInSlot& record)
{
    // GetDescriptor logs an id past the list and gives the default descriptor.
    const ProcessorDescriptor descriptor = ProcessorDescriptors::Instance()->GetDescriptor(processorId);
    const std::int32_t instrumentId =
        descriptor.mIsMain ? kOwnInstrumentId : InstrumentOfLibraryPath(descriptor.mProcessorType);
    try
    {
        if (CreatePlugInHandler(record, processorId, instrumentId, false))
            return;
    }
    catch (const std::exception& e)
    {
        CLog::Instance()->Log("init", CLog::kError, "Engine creation failed: ", e.what());
    }
    CLog::Instance()->Log("init", CLog::kError, "Failed to create processor for ", descriptor.mProcessorInstanceName);
}

} // namespace Quorvel::WrapperLib
