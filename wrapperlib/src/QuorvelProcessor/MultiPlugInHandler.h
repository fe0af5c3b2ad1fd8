#pragma once

#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"
#include "wrapperlib/src/QuorvelProcessor/PrePlugInHandler.h"

#include <map>
#include <unordered_set>
#include <vector>

namespace Quorvel::WrapperLib {

// A slot's processor together with the shared pre-processor of its library. Ids 0 to N - 1 are
// the slot processor's (N = its parameter count); ids from N on belong to the pre-processor.
// While the pre-processor is not active for this slot, its values are held back (one per id)
// and sent, between "PresetLoading" 1 and 0, when it becomes active.
class MultiPlugInHandler : public PlugInHandler
{
public:
    using PlugInHandler::PlugInHandler;
    ~MultiPlugInHandler() override;

    void Reset() override;
    const IdMap& GetParameterMap(std::int32_t processorIndex) const override;
    bool ProcessPreProcessor(Processor::ProcessDataWithBuffers& data) override;
    bool Init(const float* sampleRate) override;
    bool SetFixedBlockSize(std::optional<std::uint32_t> blockSize) override;
    bool InitProcessor(bool legacyInfo) override;
    bool Terminate() override;
    bool SetParameter(const ParamDescriptor& descriptor, float value) override;
    bool GetParameter(std::int32_t engineId, float& value) override;
    bool SetParameterData(std::int32_t engineId, const void* data, std::uint32_t& size) override;
    bool GetParameterData(std::int32_t engineId, void* buffer, std::uint32_t& length) override;
    bool IsPreProcessorParameter(std::int32_t engineId) const override;
    bool SetParameterValue(const Processor::ParameterPacket& packet) override;
    std::optional<std::int32_t> FindPreProcessorParamId(const std::string& name) const override;
    void LinkPreProcessorParam(std::int32_t engineId, std::int32_t linkedId) override;
    bool IsPreProcessorActive() const override;
    std::int32_t GetProcessorValueCount(std::int32_t engineId) const override;
    void SetPreProcessorHandler(PrePlugInHandler* handler) override;
    void SetPreProcessorActive(bool active) override;
    void AddSendToPreProcessorDuringTransition(std::int32_t engineId) override;
    void AddTransitionTrigger(std::int32_t engineId) override;
    const LinkMap& GetParameterLinks() const override;

    PrePlugInHandler* GetPreProcessorHandler() const { return mPreHandler; }
    // Values held back for the pre-processor, by engine id (tests and diagnostics).
    std::map<std::int32_t, float> GetPendingValues() const;
    std::size_t GetPendingDataCount() const { return mPendingData.size(); }

private:
    struct PendingData
    {
        std::vector<std::uint8_t> mBytes;
        std::uint32_t mSize = 0;
    };

    std::int32_t GetOwnParameterCount() const { return static_cast<std::int32_t>(mIdMap.size()); }
    // The pre-processor id a descriptor's value is held under.
    static std::int32_t PendingId(const ParamDescriptor& descriptor);
    void StorePending(std::int32_t engineId, float value);
    void DropPending(std::int32_t engineId);

    PrePlugInHandler* mPreHandler = nullptr; // borrowed from the slot manager's holder
    // Held-back values, one slot per pre-processor id from mPendingBase, sized at binding so that
    // holding a value back on the audio thread allocates nothing; ids outside go to the overflow.
    std::vector<float> mPendingValues;
    std::vector<std::uint8_t> mPendingSet;
    std::int32_t mPendingBase = 0;
    std::map<std::int32_t, float> mPendingOverflow;
    std::map<std::int32_t, PendingData> mPendingData;
    bool mActive = false;
    IdMap mEmptyMap;
    std::unordered_set<std::int32_t> mSendDuringTransition;
};

} // namespace Quorvel::WrapperLib
