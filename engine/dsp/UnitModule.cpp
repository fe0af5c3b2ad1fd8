#include "engine/dsp/UnitModule.h"

#include <algorithm>

namespace Quorvel::dsp {

UnitModule::UnitModule(std::string name, uint32_t inputCount, uint32_t outputCount,
                       std::vector<ModuleParam> parameters)
    : Module(std::move(name), inputCount, outputCount), mParameters(std::move(parameters)),
      mChanged(mParameters.size(), 0)
{
}

UnitModule::UnitModule(std::string name, uint32_t inputCount, uint32_t outputCount,
                       const std::vector<std::string>& parameterNames)
    : Module(std::move(name), inputCount, outputCount)
{
    mParameters.reserve(parameterNames.size());
    for (const auto& parameterName : parameterNames)
        mParameters.emplace_back(parameterName);
    mChanged.assign(mParameters.size(), 0);
}

UnitModule::UnitModule(std::string name, uint32_t inputCount, uint32_t outputCount, std::size_t capacity)
    : Module(std::move(name), inputCount, outputCount)
{
    mParameters.reserve(capacity);
    mChanged.reserve(capacity);
}

void UnitModule::AddParameter(ModuleParam parameter)
{
    mParameters.push_back(std::move(parameter));
    mChanged.push_back(0);
}

// Owners only pass indices below the parameter count; anything else is ignored rather than
// written out of bounds.
bool UnitModule::SetParameterNormalized(unsigned index, float value)
{
    if (index >= mParameters.size())
        return true;
    ModuleParam& p = mParameters[index];
    if (mChanged[index] != 0)
        mAnyChanged = true;
    else if (value != p.GetNormalizedValue())
    {
        mChanged[index] = 1;
        mAnyChanged = true;
    }
    p.SetNormalizedValue(value);
    return true;
}

bool UnitModule::SetParameterValue(unsigned index, float plainValue)
{
    if (index >= mParameters.size())
        return true;
    ModuleParam& p = mParameters[index];
    if (mChanged[index] != 0)
        mAnyChanged = true;
    else if (plainValue != p.PeekPlainValue())
    {
        mChanged[index] = 1;
        mAnyChanged = true;
    }
    p.SetPlainValue(plainValue);
    return true;
}

float UnitModule::GetParameterNormalized(unsigned index)
{
    if (index >= mParameters.size())
        return 0.0f;
    return mParameters[index].GetNormalizedValue();
}

void UnitModule::GetParameterName(unsigned index, ParamNameBuffer& name)
{
    if (index >= mParameters.size())
        return;
    if (!GetName().empty())
    {
        name.Append(GetName());
        name.Append("_");
    }
    name.Append(mParameters[index].GetName());
}

void UnitModule::SetParamsChanged(bool changed)
{
    if (mAnyChanged || changed)
        std::fill(mChanged.begin(), mChanged.end(), changed ? 1 : 0);
    mAnyChanged = changed;
}

} // namespace Quorvel::dsp
