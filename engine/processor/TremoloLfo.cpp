#include "engine/processor/TremoloLfo.h"

#include "engine/processor/TremoloWaveform.h"

namespace Quorvel::dsp {

const std::vector<float>& TremoloSyncedRates()
{
    static const std::vector<float> rates = {
        8.0f,         6.0f,         16.0f / 3.0f, 4.0f,         3.0f,        8.0f / 3.0f, 2.0f,
        1.5f,         4.0f / 3.0f,  1.0f,         0.75f,        2.0f / 3.0f, 0.5f,        0.375f,
        1.0f / 3.0f,  0.25f,        0.1875f,      1.0f / 6.0f,  0.125f,      0.09375f,    1.0f / 12.0f,
        0.0625f,      0.046875f,    1.0f / 24.0f, 0.03125f};
    return rates;
}

void SetUpTremoloLfo(TableLFOSimple& lfo, float initialPhase)
{
    ModuleParam& rate = lfo.GetParam(IGenerator::kRateUnSynced);
    rate = ModuleParam::WithMapping(rate.GetName(), 4, false, kTremoloRateMin, kTremoloRateMax, kTremoloRateShape, 0.5f);
    // The rebuilt record must be applied even though its value did not move.
    lfo.SetParameterNormalized(IGenerator::kRateUnSynced, 1.0f);
    lfo.SetParameterNormalized(IGenerator::kRateUnSynced, 0.0f);
    const auto& wave = TremoloWaveform();
    lfo.Table() = wave;
    lfo.SetSyncedRates(TremoloSyncedRates(), {});
    lfo.SetParameterValue(IGenerator::kMode, 2.0f);
    lfo.SetParameterNormalized(IGenerator::kSppHardFollow, 1.0f);
    lfo.SetParameterNormalized(IGenerator::kPhaseInit, initialPhase);
}

} // namespace Quorvel::dsp
