#pragma once

#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"

namespace Quorvel::WrapperLib {

// Hosts the pre-processor that an engine library may offer besides its processor: one instance
// shared by every slot of a plug-in instance. Its engine ids follow those of the slot processor
// that bound it last (the id offset), so one numbering covers both processors.
class PrePlugInHandler : public PlugInHandler
{
public:
    using PlugInHandler::PlugInHandler;

    bool ProcessPreProcessor(Processor::ProcessDataWithBuffers& data) override;
    bool InitProcessor(bool legacyInfo) override;
    bool SetParameter(const ParamDescriptor& descriptor, float value) override;
    bool GetParameter(std::int32_t engineId, float& value) override;
    bool SetParameterData(std::int32_t engineId, const void* data, std::uint32_t& size) override;
    bool GetParameterData(std::int32_t engineId, void* buffer, std::uint32_t& length) override;
    bool IsPreProcessorParameter(std::int32_t engineId) const override;
    bool SetParameterValue(const Processor::ParameterPacket& packet) override;
    std::optional<std::int32_t> FindPreProcessorParamId(const std::string& name) const override;
    std::int32_t GetProcessorValueCount(std::int32_t engineId) const override;

    std::int32_t GetIdOffset() const { return mIdOffset; }
    void SetIdOffset(std::int32_t offset) { mIdOffset = offset; }
    // Whether an engine id lies in this processor's range [offset, offset + parameter count).
    bool IsInRange(std::int32_t engineId) const;
    std::uint32_t GetParameterCount() const { return mInfo.mParameterNumber; }
    // The "PresetLoading" parameter of the pre-processor (offset included), when it has one.
    std::optional<std::int32_t> GetPresetLoadingId() const { return mPresetLoadingId; }
    // Calls the pre-processor directly with an id of the common numbering.
    bool SendToProcessor(std::int32_t engineId, float value);
    bool SendDataToProcessor(std::int32_t engineId, const void* data, std::uint32_t& size);

private:
    std::int32_t mIdOffset = 0;
    std::optional<std::int32_t> mPresetLoadingId;
};

} // namespace Quorvel::WrapperLib
