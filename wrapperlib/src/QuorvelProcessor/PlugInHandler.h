#pragma once

#include "engine/processor/ProcessorInterface.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "wrapperlib/src/QuorvelProcessor/ITimingSink.h"
#include "wrapperlib/src/QuorvelProcessor/Rebufferizer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Quorvel {
class DynamicLibrary;
}

namespace Quorvel::WrapperLib {

// The two factories an engine library hands out. Both are owned by the caller and released with
// their deleting destructor; the library must stay open while either lives.
struct FactoryPair
{
    Processor::IProcessorFactory* mPreProcessorFactory = nullptr; // optional
    Processor::IProcessorFactory* mProcessorFactory = nullptr;    // null: the library is unusable
};

// Owns one engine processor and speaks to it only through its versioned interface: binds it
// (parameter tables, info copy, sub-block machinery), prepares it for a sample rate, runs it
// block by block and shuts it down. The engine talks back through the IProcessorHandler part.
//
// Set-up calls (construction, InitProcessor, Init, Terminate, destruction) come from one
// thread at a time while the handler is not processing; Process and the value scaling run on
// the audio thread and only read the tables built at binding.
class PlugInHandler : public Processor::IProcessorHandler
{
public:
    using IdMap = std::unordered_map<std::int32_t, Processor::ParameterInfo>;
    using NameMap = std::unordered_map<std::string, std::int32_t>;
    using LinkMap = std::unordered_map<std::int32_t, std::int32_t>;
    using Clock = std::chrono::steady_clock;

    static constexpr std::uint32_t kMaxInternalBlockSize = 4095;
    static constexpr std::size_t kFeedbackBufferFrames = 4096;
    static constexpr float kDefaultMinSampleRate = 44100.0f;
    static constexpr float kDefaultMaxSampleRate = 384000.0f;

    // Opens the library at `path` in `library` (closing what it held) and calls its factory
    // entries. {null, null} on any failure, logged under "process".
    static FactoryPair LoadPlugIn(DynamicLibrary& library, const std::string& path);

    // Creates the processor with the factory when one is given (otherwise the handler has none).
    PlugInHandler(std::string name, std::int32_t instrumentId, Processor::IProcessorFactory* factory,
                  ITimingSink* timingSink);
    PlugInHandler(const PlugInHandler&) = delete;
    PlugInHandler& operator=(const PlugInHandler&) = delete;

    // IProcessorHandler: called by the engine, from any of its threads.
    void Log(const char* text, std::int32_t kind) override;
    void DumpData(const void* data, std::uint64_t size) override;

    // Terminates an initialised processor and deletes it; an engine that throws while going
    // away is logged, never allowed to end the host.
    virtual ~PlugInHandler();

    virtual void Reset();
    virtual const IdMap& GetParameterMap(std::int32_t processorIndex) const;
    virtual bool Process(Processor::ProcessDataWithBuffers& data);
    virtual bool ProcessPreProcessor(Processor::ProcessDataWithBuffers& data);
    virtual bool Init(const float* sampleRate);
    virtual bool SetFixedBlockSize(std::optional<std::uint32_t> blockSize);
    // May throw CException when the processor declares one parameter name twice.
    virtual bool InitProcessor(bool legacyInfo);
    virtual bool Terminate();
    virtual bool SetParameter(const ParamDescriptor& descriptor, float value);
    virtual bool GetParameter(std::int32_t engineId, float& value);
    virtual bool SetParameterData(std::int32_t engineId, const void* data, std::uint32_t& size);
    virtual bool GetParameterData(std::int32_t engineId, void* buffer, std::uint32_t& length);
    virtual const Processor::Info_V6& GetInfo() const;
    virtual bool IsPreProcessorParameter(std::int32_t engineId) const;
    virtual bool SetParameterValue(const Processor::ParameterPacket& packet);
    virtual std::optional<std::int32_t> FindPreProcessorParamId(const std::string& name) const;
    virtual void LinkPreProcessorParam(std::int32_t engineId, std::int32_t linkedId);
    virtual bool IsPreProcessorActive() const;
    virtual std::int32_t GetProcessorValueCount(std::int32_t engineId) const;
    virtual void SetPreProcessorHandler(class PrePlugInHandler* handler);
    virtual void SetPreProcessorActive(bool active);
    virtual void AddSendToPreProcessorDuringTransition(std::int32_t engineId);
    virtual void AddTransitionTrigger(std::int32_t engineId);
    virtual const LinkMap& GetParameterLinks() const;

