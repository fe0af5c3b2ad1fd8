// The adapters of the Double signal signature into every slot signature.
#include "jucequorvellib/src/DeclarativeUI/core/SignalAdapter.h"

QUORVEL_INSTANTIATE_ADAPTER_ROW(::Quorvel::Signature::Double)
