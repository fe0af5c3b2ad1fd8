#include "engine/modules/ParamEq.h"

namespace Quorvel::dsp {

// The two sizes the engine uses: the pedal's three-band equalizer and the rotary speaker's eight.
template class ParamEq<3>;
template class ParamEq<8>;

} // namespace Quorvel::dsp
