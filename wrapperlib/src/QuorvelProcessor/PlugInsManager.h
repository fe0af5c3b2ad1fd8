#pragma once

#include "engine/processor/ProcessorInterface.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/QuorvelProcessor/IParametersModifier.h"
#include "wrapperlib/src/QuorvelProcessor/ITimingSink.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInSlot.h"
#include "wrapperlib/src/QuorvelProcessor/PluginCache.h"
#include "wrapperlib/src/QuorvelProcessor/PrePlugInHandler.h"
#include "wrapperlib/src/QuorvelProcessor/SlotDescription.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Quorvel {
class DynamicLibrary;
}

namespace Quorvel::WrapperLib {

// How many instances of one processor the engine cache keeps ready and allows at most.
struct CacheQuota
{
    std::int32_t mMinCount = 0;
    std::uint32_t mMaxCount = 4;
};

// Owner of everything that makes the sound engine run for one plug-in instance: the engine
// libraries of the processor descriptors, their factories, the handler of every processor
// instance, the slots instances play in and the cache of ready instances.
//
// Threads: set-up (Init, LoadPlugInsFactories, InitEngineCache) and slot changes run on the
// message thread or the preset loader, one at a time; the engine cache's pool creates handlers
// only in its own records while InitEngineCache waits for it. No instance is ever deleted on
// the audio thread: one that leaves a slot goes to the cache or to the disposal thread.
class PlugInsManager
{
public:
    using PluginCache = WrapperLib::PluginCache;

    static constexpr std::size_t kMaxSlots = 3;
    static constexpr std::int32_t kOwnInstrumentId = 92;
    // The instrument whose processors only understand the first info record.
    static constexpr std::int32_t kLegacyInfoInstrumentId = 16;
    static constexpr unsigned kCachePoolThreads = 4;

    // An owned factory pair of one engine library.
    struct Factories
    {
        std::unique_ptr<Processor::IProcessorFactory> mPreProcessorFactory;
        std::unique_ptr<Processor::IProcessorFactory> mProcessorFactory;
    };

    explicit PlugInsManager(float sampleRate = 44100.0f);
    // Releases, in order: the cache (its instances, then its disposal worker), the slot sets,
    // the shared pre-processor handler, the factories and at last the libraries, so that every
    // processor is deleted while the library that made it is still open.
    ~PlugInsManager();
    PlugInsManager(const PlugInsManager&) = delete;
    PlugInsManager& operator=(const PlugInsManager&) = delete;

    // Sizes and empties the slot sets and checks the processor descriptors.
    bool Init(IParametersModifier* parametersModifier, ITimingSink* timingSink);
    // Opens every descriptor's library, keeps its factories and puts each main processor into
    // the first slot; a second call does nothing.
    bool LoadPlugInsFactories();

    // Makes `slot` hold an instance of the processor (-1: none), set up for the current rate:
    // the instance already there, else a cached one, else a new one.
    bool PutProcessorInstanceInSlot(PlugInSlot& slot, std::int32_t processorId, std::int32_t instrumentId);
    // Builds and binds a new handler for the processor in `slot` (deleting what it held).
    bool CreatePlugInHandler(PlugInSlot& slot, std::int32_t processorId, std::int32_t instrumentId, bool legacyInfo);
    // Brings the slot's handler to the manager's sample rate and fixed block size.
    bool SetUpPluginSlot(PlugInSlot& slot);
    // Records of the processor in the three slot sets and the cache.
    std::uint32_t CountInstances(std::int32_t processorId) const;
    // Frees the oldest cached instance whose processor has more than its minimum count.
    bool EvictCachedInstance();
    bool CreateParameterPacketForSlot(std::size_t slotIndex, const ParamDescriptor& descriptor,
                                      Processor::ParameterPacket& packet, float value) const;

    // Engine cache: applies the limit and quotas, then builds the missing instances on a pool
    // of kCachePoolThreads threads and waits for them.
    void InitEngineCache();
    // Keeps an instance that left its slot in the cache, or hands it to the disposal thread.
    // True when kept.
    bool AddToCacheOrDestroy(PlugInSlot&& record);
    // One fill task of InitEngineCache: a new instance of the processor in `record`.
    void CreateCachedEngineTask(std::int32_t processorId, PlugInSlot& record);

    // ---- Binding host parameters to engine parameters (message thread, slot lock held) -------
    // Binds one slot and pushes every value of the preset (fromPreset) or of the host's state.
    bool BindSlotParams(PlugInSlot& slot, bool fromPreset, const SlotDescription& description,
                        const ParameterPushHook& hook = {});
    // Binds every descriptor of the slot's instrument, once per instance.
    bool InitBindingParamIds(PlugInSlot& slot, const SlotDescription& description);
    bool InitBindingParamId(PlugInSlot& slot, std::uint32_t globalId, std::uint32_t slotIndex, std::uint32_t localId,
                            const ParamDescriptor& descriptor, ParameterDescriptors& descriptors,
                            const SlotDescription& description);
    bool ReportUnboundParam(ParameterDescriptors& descriptors, std::uint32_t localId, const ParamDescriptor& descriptor,
                            const PlugInHandler& handler);
    // The published read-back lists, one record per slot, after taking the audio thread's news.
    std::array<ReadBackRecord, kMaxSlots>& SwapReadBackLists();
    // The lists the audio thread writes (for tests and the controller's first pass).
    std::array<ReadBackRecord, kMaxSlots>& GetWrittenReadBackLists() { return mReadBackLists[mWrittenSet]; }

    // ---- Audio thread ---------------------------------------------------------------------------
    // Reads the engine values of a slot's read-back lists; false when its lock was busy.
    bool ReadBackSlot(std::uint32_t slot);
    void ReadBackEngineValue(ReadBackEntry& entry, PlugInHandler& handler);
    // The current engine of a slot, null (logged) past the slot count.
    PlugInHandler* GetSlotHandler(std::uint32_t slot);

