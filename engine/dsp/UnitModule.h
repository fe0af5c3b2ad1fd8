#pragma once

#include "engine/dsp/Module.h"
#include "engine/dsp/ModuleParam.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel::dsp {

// Base of the leaf modules: owns the parameter records, one change flag per record and an
// any-changed flag, and implements the parameter half of the Module interface. Setting a value
// marks its parameter changed only when it differs; UpdateParameters reads the flags to
// recompute only what changed, and the owner clears them after every processed block.
class UnitModule : public Module
{
public:
    UnitModule(std::string name, uint32_t inputCount, uint32_t outputCount, std::vector<ModuleParam> parameters);
    // One default (plain, [0, 1]) record per name.
    UnitModule(std::string name, uint32_t inputCount, uint32_t outputCount,
               const std::vector<std::string>& parameterNames);
    // Reserves room for `capacity` records that the derived constructor appends.
    UnitModule(std::string name, uint32_t inputCount, uint32_t outputCount, std::size_t capacity);

    bool SetParameterNormalized(unsigned index, float value) override;
    float GetParameterNormalized(unsigned index) override;
    void GetParameterName(unsigned index, ParamNameBuffer& name) override;
    void SetParamsChanged(bool changed) override;
    virtual bool SetParameterValue(unsigned index, float plainValue);

    float GetParameterValue(unsigned index) { return mParameters[index].GetPlainValue(); }
    unsigned GetParameterCount() const { return static_cast<unsigned>(mParameters.size()); }
    ModuleParam& GetParam(unsigned index) { return mParameters[index]; }
    bool IsParamChanged(unsigned index) const { return mChanged[index] != 0; }
    bool IsAnyParamChanged() const { return mAnyChanged; }

protected:
    void AddParameter(ModuleParam parameter);

private:
    std::vector<ModuleParam> mParameters;
    std::vector<uint8_t> mChanged;
    bool mAnyChanged = false;
};

} // namespace Quorvel::dsp