    // Host value → engine value scaling for the packet of `descriptor`; false (logged) when the
    // handler is not bound or the engine does not know the parameter.
    bool CreateParameterPacket(const ParamDescriptor& descriptor, Processor::ParameterPacket& packet,
                               float normalizedValue) const;
    // As CreateParameterPacket, without a log line: for the audio thread, which counts failures.
    bool CreateParameterPacketSilently(const ParamDescriptor& descriptor, Processor::ParameterPacket& packet,
                                       float normalizedValue) const noexcept;
    // In-place host → engine conversion of a discrete value; continuous values pass unchanged.
    bool ToEngineValue(const ParamDescriptor& descriptor, float& value) const;
    // Host normalized value → processor value. `processorValueCount` 0 means the item count.
    static bool ScaleParamValueToIProcessor(const ParamDescriptor& descriptor, std::int32_t processorValueCount,
                                            float& out, float normalizedValue);
    // Host normalized value → processor value without a log line; false when it maps to nothing.
    static bool TryScaleParamValueToIProcessor(const ParamDescriptor& descriptor, std::int32_t processorValueCount,
                                               float& out, float normalizedValue) noexcept;
    // Processor value → host normalized value without a log line; none when it maps to no item.
    static std::optional<float> TryScaleIProcessorValueToParam(const ParamDescriptor& descriptor,
                                                               std::int32_t processorValueCount,
                                                               float processorValue) noexcept;
    // Processor value → host normalized value; 0 (logged) when the value maps to no item.
    static float ScaleIProcessorValueToParam(const ParamDescriptor& descriptor, std::int32_t processorValueCount,
                                             float processorValue);
    // Tracks the engine's loading state (interface 7 and later); each load's duration is written
    // by ReportAudioThreadErrors (the mixer asks on the audio thread).
    bool CheckAsyncLoad();

    const std::string& GetName() const { return mName; }
    std::int32_t GetInstrumentId() const { return mInstrumentId; }
    bool IsInitialized() const { return mInitialized; }
    bool HasProcessor() const { return mProcessor != nullptr; }
    bool AreAllParamsContinuous() const { return mAllContinuous; }
    const NameMap& GetNameMap() const { return mNameMap; }
    // The discrete value count of an engine id in this handler's own map (0 when absent).
    std::int32_t GetDiscreteValueCount(std::int32_t engineId) const;
    float* const* GetFeedbackBuffers() { return mFeedbackPointers.data(); }
    std::size_t GetFeedbackBufferCount() const { return mFeedbackPointers.size(); }
    Processor::IProcessor* GetProcessor() const { return mProcessor.get(); }

    // The audio thread only counts its failures (refused blocks, id -1 packets, full outgoing
    // lists); this writes them to the log. Call from a thread that may log (the UI timer).
    void ReportAudioThreadErrors();

    Rebufferizer& GetRebufferizer() { return mRebufferizer; }

    // Load-time measurement reads this clock; tests replace it.
    void SetClock(Clock::time_point (*now)()) { mNow = now; }

protected:
    struct ProcessorDeleter
    {
        void operator()(Processor::IProcessor* processor) const;
    };

    bool BindProcessor(Processor::IProcessor& processor, std::int32_t idOffset, bool legacyInfo, IdMap& idMap,
                       NameMap& nameMap);
    // The interface version the handler drives the processor with (0 with legacy info).
    std::uint32_t GetVersion() const { return mInfo.mVersion; }
    static Processor::Info_V6 MakeEmptyInfo();
    // Copies the info copy into the processor's own record, as far as its version's record reaches.
    void WriteInfoBack();
    // Sub-block machinery: sized from the info copy at binding, restarted at each block-size change.
    bool BindSubBlocks(std::int32_t idOffset);
    void SetInternalBlockSize(std::uint32_t blockSize);

    // Rebufferizer callbacks, one pair per interface version; `owner` is the handler.
    static bool ReadProcessorParameter(void* owner, std::int32_t id, float& value);
    template <std::uint32_t kVersion>
    static bool SubBlockProcess(void* owner, Processor::ProcessDataWithBuffers& subBlock);
    bool CallProcessor(std::uint32_t version, Processor::ProcessDataWithBuffers& subBlock);

    std::unique_ptr<Processor::IProcessor, ProcessorDeleter> mProcessor;
    std::string mName;
    std::int32_t mInstrumentId = 0;
    IdMap mIdMap;
    NameMap mNameMap;
    bool mAllContinuous = false;
    bool mInitialized = false;
    Processor::Info_V6 mInfo;
    Rebufferizer mRebufferizer;
    std::vector<std::vector<float>> mFeedbackBuffers;
    std::vector<float*> mFeedbackPointers;
    LinkMap mParameterLinks;
    std::unordered_set<std::int32_t> mTransitionTriggers;
    Clock::time_point mLoadStart{};
    bool mLoading = false;
    ITimingSink* mTimingSink = nullptr;
    Clock::time_point (*mNow)() = &Clock::now;

    // Counted on the audio thread, written to the log by ReportAudioThreadErrors.
    std::atomic<std::uint32_t> mMismatchedBlocks{0};
    std::atomic<std::uint32_t> mAnnouncedBlockSize{0};
    std::atomic<std::uint32_t> mMismatchedFrames{0};
    std::atomic<std::uint32_t> mInvalidIdPackets{0};
    std::atomic<std::uint64_t> mLostParameters{0};
    std::atomic<std::uint64_t> mLostMidiEvents{0};
    std::atomic<std::int64_t> mFinishedLoadMs{-1};
    // The rebufferizer's unknown-port count when it was last reported.
    std::uint32_t mReportedUnknownPorts = 0;
};

} // namespace Quorvel::WrapperLib
