#pragma once

#include "engine/modules/ParamEq.h"

namespace Quorvel::VozarOduEngine {

// Gives a pedal slot's three-band equalizer its ranges and starting values: a low shelf from
// 50 to 500 Hz (starting at 50 Hz, -15 dB), a bell from 40 Hz to 20 kHz (3 kHz, 0 dB) and a
// high shelf from 1 to 10 kHz (3 kHz, 0 dB), gains over +/-15 dB, all bands on, stereo. "Scale"
// (the slot's wet amount) stays 0, which keeps every band flat until the slot turns it up.
// Construction time only: it allocates.
void ConfigurePedalEqualizer(dsp::ParamEq<3>& equalizer);

} // namespace Quorvel::VozarOduEngine
