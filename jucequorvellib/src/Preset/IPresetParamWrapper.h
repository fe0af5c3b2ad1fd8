#pragma once

// The bridge between preset records and the live parameters of one preset manager. The plug-in
// implements it over its parameters; the stand-alone default leaves everything empty.

#include "jucequorvellib/src/Preset/PresetData.h"

#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

class IPresetParamWrapper
{
public:
    virtual ~IPresetParamWrapper() = default;

    // Puts the wrapper into its read mode before a preset is built from the live parameters.
    virtual void PrepareParameterRead() = 0;
    virtual void SetPartLoadContext() = 0;
    virtual void ResetEditState() = 0;
    virtual void TransferSlotState(PresetData& preset, unsigned slot, int flag) = 0;
    virtual void LoadParameterFromPreset(const PresetData& preset, unsigned id, int flag) = 0;
    virtual void LoadSlotFromPreset(const PresetData& preset, unsigned slot, int flag) = 0;
    virtual void FinishParameterLoad(const PresetData& preset, unsigned id, int flag) = 0;
    virtual void SaveParameterToPreset(PresetData& preset, unsigned id, int flag) = 0;
    virtual std::string GetDescriptorName(unsigned id) const = 0;
    virtual std::string GetDescriptorDisplayName(unsigned id) const = 0;
    virtual int GetParameterPart(unsigned id) const = 0;
    virtual std::vector<unsigned> GetSlotParameterIds(unsigned slot, int flag) const = 0;
    // Applies the preset's values to the slot's parameters, then finishes each parameter's load.
    virtual bool ApplyPresetToSlot(PresetData& preset, unsigned slot, int flag);
    // "1.0.5.6366" for this instrument; empty for an instrument that is not installed.
    virtual std::string GetInstrumentVersion(unsigned instrumentId) const = 0;
};

// The stand-alone default: no live parameters, so every operation is empty.
class BasicPresetParamWrapper : public IPresetParamWrapper
{
public:
    void PrepareParameterRead() override {}
    void SetPartLoadContext() override {}
    void ResetEditState() override {}
    void TransferSlotState(PresetData&, unsigned, int) override {}
    void LoadParameterFromPreset(const PresetData&, unsigned, int) override {}
    void LoadSlotFromPreset(const PresetData&, unsigned, int) override {}
    void FinishParameterLoad(const PresetData&, unsigned, int) override {}
    void SaveParameterToPreset(PresetData&, unsigned, int) override {}
    std::string GetDescriptorName(unsigned) const override { return {}; }
    std::string GetDescriptorDisplayName(unsigned) const override { return {}; }
    int GetParameterPart(unsigned) const override { return 0; }
    std::vector<unsigned> GetSlotParameterIds(unsigned, int) const override { return {}; }
    std::string GetInstrumentVersion(unsigned) const override { return {}; }
};

} // namespace Quorvel::JuceQuorvelLib
