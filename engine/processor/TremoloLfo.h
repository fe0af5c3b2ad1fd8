#pragma once

#include "engine/processor/TableLFOSimple.h"

#include <vector>

namespace Quorvel::dsp {

// The tremolo's rate range in hertz (exponential taper, shape 5.5), shared by the instrument's
// "Tremolo Speed Unsynced" and the tremolo LFOs' "RateUnSynced".
constexpr float kTremoloRateMin = 0.945f;
constexpr float kTremoloRateMax = 11.05f;
constexpr float kTremoloRateShape = 5.5f;

// Note lengths (in whole notes) the synced tremolo steps through: each power of two from 8 down
// to 1/16 followed by its dotted and triplet lengths, then 1/32.
const std::vector<float>& TremoloSyncedRates();

// Makes `lfo` one side of the stereo tremolo: the tremolo rate range, the tremolo wave, the
// synced rates, song-position-locked mode with hard following, and the side's start phase as a
// fraction of a cycle (0 left, 0.4485 right). Set-up only: it allocates.
void SetUpTremoloLfo(TableLFOSimple& lfo, float initialPhase);

} // namespace Quorvel::dsp
