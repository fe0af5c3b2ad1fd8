#include "engine/processor/FunctionTool.h"

namespace Quorvel::dsp {

// The instrument's velocity curve.
template class FunctionTool<16u, false>;

} // namespace Quorvel::dsp