    // ---- Other threads --------------------------------------------------------------------------
    // Takes a slot's outgoing engine out (to the cache or the disposal thread); waits while the
    // audio thread runs it. Never on the audio thread.
    void RemoveProcessorFromSlot(std::uint32_t slot);
    // Sets every slot's engine up for a new rate and fixed block size, then resets them.
    bool SetSampleRate(float sampleRate, std::optional<std::uint32_t> fixedBlockSize);

    // Settings applied by the controller's processing set-up.
    void SetSampleRate(float sampleRate) { mSampleRate = sampleRate; }
    float GetSampleRate() const { return mSampleRate; }
    void SetFixedBlockSize(std::optional<std::uint32_t> blockSize) { mFixedBlockSize = blockSize; }
    std::optional<std::uint32_t> GetFixedBlockSize() const { return mFixedBlockSize; }
    void SetInstanceLimit(std::uint32_t limit) { mInstanceLimit = limit; }
    std::uint32_t GetInstanceLimit() const { return mInstanceLimit; }
    // A lookup of an id without entry adds one holding 0 and 4.
    std::unordered_map<std::int32_t, CacheQuota>& GetCacheQuota() { return mCacheQuota; }
    void SetTransitionKind(std::int32_t kind) { mTransitionKind = kind; }
    std::int32_t GetTransitionKind() const { return mTransitionKind; }
    void SetWaitForAsyncLoad(bool wait) { mWaitForAsyncLoad = wait; }
    bool GetWaitForAsyncLoad() const { return mWaitForAsyncLoad; }

    bool ArePluginsLoaded() const { return mPluginsLoaded; }
    std::vector<PlugInSlot>& GetSlots() { return mSlots; }
    std::vector<PlugInSlot>& GetOutgoingSlots() { return mOutgoingSlots; }
    std::vector<PlugInSlot>& GetPendingSlots() { return mPendingSlots; }
    PluginCache& GetCache() { return *mCache; }
    const Factories* FindFactories(std::int32_t processorId) const;
    std::size_t GetLibraryCount() const { return mLibraries.size(); }
    bool IsLibraryLoaded(std::int32_t processorId) const;
    IParametersModifier* GetParametersModifier() const { return mParametersModifier; }
    ITimingSink* GetTimingSink() const { return mTimingSink; }

    // Per-slot locks of the active and outgoing sets (0 free, 1 audio thread, 2 a slot change)
    // with their waiting flags, and the read-back locks; the mixer's protocol uses them.
    std::array<std::atomic<std::uint32_t>, kMaxSlots>& GetSlotProcessLocks() { return mSlotProcessLocks; }
    std::array<std::atomic<bool>, kMaxSlots>& GetSlotWaitingFlags() { return mSlotWaiting; }
    std::array<std::atomic<std::uint32_t>, kMaxSlots>& GetOutgoingProcessLocks() { return mOutgoingProcessLocks; }
    std::array<std::atomic<bool>, kMaxSlots>& GetOutgoingWaitingFlags() { return mOutgoingWaiting; }
    std::array<std::atomic<std::uint32_t>, kMaxSlots>& GetParamLocks() { return mParamLocks; }

private:
    std::uint32_t CountHandlers() const;
    std::uint32_t CountSlotHandlers() const;
    CacheQuota& QuotaOf(std::int32_t processorId) { return mCacheQuota[processorId]; }
    void ReportDuplicateDescriptor(std::size_t index) const;

    IParametersModifier* mParametersModifier = nullptr;
    ITimingSink* mTimingSink = nullptr;
    float mSampleRate = 44100.0f;
    std::optional<std::uint32_t> mFixedBlockSize;
    bool mPluginsLoaded = false;
    std::int32_t mTransitionKind = 0;
    bool mWaitForAsyncLoad = false;
    std::vector<std::unique_ptr<DynamicLibrary>> mLibraries;
    std::map<std::int32_t, Factories> mPlugInFactories;
    std::unique_ptr<PrePlugInHandler> mPreProcessorHandler;
    // The fill's pool threads may create the shared pre-processor handler.
    std::mutex mPreProcessorMutex;
    std::vector<PlugInSlot> mSlots;
    std::vector<PlugInSlot> mOutgoingSlots;
    std::vector<PlugInSlot> mPendingSlots;
    std::unique_ptr<PluginCache> mCache;
    std::unordered_map<std::int32_t, CacheQuota> mCacheQuota;
    std::uint32_t mInstanceLimit = 0;
    std::array<std::atomic<std::uint32_t>, kMaxSlots> mParamLocks{};
    std::array<std::atomic<std::uint32_t>, kMaxSlots> mSlotProcessLocks{};
    std::array<std::atomic<bool>, kMaxSlots> mSlotWaiting{};
    std::array<std::atomic<std::uint32_t>, kMaxSlots> mOutgoingProcessLocks{};
    std::array<std::atomic<bool>, kMaxSlots> mOutgoingWaiting{};

    // Two sets of read-back records: the audio thread writes one, the controller reads the other.
    std::array<std::array<ReadBackRecord, kMaxSlots>, 2> mReadBackLists;
    int mWrittenSet = 0;
    std::atomic<bool> mReadBackChanged{false};
    std::vector<std::uint8_t> mReadBackScratch;
    // What binding hands the processor once after the value push: a whole-block context.
    std::unique_ptr<Processor::ProcessDataWithBuffers> mBindingContext;
    std::array<std::vector<std::vector<float>>, 3> mBindingBuffers;
    std::array<std::vector<float*>, 3> mBindingPointers;
};

} // namespace Quorvel::WrapperLib
