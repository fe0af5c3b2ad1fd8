#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"

#include "basictools/CLog.h"
#include "basictools/DynamicLibrary.h"
#include "basictools/Resources.h"
#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "wrapperlib/src/QuorvelProcessor/CTiming.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInHandlerFactory.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"

#include <exception>
#include <sstream>

namespace Quorvel::WrapperLib {

namespace {

std::string TimingLabel(std::int32_t instrumentId)
{
    std::string label = "PutProcessorInstanceInSlot ";
    if (instrumentId >= 0 && static_cast<unsigned>(instrumentId) < JuceQuorvelLib::kInstrumentCount)
        label += JuceQuorvelLib::GetInstrumentName(static_cast<unsigned>(instrumentId), true);
    return label;
}

} // namespace

PlugInsManager::PlugInsManager(float sampleRate) : mSampleRate(sampleRate), mCache(std::make_unique<PluginCache>())
{
}

PlugInsManager::~PlugInsManager()
{
    // The cache first: its instances, then its disposal worker, which finishes its queue.
    mCache.reset();
    for (auto* set : {&mPendingSlots, &mOutgoingSlots, &mSlots})
        while (!set->empty())
        {
            set->back().Clear();
            set->pop_back();
        }
    mPreProcessorHandler.reset();
    mPlugInFactories.clear();
    while (!mLibraries.empty())
        mLibraries.pop_back();
}

bool PlugInsManager::Init(IParametersModifier* parametersModifier, ITimingSink* timingSink)
{
    mParametersModifier = parametersModifier;
    mTimingSink = timingSink;
    mPluginsLoaded = false;

    const std::vector<ProcessorDescriptor> descriptors = ProcessorDescriptors::Instance()->GetAll();
    const std::size_t slotCount = descriptors.size() == 1 ? 1 : kMaxSlots;
    for (auto* set : {&mSlots, &mOutgoingSlots, &mPendingSlots})
    {
        while (set->size() > slotCount)
        {
            set->back().Clear();
            set->pop_back();
        }
        set->resize(slotCount);
        for (auto& slot : *set)
            slot.Clear();
    }
    for (std::size_t s = 0; s < kMaxSlots; ++s)
    {
        mParamLocks[s].store(0);
        mSlotProcessLocks[s].store(0);
    }

    for (std::size_t i = 0; i < descriptors.size(); ++i)
    {
        const ProcessorDescriptor& d = descriptors[i];
        if (d.mProcessorInstanceName.empty() || d.mProcessorId != static_cast<std::int32_t>(i))
        {
            CLog::Instance()->Log("description", CLog::kError, "one of the processor is bad");
            return false;
        }
        if (mPlugInFactories.count(static_cast<std::int32_t>(i)) != 0)
        {
            ReportDuplicateDescriptor(i);
            return false;
        }
    }
    return true;
}

void PlugInsManager::ReportDuplicateDescriptor(std::size_t index) const
{
    const std::vector<ProcessorDescriptor> descriptors = ProcessorDescriptors::Instance()->GetAll();
    std::ostringstream dump;
    for (std::size_t i = 0; i < descriptors.size(); ++i)
        dump << "ProcessorDescriptor idx" << i << " Type:" << descriptors[i].mProcessorType
             << " Name:" << descriptors[i].mProcessorInstanceName << " Id:" << descriptors[i].mProcessorId << "\n";
    const ProcessorDescriptor& d = descriptors[index];
    CLog::Instance()->Log("description", CLog::kError, "twice the same ", "\n[LOG] ## desc.mProcessorId = ",
                          d.mProcessorId, "\n[LOG] ## desc.mProcessorInstanceName = ", d.mProcessorInstanceName,
                          " ProcessorDescriptor state:\n ", dump.str());
}

bool PlugInsManager::LoadPlugInsFactories()
{
    if (mPluginsLoaded)
    {
        CLog::Instance()->Log("internal", CLog::kError, "Plugins already loaded, no need to reload");
        return true;
    }
    const std::vector<ProcessorDescriptor> descriptors = ProcessorDescriptors::Instance()->GetAll();
    while (mLibraries.size() > descriptors.size())
        mLibraries.pop_back();
    mLibraries.resize(descriptors.size());

    bool result = true;
    for (const ProcessorDescriptor& d : descriptors)
    {
        const std::int32_t id = d.mProcessorId;
        std::string path = d.mProcessorType;
        std::string found;
        bool loaded = false;
        if (!path.empty())
        {
            bool exists = Resources::Instance()->FindFile(path, found);
            if (!exists && path.size() > 2 && path.compare(0, 2, "./") == 0)
            {
                path = path.substr(2);
                found.clear();
                exists = Resources::Instance()->FindFile(path, found);
            }
            if (exists)
            {
                try
                {
                    CLog::Instance()->Log("process", CLog::kNotice, "Loading PlugIn ", found, "...");
                    // The library being replaced stays open until the factories it made are gone.
                    std::unique_ptr<DynamicLibrary> previous = std::move(mLibraries[static_cast<std::size_t>(id)]);
                    mLibraries[static_cast<std::size_t>(id)] = std::make_unique<DynamicLibrary>();
                    const FactoryPair pair =
                        PlugInHandler::LoadPlugIn(*mLibraries[static_cast<std::size_t>(id)], found);
                    Factories& owned = mPlugInFactories[id];
                    owned.mPreProcessorFactory.reset(pair.mPreProcessorFactory);
                    owned.mProcessorFactory.reset(pair.mProcessorFactory);
                    loaded = owned.mProcessorFactory != nullptr;
                }
                catch (...)
                {
                    CLog::Instance()->Log("process", CLog::kError, "ERROR : exception caught");
                    loaded = false;
                }
            }
            else
                CLog::Instance()->Log("process", CLog::kError, "unable to find lib: ", path);
        }
        if (loaded)
        {
            if (d.mIsMain)
                result = PutProcessorInstanceInSlot(mSlots.front(), id, kOwnInstrumentId) && result;
            continue;
        }
        CLog::Instance()->Log("internal", CLog::kError, "could not load the engine ",
                              "\n[LOG] ## processor_name.c_str() = ", d.mProcessorInstanceName);
        result = false;
    }
    mPluginsLoaded = true;
    InitEngineCache();
    return result;
}

bool PlugInsManager::PutProcessorInstanceInSlot(PlugInSlot& slot, std::int32_t processorId, std::int32_t instrumentId)
{
    CTiming timing(TimingLabel(instrumentId), "timing", CLog::kInfo, true);
    if (mParametersModifier == nullptr)
        return false;

    if (slot.HasHandler())
    {
        if (slot.mProcessorId == processorId)
            return SetUpPluginSlot(slot);
        AddToCacheOrDestroy(std::move(slot));
    }
    if (processorId == -1)
    {
        slot.mProcessorId = -1;
        return true;
    }

    const auto cached = mCache->FindOldest(processorId);
    if (cached != mCache->GetEntries().end())
    {
        slot = std::move(cached->second);
        mCache->Remove(cached);
        if (slot.mHandler->GetInfo().mVersion > 5)
            if (auto* processor = static_cast<Processor::IProcessor_V6*>(slot.mHandler->GetProcessor()))
                processor->OnLeaveCache();
        return SetUpPluginSlot(slot);
    }

    if (CountHandlers() + mCache->GetSize() >= mInstanceLimit)
        EvictCachedInstance();
    return CreatePlugInHandler(slot, processorId, instrumentId, instrumentId == kLegacyInfoInstrumentId);
}

bool PlugInsManager::CreatePlugInHandler(PlugInSlot& slot, std::int32_t processorId, std::int32_t instrumentId,
                                         bool legacyInfo)
{
    slot.Clear();
    slot.mProcessorId = processorId;

    const auto factories = mPlugInFactories.find(processorId);
    if (factories == mPlugInFactories.end())
    {
        CLog::Instance()->Log("process", CLog::kError, "invalid processorid ", processorId, " for mPlugInFactories");
        return false;
    }
    if (!factories->second.mProcessorFactory)
    {
        CLog::Instance()->Log("process", CLog::kError, "invalid handler ", processorId, " for mPlugInFactories");
        return false;
    }
    const Processor::IProcessorFactory& factory = *factories->second.mProcessorFactory;
    const std::string name(factory.mName, strnlen(factory.mName, Processor::kTextFieldSize));
    const FactoryPair pair{factories->second.mPreProcessorFactory.get(), factories->second.mProcessorFactory.get()};
    {
        std::unique_lock<std::mutex> lock(mPreProcessorMutex, std::defer_lock);
        if (pair.mPreProcessorFactory != nullptr)
            lock.lock();
        slot.mHandler = CreateHandlerForFactories(name, instrumentId, pair, mPreProcessorHandler, mTimingSink);
    }
    bool bound = false;
    try
    {
        bound = slot.mHandler && slot.mHandler->InitProcessor(legacyInfo);
    }
    catch (const std::exception& e)
    {
        // A processor that cannot be bound (duplicate parameter names) fails like any other.
        CLog::Instance()->Log("internal", CLog::kError, e.what());
    }
    if (!bound)
    {
        CLog::Instance()->Log("internal", CLog::kError, "could not init the engine ", name);
        return false;
    }
    slot.mNeedsBinding = true;
    return SetUpPluginSlot(slot);
}

bool PlugInsManager::SetUpPluginSlot(PlugInSlot& slot)
{
    if (!slot.HasHandler())
    {
        slot.mSampleRate = 0.0f;
        slot.mFixedBlockSize.reset();
        return true;
    }
    bool result = true;
    if (slot.mSampleRate != mSampleRate)
    {
        float rate = mSampleRate;
        if (slot.mHandler->Init(&rate))
            slot.mSampleRate = mSampleRate;
        else
        {
            CLog::Instance()->Log("init", CLog::kError, "error when setting processor::setup on plug in handler ",
                                  slot.mHandler->GetName(), " PlugInsManager:", __LINE__, " [SetUpPluginSlot]");
            slot.mSampleRate = 0.0f;
            result = false;
        }
    }
    if (slot.mFixedBlockSize == mFixedBlockSize)
        return result;
    if (slot.mHandler->SetFixedBlockSize(mFixedBlockSize))
    {
        slot.mFixedBlockSize = mFixedBlockSize;
        return result;
    }
    CLog::Instance()->Log("init", CLog::kError, "error when setting processor::setup on plug in handler ",
                          slot.mHandler->GetName(), " PlugInsManager:", __LINE__, " [SetUpPluginSlot]");
    slot.mFixedBlockSize.reset();
    return false;
}

std::uint32_t PlugInsManager::CountInstances(std::int32_t processorId) const
{
    std::uint32_t count = 0;
    for (const auto* set : {&mSlots, &mOutgoingSlots, &mPendingSlots})
        for (const auto& slot : *set)
            if (slot.mProcessorId == processorId)
                ++count;
    return count + static_cast<std::uint32_t>(mCache->GetCount(processorId));
}

std::uint32_t PlugInsManager::CountHandlers() const
{
    std::uint32_t count = 0;
    for (const auto* set : {&mSlots, &mOutgoingSlots, &mPendingSlots})
        for (const auto& slot : *set)
            if (slot.HasHandler())
                ++count;
    return count;
}

std::uint32_t PlugInsManager::CountSlotHandlers() const
{
    std::uint32_t count = 0;
    for (const auto& slot : mSlots)
        if (slot.HasHandler())
            ++count;
    return count;
}

bool PlugInsManager::EvictCachedInstance()
{
    for (PluginCache::Entry* entry : mCache->GetOrder())
    {
        const std::int32_t id = entry->first;
        const std::uint32_t count = CountInstances(id);
        if (static_cast<std::int64_t>(count) <= QuotaOf(id).mMinCount)
            continue;
        auto& table = mCache->GetEntries();
        for (auto [first, last] = table.equal_range(id); first != last; ++first)
            if (&*first == entry)
            {
                mCache->Remove(first);
                return true;
            }
    }
    return false;
}

bool PlugInsManager::CreateParameterPacketForSlot(std::size_t slotIndex, const ParamDescriptor& descriptor,
                                                  Processor::ParameterPacket& packet, float value) const
{
    if (slotIndex >= mSlots.size() || !mSlots[slotIndex].HasHandler())
        return false;
    return mSlots[slotIndex].mHandler->CreateParameterPacket(descriptor, packet, value);
}

const PlugInsManager::Factories* PlugInsManager::FindFactories(std::int32_t processorId) const
{
    const auto it = mPlugInFactories.find(processorId);
    return it == mPlugInFactories.end() ? nullptr : &it->second;
}

bool PlugInsManager::IsLibraryLoaded(std::int32_t processorId) const
{
    return processorId >= 0 && static_cast<std::size_t>(processorId) < mLibraries.size() &&
           mLibraries[static_cast<std::size_t>(processorId)] && mLibraries[static_cast<std::size_t>(processorId)]->IsLoaded();
}

} // namespace Quorvel::WrapperLib
