#pragma once

#include "engine/modules/SpaceEchoWrapper.h"

namespace Quorvel::VozarOduEngine {

// Gives a pedal slot's tape echo its ranges: repeat rate 1000 down to 10 ms over the knob, input
// volume -60 to +12 dB, bass and treble -1 to 1, intensity up to 1.25 (self-oscillation), one
// playback head, the rack's 25-entry tempo-sync table, and a "Wet" that bends towards the dry
// end. Must run before the echo's first Init (the head count is taken there).
// Construction time only: it allocates.
void ConfigurePedalTapeEcho(SpaceEchoWrapper& wrapper);

} // namespace Quorvel::VozarOduEngine
