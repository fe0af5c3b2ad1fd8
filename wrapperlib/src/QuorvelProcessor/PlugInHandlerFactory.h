#pragma once

#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"
#include "wrapperlib/src/QuorvelProcessor/PrePlugInHandler.h"

#include <memory>

namespace Quorvel::WrapperLib {

// A handler of the kind the library's factories call for: a plain PlugInHandler without a
// pre-processor factory; otherwise a MultiPlugInHandler that shares the pre-processor handler
// kept in `preHandlerHolder`. The first multi handler creates that pre handler (replacing what
// the holder held) and is active for it; later ones share it inactive.
std::unique_ptr<PlugInHandler> CreateHandlerForFactories(const std::string& name, std::int32_t instrumentId,
                                                         const FactoryPair& factories,
                                                         std::unique_ptr<PrePlugInHandler>& preHandlerHolder,
                                                         ITimingSink* timingSink);

} // namespace Quorvel::WrapperLib
