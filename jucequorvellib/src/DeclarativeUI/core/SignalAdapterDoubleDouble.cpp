// The adapters of the DoubleDouble signal signature into every slot signature.
#include "jucequorvellib/src/DeclarativeUI/core/SignalAdapter.h"

QUORVEL_INSTANTIATE_ADAPTER_ROW(::Quorvel::Signature::DoubleDouble)
