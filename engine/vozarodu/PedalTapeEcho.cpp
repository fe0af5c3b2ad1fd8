#include "engine/vozarodu/PedalTapeEcho.h"

#include "engine/vozarodu/TempoSyncTable.h"

#include <string>

namespace Quorvel::VozarOduEngine {

namespace {

using Echo = dsp::SpaceEcho_internalcopy;

void Reconfigure(dsp::ModuleParam& record, unsigned mappingType, float low, float high, float curve = 1.0f)
{
    const std::string name = record.GetName();
    record = dsp::ModuleParam::WithMapping(name, mappingType, false, low, high, curve, 0.5f);
}

constexpr unsigned kLinear = 1;
constexpr unsigned kExponential = 4;
constexpr unsigned kBipolarExponential = 5;
constexpr unsigned kReverse = 13;

} // namespace

void ConfigurePedalTapeEcho(SpaceEchoWrapper& wrapper)
{
    Reconfigure(wrapper.WetParameter(), kBipolarExponential, 0.0f, 1.0f, -2.0f);

    Echo& echo = wrapper.Echo();
    Reconfigure(echo.GetParam(Echo::kRepeatRate), kReverse, 10.0f, 1000.0f);
    Reconfigure(echo.GetParam(Echo::kInputVolume), kExponential, -60.0f, 12.0f, -3.0f);
    Reconfigure(echo.GetParam(Echo::kBass), kLinear, -1.0f, 1.0f);
    Reconfigure(echo.GetParam(Echo::kTreble), kLinear, -1.0f, 1.0f);
    Reconfigure(echo.GetParam(Echo::kIntensity), kLinear, 0.0f, 1.25f);
    echo.GetParam(Echo::kModeSelector) = dsp::ModuleParam::Stepped("ModeSelector", 11, 1.0f, 1.0f);
    echo.SetParameterValue(Echo::kModeSelector, 1.0f);
    echo.SetParameterNormalized(Echo::kSingleHead, 1.0f);
    echo.SetSyncTable(kTempoSyncTable.data(), static_cast<unsigned>(kTempoSyncTable.size()));
    echo.SetParamsChanged(true);
    wrapper.SetParamsChanged(true);
}

} // namespace Quorvel::VozarOduEngine
