#pragma once

#include "pluginterfaces/base/funknown.h"

#include <vector>

namespace Quorvel::WrapperLib {

class BaseController;

// Process-wide values of the plug-in controller, fixed when the bundle is loaded.
namespace ControllerConstants {

// The processor class, registered by the factory and named by the compatibility list: the 16
// characters "QuorPNDTHRLWProc".
const Steinberg::FUID& GetProcessorClassId();
// What the controller asks the host context for to learn that the host speaks NKS.
const Steinberg::FUID& GetNksHostInterfaceId();

inline constexpr const char* kUnsupportedSampleRateTitle = "Unsupported Sample Rate";

} // namespace ControllerConstants

// The initialized controllers of the process. Changed by initialize and terminate on the host's
// main thread only, so it takes no lock. It never owns the controllers.
class RunningControllers
{
public:
    // True when the list was empty before: the process-wide look and feel is to be installed.
    static bool Add(BaseController* controller);
    // True when the list became empty: the process-wide look and feel is to be released.
    static bool Remove(BaseController* controller);
    static std::size_t Count();

private:
    static std::vector<BaseController*>& List();
};

} // namespace Quorvel::WrapperLib
